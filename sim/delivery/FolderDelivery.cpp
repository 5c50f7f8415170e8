#include "delivery/FolderDelivery.h"

#include "base/Errors.h"
#include "delivery/CardOutput.h"

namespace qdxsim {

int32_t FolderDelivery::MayOpen(const std::string&) const {
    return kOk;
}

int32_t FolderDelivery::TakesJob(const std::string&) const {
    return kOk;
}

int32_t FolderDelivery::TakesStripe(const std::string&) const {
    return kOk;
}

bool FolderDelivery::EmbedsPicture(int, int) const {
    return true;
}

int32_t FolderDelivery::Deliver(const std::string& printer, const Card& card, Departure) const {
    return WriteCard(_outputDir, printer, card).empty() ? kOutputFailed : kOk;
}

} // namespace qdxsim

/*
 * Answers the questions asked before printing with a fixed yes, so the only refusal comes from
 * Deliver, when the card's folder cannot be written.
 */
#include "delivery/FolderDelivery.h"

#include "base/Errors.h"
#include "base/Latin1.h"
#include "control/OperatorLog.h"
#include "delivery/CardOutput.h"

namespace qdxsim {

int32_t FolderDelivery::MayOpen(const std::string&) const {
    return kOk;
}

int32_t FolderDelivery::TakesJob(const std::string&) const {
    return kOk;
}

int32_t FolderDelivery::TakesStripe(const std::string&, bool) const {
    return kOk;
}

bool FolderDelivery::EmbedsPicture(int, int) const {
    return true;
}

// The departure is ignored: with no scheduler to wait for, a process that is ending writes its
// card like one that is not.
int32_t FolderDelivery::Deliver(const std::string& printer, const Card& card, Departure) const {
    const WrittenCard written = WriteCard(_outputDir, printer, card);
    // An empty folder path means that writing failed, and problem then holds the reason.
    if (!written.folder.empty()) {
        TellCardFolder(_messagesFile, written.folder);
        return kOk;
    }
    TellOperator(_messagesFile, Latin1ToUtf8(printer) + ": the card could not be written (" +
                                    std::to_string(kOutputFailed) + "): " + written.problem);
    return kOutputFailed;
}

} // namespace qdxsim

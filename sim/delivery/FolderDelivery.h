// Cards go to the output folder only: every printer opens, takes every job and every stripe.
#ifndef QDXSIM_FOLDER_DELIVERY_H
#define QDXSIM_FOLDER_DELIVERY_H

#include "control/Settings.h"
#include "delivery/Delivery.h"

#include <filesystem>

namespace qdxsim {

class FolderDelivery : public Delivery {
public:
    explicit FolderDelivery(const Settings& settings)
        : _outputDir(settings.outputDir), _messagesFile(settings.messagesFile) {}

    int32_t MayOpen(const std::string& printer) const override;
    int32_t TakesJob(const std::string& printer) const override;
    int32_t TakesStripe(const std::string& printer, bool tell) const override;
    bool EmbedsPicture(int width, int height) const override;
    // Writes the card's folder; a folder that cannot be written is 106, and the operator is told
    // why.
    int32_t Deliver(const std::string& printer, const Card& card,
                    Departure departure) const override;

private:
    std::filesystem::path _outputDir;
    std::filesystem::path _messagesFile;
};

} // namespace qdxsim

#endif

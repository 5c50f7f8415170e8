// Cards go to the output folder, then to the print spooler: every printer is also the CUPS queue of
// its driver name, and each card that leaves it printed becomes one PDF job there.
#ifndef QDXSIM_SPOOLED_DELIVERY_H
#define QDXSIM_SPOOLED_DELIVERY_H

#include "delivery/CupsQueue.h"
#include "delivery/Delivery.h"

#include <filesystem>
#include <string>

namespace qdxsim {

class SpooledDelivery : public Delivery {
public:
    // server: CUPS_SERVER as the rest of the program sees it; "" for CUPS's own default.
    SpooledDelivery(std::filesystem::path outputDir, std::string server)
        : _outputDir(std::move(outputDir)), _server(std::move(server)) {}

    int32_t MayOpen(const std::string& printer) const override;
    int32_t TakesJob(const std::string& printer) const override;
    // The spooler has no way to a card printer's magnetic encoder.
    int32_t TakesStripe() const override;
    // The card's PDF embeds each picture at its own pixels.
    bool EmbedsPicture(int width, int height) const override;
    // Writes the card's folder, then submits its printed sides as one job and records the queue
    // and the job's id in the folder (spool.txt). A process on its way out only writes the folder.
    int32_t Deliver(const std::string& printer, const Card& card,
                    Departure departure) const override;

private:
    SpoolTarget QueueOf(const std::string& printer) const;

    std::filesystem::path _outputDir;
    std::string _server;
};

} // namespace qdxsim

#endif

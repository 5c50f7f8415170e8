// Cards go to the output folder, then to the print spooler: every printer is also the CUPS queue of
// its driver name, and each card that leaves it printed becomes one PDF job there, followed until
// the printer has answered for it.
#ifndef QDXSIM_SPOOLED_DELIVERY_H
#define QDXSIM_SPOOLED_DELIVERY_H

#include "control/Settings.h"
#include "cups/CupsConnection.h"
#include "delivery/Delivery.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qdxsim {

class SpooledDelivery : public Delivery {
public:
    explicit SpooledDelivery(const Settings& settings);

    int32_t MayOpen(const std::string& printer) const override;
    int32_t TakesJob(const std::string& printer) const override;
    // The spooler has no way to a card printer's magnetic encoder; the operator is told so.
    int32_t TakesStripe(const std::string& printer, bool tell) const override;
    // The card's PDF embeds each picture at its own pixels.
    bool EmbedsPicture(int width, int height) const override;
    // Writes the card's folder, submits its printed sides as one job and waits, at most the job
    // time the settings give (and a cancel's few seconds), until the printer has answered for it;
    // then records the queue, the job and how it ended in the folder (spool.txt). A process on
    // its way out only writes the folder.
    int32_t Deliver(const std::string& printer, const Card& card,
                    Departure departure) const override;

private:
    SpoolTarget QueueOf(const std::string& printer) const;
    // Tells the operator why the queue said no, in the scheduler's words when it gave any.
    int32_t Told(const std::string& queue, int32_t code, const std::string& what,
                 const std::string& reason) const;
    // Tells the operator, in the scheduler's words, that it keeps no events for the card's job.
    void TellRefusedEvents(const std::string& queue, const std::string& card,
                           const std::string& refusal) const;
    // Tells the operator that a job the bench gave up on may print after all.
    void TellMayStillPrint(const std::string& queue, const std::string& card, int jobId,
                           const std::string& why) const;
    void TellOnce(const std::string& text) const;

    std::filesystem::path _outputDir;
    std::string _server;
    int _jobSeconds;
    std::filesystem::path _messagesFile;
    std::vector<std::filesystem::path> _stopFiles;
    mutable std::mutex _toldMutex;
    mutable std::set<std::string> _told;
};

} // namespace qdxsim

#endif

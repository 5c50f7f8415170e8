#include "delivery/SpooledDelivery.h"

#include "base/Errors.h"
#include "base/Latin1.h"
#include "delivery/CardOutput.h"
#include "draw/CardPdf.h"

#include <cerrno>

namespace qdxsim {
namespace {

// The job's name: the program and the card's id (empty before the card has one).
std::string CardJobName(const std::string& cardId) {
    std::string name = program_invocation_short_name;
    name += " card";
    if (!cardId.empty())
        name += " " + cardId;
    return name;
}

} // namespace

SpoolTarget SpooledDelivery::QueueOf(const std::string& printer) const {
    return SpoolTarget{_server, Latin1ToUtf8(printer)};
}

int32_t SpooledDelivery::MayOpen(const std::string& printer) const {
    const SpoolTarget target = QueueOf(printer);
    if (const int32_t error = CheckQueueName(target.queue); error != kOk)
        return error;
    return CheckQueue(target);
}

int32_t SpooledDelivery::TakesJob(const std::string& printer) const {
    return ValidateCardJob(QueueOf(printer), CardJobName(""));
}

int32_t SpooledDelivery::TakesStripe() const {
    return kNoEncoderOnSpooledPrinter;
}

bool SpooledDelivery::EmbedsPicture(int width, int height) const {
    return PdfEmbedsPicture(width, height);
}

int32_t SpooledDelivery::Deliver(const std::string& printer, const Card& card,
                                 Departure departure) const {
    const std::filesystem::path folder = WriteCard(_outputDir, printer, card);
    if (folder.empty())
        return kOutputFailed;
    if (departure == Departure::ProcessEnding || card.drawings.empty())
        return kOk;
    const std::optional<std::string> pdf = RenderCardPdf(card.drawings);
    if (!pdf)
        return kInternalFailure;
    const SpoolTarget target = QueueOf(printer);
    const SubmittedJob submitted = SubmitCardJob(target, CardJobName(folder.filename().string()),
                                                 *pdf, card.drawings.size() > 1);
    if (submitted.code != kOk)
        return submitted.code;
    const std::string record =
        "queue=" + target.queue + "\njob=" + std::to_string(submitted.jobId) + "\n";
    return AddCardFile(folder, "spool.txt", record) ? kOk : kOutputFailed;
}

} // namespace qdxsim

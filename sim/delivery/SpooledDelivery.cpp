#include "delivery/SpooledDelivery.h"

#include "base/Errors.h"
#include "base/Latin1.h"
#include "base/PlainText.h"
#include "control/OperatorLog.h"
#include "delivery/CardOutput.h"
#include "delivery/CupsQueue.h"
#include "delivery/JobWatch.h"
#include "draw/CardPdf.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace qdxsim {
namespace {

// No answer from a scheduler is waited for longer than libcups's own time-out, nor longer than a
// whole job may take.
constexpr int kMaxAnswerSeconds = 30;

// The job's name: the program and the card's id (empty before the card has one).
std::string CardJobName(const std::string& cardId) {
    std::string name = program_invocation_short_name;
    name += " card";
    if (!cardId.empty())
        name += " " + cardId;
    return name;
}

// A value of the card's record: one line, nothing that could steer a terminal showing it.
std::string OneLine(const std::string& text) {
    return PlainText(text);
}

std::string JobRecord(const std::string& queue, int jobId, const std::string& media,
                      const JobEnd& end) {
    return "queue=" + queue + "\njob=" + std::to_string(jobId) + "\nmedia=" + media +
           "\nstate=" + end.state + "\njob-message=" + OneLine(end.jobMessage) +
           "\nprinter-message=" + OneLine(end.printerMessage) + "\n";
}

} // namespace

SpooledDelivery::SpooledDelivery(const Settings& settings)
    : _outputDir(settings.outputDir), _server(settings.cupsServer),
      _jobSeconds(settings.jobSeconds), _messagesFile(settings.messagesFile) {}

SpoolTarget SpooledDelivery::QueueOf(const std::string& printer) const {
    return SpoolTarget{_server, Latin1ToUtf8(printer), std::min(_jobSeconds, kMaxAnswerSeconds)};
}

int32_t SpooledDelivery::Told(const std::string& queue, int32_t code, const std::string& what,
                              const std::string& reason) const {
    std::string text = queue + ": " + what + " (" + std::to_string(code) + ")";
    if (!reason.empty())
        text += ": " + reason;
    TellOperator(_messagesFile, text);
    return code;
}

int32_t SpooledDelivery::MayOpen(const std::string& printer) const {
    const SpoolTarget target = QueueOf(printer);
    if (const int32_t error = CheckQueueName(target.queue); error != kOk)
        return error;
    const QueueAnswer answer = CheckQueue(target);
    if (answer.code == kQueueTakesNoPdf || answer.code == kSpoolerUnreachable)
        return Told(target.queue, answer.code,
                    answer.code == kQueueTakesNoPdf ? "the queue takes no PDF, the card's document"
                                                    : "the scheduler did not answer",
                    answer.reason);
    return answer.code;
}

int32_t SpooledDelivery::TakesJob(const std::string& printer) const {
    const SpoolTarget target = QueueOf(printer);
    const QueueAnswer answer = ValidateCardJob(target, CardJobName(""));
    if (answer.code == kJobRefused)
        return Told(target.queue, answer.code, "the scheduler refuses the card's job",
                    answer.reason);
    return answer.code;
}

int32_t SpooledDelivery::TakesStripe(const std::string& printer) const {
    return Told(Latin1ToUtf8(printer), kNoEncoderOnSpooledPrinter,
                "a spooled printer's magnetic stripe cannot be reached through the spooler", "");
}

bool SpooledDelivery::EmbedsPicture(int width, int height) const {
    return PdfEmbedsPicture(width, height);
}

int32_t SpooledDelivery::Deliver(const std::string& printer, const Card& card,
                                 Departure departure) const {
    const WrittenCard written = WriteCard(_outputDir, printer, card);
    // The folder is the bench's record of what it printed: a card without one fails before anything
    // reaches the printer, so no card comes out that the bench reported as failed.
    if (written.folder.empty())
        return Told(QueueOf(printer).queue, kOutputFailed,
                    "the card could not be written, and was not sent to the printer",
                    written.problem);
    const std::filesystem::path& folder = written.folder;
    if (departure == Departure::ProcessEnding || card.drawings.empty())
        return kOk;
    const std::optional<std::string> pdf = RenderCardPdf(card.drawings);
    if (!pdf)
        return kInternalFailure;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(_jobSeconds);
    const SpoolTarget target = QueueOf(printer);
    const std::string cardId = folder.filename().string();
    const SubmittedJob submitted =
        SubmitCardJob(target, CardJobName(cardId), *pdf, card.drawings.size() > 1);
    if (submitted.code != kOk)
        return Told(target.queue, submitted.code, "card " + cardId + " was not taken",
                    submitted.reason);

    const JobEnd end = FollowJob(target, submitted.jobId, deadline);
    std::string printerWords = end.jobMessage;
    if (!end.printerMessage.empty() && end.printerMessage != end.jobMessage)
        printerWords += (printerWords.empty() ? "printer: " : "; printer: ") + end.printerMessage;
    if (end.code != kOk)
        Told(target.queue, end.code,
             "card " + cardId + ", job " + std::to_string(submitted.jobId) + " " + end.state,
             printerWords);
    // The printer has answered: a record that cannot be written changes nothing about the card.
    if (!AddCardFile(folder, "spool.txt",
                     JobRecord(target.queue, submitted.jobId, submitted.media, end)))
        TellOperator(_messagesFile, target.queue + ": card " + cardId + ", job " +
                                        std::to_string(submitted.jobId) + " " + end.state +
                                        ", but its record could not be written to " +
                                        (folder / "spool.txt").string());
    return end.code;
}

} // namespace qdxsim

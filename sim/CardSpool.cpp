/*
 * Turns a card's recorded drawing calls into a PDF, submits it to a CUPS queue and notes the job
 * in the card's folder, stopping at the first step that fails.
 */
#include "CardSpool.h"

#include "CardOutput.h"
#include "CardPdf.h"
#include "Errors.h"

#include <cerrno>

namespace qdxsim {

std::string CardJobName(const std::string& cardId) {
    std::string name = program_invocation_short_name;
    name += " card";
    if (!cardId.empty())
        name += " " + cardId;
    return name;
}

int32_t SpoolCard(const SpoolJob& job) {
    const std::optional<std::string> pdf = RenderCardPdf(job.sides);
    if (!pdf)
        return kInternalFailure;
    const SubmittedJob submitted = SubmitCardJob(
        job.target, CardJobName(job.folder.filename().string()), *pdf, job.sides.size() > 1);
    if (submitted.code != kOk)
        return submitted.code;
    const std::string record =
        "queue=" + job.target.queue + "\njob=" + std::to_string(submitted.jobId) + "\n";
    // The job is already in the queue here, so kOutputFailed means only that the record is
    // missing; spooling the card again would submit it twice.
    return AddCardFile(job.folder, "spool.txt", record) ? kOk : kOutputFailed;
}

} // namespace qdxsim

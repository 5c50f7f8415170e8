/*
 * Finds the IPP printer behind a queue and counts the completed jobs in that printer's own list
 * whose name holds a card's id. IppDeviceOf asks the scheduler for the device's URI;
 * CompletedCopies takes such a URI, connects to the printer itself, sends Get-Jobs and has
 * CardJobsIn count the answer. A step that fails ends in "" or nullopt, never in a count of 0.
 */
#include "cups/PrinterRecord.h"

#include "spooler/CupsReadiness.h"

#include <array>
#include <cstring>

namespace qdxsim {
namespace {

// The completed jobs of one Get-Jobs answer whose name holds the card's id.
int CardJobsIn(ipp_t* answer, const std::string& cardId) {
    int copies = 0;
    std::string name;
    int state = 0;
    // Closes the job gathered so far. Attributes come in a flat list, so a job's name and state
    // must both be in before it can be judged, in whichever order they came.
    const auto finish = [&] {
        if (state == IPP_JSTATE_COMPLETED && name.find(cardId) != std::string::npos)
            ++copies;
        // Cleared so that a job lacking a name or state does not inherit the one before it; it
        // also makes a second call in a row count nothing.
        name.clear();
        state = 0;
    };
    for (ipp_attribute_t* attribute = ippFirstAttribute(answer); attribute;
         attribute = ippNextAttribute(answer)) {
        const char* attributeName = ippGetName(attribute);
        // libcups puts a nameless separator between two job groups, which is what ends a job here;
        // attributes of other groups, such as the operation's, close an empty job.
        if (ippGetGroupTag(attribute) != IPP_TAG_JOB || !attributeName) {
            finish();
            continue;
        }
        if (std::strcmp(attributeName, "job-name") == 0) {
            const char* value = ippGetString(attribute, 0, nullptr);
            name = value ? value : "";
        } else if (std::strcmp(attributeName, "job-state") == 0) {
            state = ippGetInteger(attribute, 0);
        }
    }
    // No separator follows the last job: with two completed jobs of the card, the loop counts the
    // first and this call the second.
    finish();
    return copies;
}

} // namespace

std::string IppDeviceOf(Scheduler& scheduler, Clock::time_point limit) {
    static const char* const names[] = {"device-uri"};
    Ipp request = PrinterRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, scheduler.target().queue);
    RequestAttributes(request.get(), names, 1);
    const SchedulerAnswer answer = scheduler.Ask(std::move(request), limit);
    const std::string uri = answer.Answered() ? TextOf(answer.ipp.get(), "device-uri") : "";
    // A printer at a remote scheduler's own loopback is that machine's, not one to ask from here.
    return spooler::AskableFromHere(cupsServer(), uri) ? uri : "";
}

std::optional<int> CompletedCopies(const std::string& deviceUri, const std::string& cardId,
                                   Clock::time_point limit, const spooler::StopCheck& stop) {
    std::array<char, 32> scheme{};
    std::array<char, 256> user{};
    std::array<char, 256> host{};
    std::array<char, 1024> resource{};
    int port = 0;
    // An empty id would be found in every job name and count them all, so it is turned away before
    // anything is sent.
    if (cardId.empty() || !spooler::IsIppDevice(deviceUri) ||
        httpSeparateURI(HTTP_URI_CODING_ALL, deviceUri.c_str(), scheme.data(), scheme.size(),
                        user.data(), user.size(), host.data(), host.size(), &port, resource.data(),
                        resource.size()) < HTTP_URI_STATUS_OK)
        return std::nullopt;
    // An ipps printer is spoken to under TLS from the start; an ipp one only if encryption is
    // requested.
    const http_encryption_t encryption = std::strcmp(scheme.data(), "ipps") == 0
                                             ? HTTP_ENCRYPTION_ALWAYS
                                             : HTTP_ENCRYPTION_IF_REQUESTED;
    const spooler::Connection connection =
        spooler::Connect(host.data(), port, encryption, limit, stop);
    if (!connection.http)
        return std::nullopt;
    spooler::AnswerWait wait(stop);
    wait.Start(connection.http.get(), limit);
    static const char* const names[] = {"job-name", "job-state"};
    Ipp request(ippNewRequest(IPP_OP_GET_JOBS));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 deviceUri.c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    // In IPP "completed" also covers cancelled and aborted jobs, which is why CardJobsIn still
    // checks each job's state.
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                 "completed");
    // Without this list a printer need return only each job's id and URI, and no name could match.
    RequestAttributes(request.get(), names, 2);
    // cupsDoRequest frees the request itself, hence release().
    const Ipp answer(cupsDoRequest(connection.http.get(), request.release(), resource.data()));
    if (!answer || Failed(ippGetStatusCode(answer.get())))
        return std::nullopt;
    const int copies = CardJobsIn(answer.get(), cardId);
    return copies > 0 ? std::optional<int>(copies) : std::nullopt;
}

} // namespace qdxsim

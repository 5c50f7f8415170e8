/*
 * Takes IPP requests over HTTP on a loopback socket, logs them and answers them from a fixed
 * script. Serve gives each connection a thread, which runs AnswerOne until that returns false and
 * then closes the connection; a close without an answer is how silence is played. AnswerOne reads
 * and logs the whole request before it decides whether to drop it, forbid it or pass it to Answer.
 * Create-Job, Send-Document and Cancel-Job set flags that later answers read, so the order of
 * requests matters. The log, the job name and the reasons are shared between threads under _mutex;
 * the flags are atomics.
 */
#include "PlayedScheduler.h"

#include "cups/SchedulerAnswer.h" // Ipp

#include <algorithm>

namespace simtest {

using qdxsim::Ipp;

// The script is copied, but its const char* fields still point at the caller's text, which has to
// outlive the scheduler, as string literals do.
PlayedScheduler::PlayedScheduler(Script script) : _script(script), _reasons(script.printerReasons) {
    // The thread starts in the body, once all the members it uses are built. With no address to
    // listen on there is no thread, and the log stays empty.
    if (!_listening.server().empty())
        _serving = std::thread([this] { Serve(); });
}

PlayedScheduler::~PlayedScheduler() {
    // Set before the join: Serve and the connection threads end by seeing this flag, and the join
    // would otherwise wait for good.
    _stop = true;
    if (_serving.joinable())
        _serving.join();
}

// Shows from the next answer about the printer on, unless the script has reasons of its own for
// the time after Create-Job: those go first in Reasons.
void PlayedScheduler::SetReasons(const char* keywords) {
    std::lock_guard<std::mutex> lock(_mutex);
    _reasons = keywords;
}

// Picks the reasons for one answer: the printer's own words if it was asked at its own address,
// then the script's list in turn, then _reasons. Each call may use up an entry of the list, so
// call it once for each answer.
std::string PlayedScheduler::Reasons(ipp_t* request) {
    ipp_attribute_t* uri = ippFindAttribute(request, "printer-uri", IPP_TAG_URI);
    const std::string asked = uri ? ippGetString(uri, 0, nullptr) : "";
    // "/ipp/print" is 10 characters long; the size test comes first so that the subtraction cannot
    // wrap on a short or absent URI. The queue's own URI ends in its name and does not match.
    const bool atPrinter =
        asked.size() > 10 && asked.compare(asked.size() - 10, 10, "/ipp/print") == 0;
    // Returns before the count below moves, so asking the printer here takes no turn from the
    // list.
    if (_jobCreated && atPrinter && _script.printerSaysWhileJobWaits)
        return _script.printerSaysWhileJobWaits;
    std::lock_guard<std::mutex> lock(_mutex);
    const std::vector<std::string>& inTurn = _script.reasonsWhileJobWaits;
    if (!_jobCreated || inTurn.empty())
        return _reasons;
    // The count goes up with each answer, the index stops at the last entry. With two entries the
    // answers use 0, 1, 1 and so on. The empty list was dealt with above, as size() - 1 would
    // wrap.
    return inTurn[std::min(_reasonsAnswered++, inTurn.size() - 1)];
}

// A copy, so the caller can walk it while connection threads go on adding to the log.
std::vector<PlayedScheduler::Request> PlayedScheduler::requests() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests;
}

long PlayedScheduler::Count(ipp_op_t operation) const {
    const auto all = requests();
    return std::count_if(all.begin(), all.end(), [&](const Request& request) {
        const bool subscriptions =
            operation == IPP_OP_CANCEL_SUBSCRIPTION || operation == IPP_OP_GET_NOTIFICATIONS;
        // A Send-Document without bytes is left out, and so is a subscription request that names
        // another id or none (logged as 0).
        return request.operation == operation &&
               (operation != IPP_OP_SEND_DOCUMENT || request.documentBytes > 0) &&
               (!subscriptions || request.subscriptionId == kPlayedSubscriptionId);
    });
}

std::string PlayedScheduler::Seen() const {
    std::string seen;
    for (const auto& request : requests())
        seen += std::string(ippOpString(request.operation)) + " " + std::to_string(request.jobId) +
                " (" + std::to_string(request.documentBytes) + " bytes, subscription " +
                std::to_string(request.subscriptionId) + "); ";
    return seen;
}

// libcups may open connections of its own beside the caller's: each is served on a thread of its
// own.
void PlayedScheduler::Serve() {
    // Threads of closed connections stay here until the end, where all are joined together.
    std::vector<std::thread> connections;
    while (!_stop) {
        // With no caller waiting the loop comes back to look at _stop, so the destructor is not
        // held up by a blocking accept.
        if (!_listening.CallerWaiting(100))
            continue;
        http_t* accepted = httpAcceptConnection(_listening.fd(), 1);
        if (!accepted)
            continue;
        // The pointer is captured by value, since the loop's variable is gone by the time the
        // thread uses it. The thread owns the connection and closes it.
        connections.emplace_back([this, accepted] {
            while (!_stop && AnswerOne(accepted)) {
            }
            httpClose(accepted);
        });
    }
    // The connection threads use this object's members, so Serve may not return, and let the
    // destructor go on, before they have ended.
    for (auto& connection : connections)
        connection.join();
}

// One request on the connection; false once the connection is to end.
bool PlayedScheduler::AnswerOne(http_t* http) {
    // Waits in steps of 100 ms, so that an idle connection kept open by the client still notices
    // _stop.
    while (!httpWait(http, 100)) {
        if (_stop)
            return false;
    }
    char uri[HTTP_MAX_URI];
    // IPP requests come as POST; any other method ends the connection.
    if (httpReadRequest(http, uri, sizeof uri) != HTTP_STATE_POST)
        return false;
    http_status_t header;
    // httpUpdate says CONTINUE while there are header lines to read and OK at the blank line after
    // them.
    while ((header = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
    }
    if (header != HTTP_STATUS_OK)
        return false;
    // A client that sent Expect: 100-continue may hold its body back until it gets this, and the
    // read below would wait for it.
    if (httpGetExpect(http) == HTTP_STATUS_CONTINUE)
        httpWriteResponse(http, HTTP_STATUS_CONTINUE);
    const Ipp request(ippNew());
    // IPP_STATE_DATA means that the attributes are all read; what is left of the body is the
    // document.
    for (ipp_state_t state = IPP_STATE_IDLE; state != IPP_STATE_DATA;) {
        state = ippRead(http, request.get());
        if (state == IPP_STATE_ERROR)
            return false;
    }
    size_t documentBytes = 0;
    char buffer[8192];
    // Reads to the end of the body, for the count and so that the next request on this connection
    // starts at its own first byte.
    for (ssize_t n; (n = httpRead2(http, buffer, sizeof buffer)) > 0;)
        documentBytes += static_cast<size_t>(n);

    const ipp_op_t operation = ippGetOperation(request.get());
    ipp_attribute_t* job = ippFindAttribute(request.get(), "job-id", IPP_TAG_INTEGER);
    // Each operation names its subscription by its own attribute, as CUPS reads it.
    ipp_attribute_t* subscription =
        ippFindAttribute(request.get(),
                         operation == IPP_OP_GET_NOTIFICATIONS ? "notify-subscription-ids"
                                                               : "notify-subscription-id",
                         IPP_TAG_INTEGER);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Logged before the drops below, so requests that get no answer are counted too.
        _requests.push_back({operation, job ? ippGetInteger(job, 0) : 0, documentBytes,
                             subscription ? ippGetInteger(subscription, 0) : 0});
    }
    // The printer's own record (Get-Jobs at its device) is another device's: the scheduler's
    // silence is not its.
    if (_documentTaken && operation != IPP_OP_GET_JOBS) {
        // The count is taken before this request is added. With 2 answered and 3 silent, requests
        // 0 and 1 are answered, 2 to 4 are closed on, and 5 is answered again. The document itself
        // is not counted, as Answer sets _documentTaken after this point.
        const int after = _afterDocument++;
        if (after >= _script.answeredBeforeSilence &&
            after < _script.answeredBeforeSilence + _script.silentRequests)
            return false;
    }
    // Its bytes are in the log by now, but _documentTaken stays false, so the count for the
    // silence does not start.
    if (operation == IPP_OP_SEND_DOCUMENT && _script.dropDocument)
        return false;
    if (_script.httpForbidden) { // a body of its own: a length of 0 would mean chunks to come
        static const char body[] = "Forbidden";
        httpClearFields(http);
        httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "text/plain");
        // 9 bytes: sizeof counts the closing NUL, which is not sent.
        httpSetLength(http, sizeof body - 1);
        return httpWriteResponse(http, HTTP_STATUS_FORBIDDEN) == 0 &&
               httpWrite2(http, body, sizeof body - 1) == static_cast<ssize_t>(sizeof body - 1);
    }
    return Answer(http, request.get());
}

// The cases go by rank: a forgotten job is not found, a cancel overrides the scripted state, and a
// state of 0 is a server error. The error answers carry no job attributes.
void PlayedScheduler::AnswerJob(ipp_t* response) {
    if (_script.forgetsJob || _forgotten) {
        ippSetStatusCode(response, IPP_STATUS_ERROR_NOT_FOUND);
        return;
    }
    ipp_jstate_t state = _script.jobState;
    const char* reasons = _script.jobReasons;
    // _afterDocument already includes the request being answered. With 2 answered and 3 silent,
    // the first one after the silence makes it 6, more than 5, and gets the new state.
    if (_script.afterSilence != 0 &&
        _afterDocument > _script.answeredBeforeSilence + _script.silentRequests)
        state = _script.afterSilence;
    // Until a cancel arrives, a job that is to end before it still shows its scripted state.
    if (_cancelled) {
        state = _script.endsBeforeCancel ? IPP_JSTATE_COMPLETED : IPP_JSTATE_CANCELED;
        reasons = _script.endsBeforeCancel ? "job-completed-successfully" : "job-canceled-by-user";
    } else if (state == 0) {
        ippSetStatusCode(response, IPP_STATUS_ERROR_INTERNAL);
        return;
    }
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", state);
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-state-reasons", nullptr, reasons);
    // The text holds line breaks, an escape sequence and other control characters, so the caller's
    // handling of them is put to use with each job answer.
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_TEXT, "job-printer-state-message", nullptr,
                 kPlayedJobMessage);
    if (_script.holdUntil)
        ippAddString(response, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-hold-until", nullptr,
                     _script.holdUntil);
}

// Office paper by name; the card only by its size in the media database, with no name.
void PlayedScheduler::AddCardMediaBySize(ipp_t* response) {
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "media-supported", nullptr,
                 "na_letter_8.5x11in");
    // Built from the inside out: the size goes into the media entry, the entry into the response.
    // ippAddCollection takes a reference of its own, so the wrappers can let go at the end.
    const Ipp size(ippNew());
    // Hundredths of a millimetre: 85.6 mm across and 53.98 mm along, the card with its long side
    // first.
    ippAddInteger(size.get(), IPP_TAG_ZERO, IPP_TAG_INTEGER, "x-dimension", 8560);
    ippAddInteger(size.get(), IPP_TAG_ZERO, IPP_TAG_INTEGER, "y-dimension", 5398);
    const Ipp media(ippNew());
    ippAddCollection(media.get(), IPP_TAG_ZERO, "media-size", size.get());
    ippAddCollection(response, IPP_TAG_PRINTER, "media-col-database", media.get());
}

namespace {

// The queue's printer-state-reasons, from the script's comma-separated keywords.
void AddReasons(ipp_t* response, const std::string& keywords) {
    std::vector<std::string> each;
    // <= rather than <, so that an empty string still gives one (empty) keyword. For "a,b" start
    // goes 0, 2, 4 and stops past the length of 3.
    for (size_t start = 0; start <= keywords.size();) {
        // The last keyword has no comma after it; min turns npos into the end of the string.
        const size_t comma = std::min(keywords.find(',', start), keywords.size());
        each.push_back(keywords.substr(start, comma - start));
        start = comma + 1;
    }
    // The pointers are taken once the list is complete, because a growing vector moves its strings
    // and would leave earlier pointers dangling.
    std::vector<const char*> values;
    for (const std::string& keyword : each)
        values.push_back(keyword.c_str());
    ippAddStrings(response, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons",
                  static_cast<int>(values.size()), nullptr, values.data());
}

// One job-completed event of the played subscription.
void AddJobCompleted(ipp_t* response, int sequence, int jobId, int state, const char* reasons) {
    ippAddInteger(response, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_INTEGER, "notify-subscription-id",
                  kPlayedSubscriptionId);
    ippAddInteger(response, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_INTEGER, "notify-sequence-number",
                  sequence);
    ippAddString(response, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_KEYWORD, "notify-subscribed-event",
                 nullptr, "job-completed");
    ippAddInteger(response, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_INTEGER, "notify-job-id", jobId);
    ippAddInteger(response, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_ENUM, "job-state", state);
    if (reasons)
        ippAddString(response, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_KEYWORD, "job-state-reasons",
                     nullptr, reasons);
}

} // namespace

// The printer's own record: the card's completed copies, between other jobs.
void PlayedScheduler::AnswerPrinterJobs(ipp_t* response) const {
    std::string name;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        name = _jobName;
    }
    // Completed as well but under another name, so counting completed jobs without comparing names
    // gives too many.
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr,
                 "qdx-test-bench card 20261215T130102Z-4242-1-5f0c9a3e27d1");
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_COMPLETED);
    // At 0 or -1 no copy is added. With 2 the answer holds four jobs: the one above, two copies
    // and the nameless one below.
    for (int i = 0; i < _script.printerCopies; ++i) {
        ippAddSeparator(response);
        ippAddString(response, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr, name.c_str());
        ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_COMPLETED);
    }
    // Another user's job after them, its name withheld (the printer's job privacy).
    ippAddSeparator(response);
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_COMPLETED);
}

// Other cards' jobs on the same queue end around the card's own, before and after it: their ends
// are never the card's.
void PlayedScheduler::AnswerEvents(ipp_t* response) {
    // Jobs 42, 41 and 43 come as events 1, 2 and 3; without the card's own event the numbers go
    // from 1 to 3. The request is not looked at, so asking again gives the same events again.
    AddJobCompleted(response, 1, kPlayedJobId + 1, IPP_JSTATE_ABORTED, nullptr);
    if (_script.eventState != 0) { // else the card's own event never came
        ippAddSeparator(response);
        AddJobCompleted(response, 2, kPlayedJobId, _script.eventState, _script.eventReasons);
    }
    ippAddSeparator(response);
    AddJobCompleted(response, 3, kPlayedJobId + 2, IPP_JSTATE_CANCELED, "job-canceled-by-user");
}

bool PlayedScheduler::Answer(http_t* http, ipp_t* request) {
    const Ipp response(ippNewResponse(request));
    ippSetStatusCode(response.get(), IPP_STATUS_OK);
    if (_script.refusal != IPP_STATUS_OK) {
        ippSetStatusCode(response.get(), _script.refusal);
        ippAddString(response.get(), IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr,
                     kPlayedRefusal);
    }
    // A refused request is sent to the default case, so it creates no job, takes no document and
    // changes no subscription.
    switch (_script.refusal != IPP_STATUS_OK ? IPP_OP_CUPS_INVALID : ippGetOperation(request)) {
    case IPP_OP_GET_PRINTER_ATTRIBUTES:
    case IPP_OP_CUPS_GET_PRINTERS:
        ippAddString(response.get(), IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr,
                     kPlayedQueue);
        ippAddString(response.get(), IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr,
                     ("ipp://" + server() + "/printers/" + kPlayedQueue).c_str());
        // The scripted queue state shows once the job is there; before that the queue is idle, so
        // a caller that checks it first goes on to print.
        ippAddInteger(response.get(), IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state",
                      _jobCreated ? _script.queueState : IPP_PSTATE_IDLE);
        if (_jobCreated)
            ippAddString(response.get(), IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-state-message",
                         nullptr, kPlayedPrinterMessage);
        ippAddBoolean(response.get(), IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
        AddReasons(response.get(), Reasons(request));
        ippAddString(response.get(), IPP_TAG_PRINTER, IPP_TAG_MIMETYPE, "document-format-supported",
                     nullptr, CUPS_FORMAT_PDF);
        AddCardMediaBySize(response.get());
        // The address ends in /ipp/print, which is what Reasons looks for to tell the printer from
        // the queue. 0 copies is still an IPP printer, one whose record lacks the card.
        ippAddString(response.get(), IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr,
                     (_script.printerCopies < 0 ? "socket://" + server()
                                                : "ipp://" + server() + "/ipp/print")
                         .c_str());
        break;
    case IPP_OP_GET_JOBS:
        AnswerPrinterJobs(response.get());
        break;
    case IPP_OP_CREATE_JOB:
        if (ipp_attribute_t* name = ippFindAttribute(request, "job-name", IPP_TAG_NAME)) {
            // AnswerPrinterJobs may read the name on another connection's thread.
            std::lock_guard<std::mutex> lock(_mutex);
            _jobName = ippGetString(name, 0, nullptr);
        }
        ippAddInteger(response.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", kPlayedJobId);
        ippAddInteger(response.get(), IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PENDING);
        // Set before the answer is sent, so a client that has its job id finds the scripted state
        // in its next request.
        _jobCreated = true;
        break;
    case IPP_OP_SEND_DOCUMENT:
        // Starts the count for the silence with the next request.
        _documentTaken = true;
        break;
    case IPP_OP_GET_JOB_ATTRIBUTES:
        AnswerJob(response.get());
        break;
    case IPP_OP_CANCEL_JOB:
        // As CUPS answers: a job it no longer has is not found, one that has ended cannot be
        // cancelled.
        if (_script.forgetsJob || _script.forgetsWhenCancelled) {
            ippSetStatusCode(response.get(), IPP_STATUS_ERROR_NOT_FOUND);
            // From here on AnswerJob does not find the job either, where the script had it known
            // until the cancel.
            _forgotten = true;
        } else if (_script.endsBeforeCancel)
            ippSetStatusCode(response.get(), IPP_STATUS_ERROR_NOT_POSSIBLE);
        // Set even when the cancel is refused: AnswerJob then gives the completed state for a job
        // that ended first.
        _cancelled = true;
        break;
    case IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS:
        if (_script.subscriptionsUsedUp) {
            ippSetStatusCode(response.get(), IPP_STATUS_ERROR_TOO_MANY_SUBSCRIPTIONS);
            ippAddString(response.get(), IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr,
                         kPlayedSubscriptionRefusal);
        } else {
            ippAddInteger(response.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER,
                          "notify-subscription-id", kPlayedSubscriptionId);
            // Each subscription gets the same id, so this count alone shows whether one was left
            // behind.
            ++_liveSubscriptions;
        }
        break;
    case IPP_OP_CANCEL_SUBSCRIPTION: {
        ipp_attribute_t* id = ippFindAttribute(request, "notify-subscription-id", IPP_TAG_INTEGER);
        // The test for more than 0 makes a second cancel of the same subscription not found, and
        // keeps the count from going negative.
        if (id && ippGetInteger(id, 0) == kPlayedSubscriptionId && _liveSubscriptions > 0)
            --_liveSubscriptions;
        else
            ippSetStatusCode(response.get(), IPP_STATUS_ERROR_NOT_FOUND);
        break;
    }
    case IPP_OP_GET_NOTIFICATIONS:
        AnswerEvents(response.get());
        break;
    // Other operations get the bare status set at the top.
    default:
        break;
    }
    httpClearFields(http);
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
    // The length is measured here because the response has all its attributes by now; one added
    // later would not fit the length announced.
    httpSetLength(http, ippLength(response.get()));
    if (httpWriteResponse(http, HTTP_STATUS_OK) != 0)
        return false;
    for (ipp_state_t state = IPP_STATE_IDLE; state != IPP_STATE_DATA;) {
        state = ippWrite(http, response.get());
        if (state == IPP_STATE_ERROR)
            return false;
    }
    // The connection stays open for the client's next request.
    return true;
}

} // namespace simtest

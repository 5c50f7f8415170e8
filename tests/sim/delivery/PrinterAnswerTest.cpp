// What a scheduler answers for a card's job is the card's outcome: played by a scheduler of our
// own, each end a job can come to (and a document never answered for) gives its code, its record
// and its line for the operator, and a job that could still print later is cancelled.
#include "SimTestSupport.h"
#include "base/Errors.h"
#include "delivery/CupsConnection.h"
#include "printer/Printers.h"
#include "qdx_api.h"

#include <algorithm>
#include <atomic>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

// The card's folder, the operator's lines and the queue in the scheduler's answers are all built
// from this one name.
const char* const kQueue = "Played_Queue";
// Create-Job hands out this id, and the checks below count requests that carry it. The operator's
// lines in the cases spell out 41, so a new value has to be changed there too.
constexpr int kJobId = 41;

using qdxsim::Ipp;

// What the played scheduler says once it has the card's job.
struct Script {
    bool dropDocument = false;                  // reads the document, then closes without a word
    ipp_jstate_t jobState = IPP_JSTATE_PENDING; // Get-Job-Attributes' answer ever after; 0: none
    ipp_pstate_t queueState = IPP_PSTATE_IDLE;  // the queue's state once the job is there
};

// Line feed, carriage return and tab are expected back as spaces; ESC, BEL, DEL and the two-byte
// UTF-8 character at the end as one question mark each.
const char* const kJobMessage = "Ribbon\nout\rnow\x1b]0;title\a\tDEL\x7f C1\xc2\x9b";
const char* const kPrinterMessage = "Cover open";

// An IPP scheduler on loopback, spoken through libcups's own server side: it answers every request
// as a queue that takes PDF would, gives Create-Job the job kJobId, and plays the script from
// then on.
class PlayedScheduler {
public:
    // Without an address no thread is started and server() stays empty, which the test checks
    // before it prints. The thread starts in the body, when the members it uses are already
    // constructed.
    explicit PlayedScheduler(Script script) : _script(script) {
        if (!_listening.server().empty())
            _serving = std::thread([this] { Serve(); });
    }
    ~PlayedScheduler() {
        // The flag has to be up before the join, as Serve() and the connection threads leave their
        // loops by it. The join has to come before the members go, as those threads use the
        // script, the listener and the request list until they end.
        _stop = true;
        if (_serving.joinable())
            _serving.join();
    }
    PlayedScheduler(const PlayedScheduler&) = delete;
    PlayedScheduler& operator=(const PlayedScheduler&) = delete;

    const std::string& server() const { return _listening.server(); }

    // Each request as it came: its operation, and the job it named (0 for none).
    struct Request {
        ipp_op_t operation;
        int jobId;
        size_t documentBytes;
    };
    std::vector<Request> requests() const {
        // A copy is returned under the lock, because a connection thread may still add to the list
        // while the test reads.
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests;
    }

private:
    // libcups opens connections of its own beside the caller's (to look the queue up): each is
    // served on a thread of its own.
    void Serve() {
        std::vector<std::thread> connections;
        while (!_stop) {
            if (!_listening.CallerWaiting(100))
                continue;
            qdxsim::Connection http(httpAcceptConnection(_listening.fd(), 1));
            if (!http)
                continue;
            // The lambda owns the connection, which therefore lasts as long as its thread's loop.
            // That loop takes one request after another until AnswerOne() returns false or the
            // scheduler is stopped.
            connections.emplace_back([this, connection = std::move(http)] {
                while (!_stop && AnswerOne(connection.get())) {
                }
            });
        }
        // Serve() returns after the connection threads have ended, so joining _serving in the
        // destructor waits for them too.
        for (auto& connection : connections)
            connection.join();
    }

    // One request on the connection; false once the connection is to end.
    bool AnswerOne(http_t* http) {
        // Waiting in slices of 100 ms lets a connection that is open but idle notice _stop. When
        // the client closes it, the wait ends as well and reading a request below fails.
        while (!httpWait(http, 100)) {
            if (_stop)
                return false;
        }
        char uri[HTTP_MAX_URI];
        if (httpReadRequest(http, uri, sizeof uri) != HTTP_STATE_POST)
            return false;
        http_status_t header;
        // httpUpdate() returns CONTINUE while header lines are still coming and OK once the blank
        // line after them is read; another status ends the connection.
        while ((header = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
        }
        if (header != HTTP_STATUS_OK)
            return false;
        // A client that sent Expect: 100-continue may hold its body back until it gets this
        // interim answer, so it goes out before the IPP message is read.
        if (httpGetExpect(http) == HTTP_STATUS_CONTINUE)
            httpWriteResponse(http, HTTP_STATUS_CONTINUE);
        const Ipp request(ippNew());
        // One ippRead() call need not finish the message. At IPP_STATE_DATA the attributes are
        // complete, and what is left of the body is the document.
        for (ipp_state_t state = IPP_STATE_IDLE; state != IPP_STATE_DATA;) {
            state = ippRead(http, request.get());
            if (state == IPP_STATE_ERROR)
                return false;
        }
        size_t documentBytes = 0;
        char buffer[8192];
        // The body is read to its end although only its size is kept, since the next request on
        // this connection starts right after it. A request without a document counts 0 bytes.
        for (ssize_t n; (n = httpRead2(http, buffer, sizeof buffer)) > 0;)
            documentBytes += static_cast<size_t>(n);

        const ipp_op_t operation = ippGetOperation(request.get());
        ipp_attribute_t* job = ippFindAttribute(request.get(), "job-id", IPP_TAG_INTEGER);
        {
            // Recorded before the answer goes out, so a request is in the list once the client has
            // its reply. A document about to be dropped is recorded as well.
            std::lock_guard<std::mutex> lock(_mutex);
            _requests.push_back({operation, job ? ippGetInteger(job, 0) : 0, documentBytes});
        }
        if (operation == IPP_OP_SEND_DOCUMENT && _script.dropDocument)
            return false;
        return Answer(http, request.get());
    }

    // Builds the reply from the operation and the script, then sends it. Operations without a case
    // of their own, such as Send-Document and Cancel-Job, get a bare success; a cancel does not
    // change the state later Get-Job-Attributes requests are told.
    bool Answer(http_t* http, ipp_t* request) {
        const Ipp response(ippNewResponse(request));
        ippSetStatusCode(response.get(), IPP_STATUS_OK);
        switch (ippGetOperation(request)) {
        case IPP_OP_GET_PRINTER_ATTRIBUTES:
        case IPP_OP_CUPS_GET_PRINTERS: // libcups looks the queue up before Create-Job
            ippAddString(response.get(), IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr,
                         kQueue);
            ippAddString(response.get(), IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported",
                         nullptr, ("ipp://" + server() + "/printers/" + kQueue).c_str());
            // The queue is idle until Create-Job has come, so the printer can be opened even in
            // the case whose queue is stopped. The script's state and the message show only in
            // answers after that.
            ippAddInteger(response.get(), IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state",
                          _jobCreated ? _script.queueState : IPP_PSTATE_IDLE);
            if (_jobCreated)
                ippAddString(response.get(), IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-state-message",
                             nullptr, kPrinterMessage);
            ippAddBoolean(response.get(), IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
            ippAddString(response.get(), IPP_TAG_PRINTER, IPP_TAG_MIMETYPE,
                         "document-format-supported", nullptr, CUPS_FORMAT_PDF);
            break;
        case IPP_OP_CREATE_JOB:
            ippAddInteger(response.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", kJobId);
            ippAddInteger(response.get(), IPP_TAG_JOB, IPP_TAG_ENUM, "job-state",
                          IPP_JSTATE_PENDING);
            // Atomic, since Create-Job and a later look at the queue may come on different
            // connections and so on different threads.
            _jobCreated = true;
            break;
        case IPP_OP_GET_JOB_ATTRIBUTES:
            // Zero is no IPP job state. The request then gets a normal HTTP answer that carries an
            // IPP error and no job attributes.
            if (_script.jobState == 0) {
                ippSetStatusCode(response.get(), IPP_STATUS_ERROR_INTERNAL);
                break;
            }
            ippAddInteger(response.get(), IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", _script.jobState);
            ippAddString(response.get(), IPP_TAG_JOB, IPP_TAG_TEXT, "job-printer-state-message",
                         nullptr, kJobMessage);
            break;
        default:
            break;
        }
        // The fields still hold the request's headers, so they are cleared first. The length has
        // to be set before the header goes out: it tells the client where this answer ends, which
        // lets the connection carry another request.
        httpClearFields(http);
        httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
        httpSetLength(http, ippLength(response.get()));
        if (httpWriteResponse(http, HTTP_STATUS_OK) != 0)
            return false;
        for (ipp_state_t state = IPP_STATE_IDLE; state != IPP_STATE_DATA;) {
            state = ippWrite(http, response.get());
            if (state == IPP_STATE_ERROR)
                return false;
        }
        return true;
    }

    const Script _script;
    std::atomic<bool> _jobCreated{false};
    LoopbackListener _listening;
    std::atomic<bool> _stop{false};
    mutable std::mutex _mutex;
    std::vector<Request> _requests;
    std::thread _serving;
};

} // namespace

// Each case starts its own scheduler, prints one card through the C interface and compares the
// code from the close, the requests received, the card's spool.txt and the text told to the
// operator.
TEST(PrinterAnswer, EachEndOfAJobIsTheCardsOutcome) {
    const std::string printerWords = "Ribbon out now?]0;title? DEL? C1?; printer: Cover open";
    const struct {
        const char* what;
        Script script;
        int32_t code;
        const char* state; // the record's; nullptr: no record, the job was never the printer's
        const char* told;  // after "<queue>: card <id>"; nullptr: nothing told
        // Expected where the job is stopped, pending or in an unknown state. Completed, aborted
        // and canceled are final in IPP, so there is nothing left to cancel.
        bool cancelled;
    } cases[] = {
        {"completed",
         {false, IPP_JSTATE_COMPLETED, IPP_PSTATE_IDLE},
         qdxsim::kOk,
         "completed",
         nullptr,
         false},
        {"aborted by the printer",
         {false, IPP_JSTATE_ABORTED, IPP_PSTATE_IDLE},
         qdxsim::kJobAborted,
         "aborted",
         ", job 41 aborted (118): ",
         false},
        {"cancelled by someone else",
         {false, IPP_JSTATE_CANCELED, IPP_PSTATE_IDLE},
         qdxsim::kJobCancelled,
         "canceled",
         ", job 41 canceled (119): ",
         false},
        {"stopped while printing",
         {false, IPP_JSTATE_STOPPED, IPP_PSTATE_PROCESSING},
         qdxsim::kJobStopped,
         "stopped",
         ", job 41 stopped (120): ",
         true},
        {"waiting in a queue that stopped",
         {false, IPP_JSTATE_PENDING, IPP_PSTATE_STOPPED},
         qdxsim::kJobStopped,
         "stopped",
         ", job 41 stopped (120): ",
         true},
        {"still waiting when the job time is up",
         {false, IPP_JSTATE_PENDING, IPP_PSTATE_IDLE},
         qdxsim::kJobNotDoneInTime,
         "not done in time",
         ", job 41 not done in time (121): ",
         true},
        {"its state never told",
         {false, ipp_jstate_t(0), IPP_PSTATE_IDLE},
         qdxsim::kSpoolerUnreachable,
         "no answer",
         ", job 41 no answer (110)",
         true},
        {"the document never answered for",
         {true, IPP_JSTATE_PENDING, IPP_PSTATE_IDLE},
         qdxsim::kSpoolerUnreachable,
         nullptr,
         " was not taken (110): no answer for the card's document",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qdxsim::Printers::Instance().Reset();
        TempDir out;
        const fs::path cards = out.path() / "cards";
        const fs::path told = out.path() / "told.txt";
        PlayedScheduler scheduler(c.script);
        ASSERT_FALSE(scheduler.server().empty());
        ScopedEnv output("QDX_SIM_OUTPUT", cards.c_str());
        ScopedEnv spool("QDX_SIM_SPOOL", "1");
        // libcups takes its scheduler from CUPS_SERVER, so the library talks to the played one.
        ScopedEnv server("CUPS_SERVER", scheduler.server().c_str());
        ScopedEnv messages("QDX_SIM_MESSAGES", told.c_str());
        ScopedEnv jobTime("QDX_SIM_JOB_SECONDS", "1");

        int32_t err = -1;
        uint32_t hDC = 0;
        ASSERT_EQ(QDXGDIInitGraphics(kQueue, &hDC, &err), 1) << err;
        ASSERT_EQ(QDXGDIDrawText(10, 10, "Answered", "Arial", 12, 0, 0, &err), 1);
        ASSERT_EQ(QDXGDIPrintGraphics(hDC, &err), 1) << err;
        // The outcome comes out at the close: the print before it returns 1 in each case, also
        // where the document is then dropped.
        EXPECT_EQ(QDXGDICloseGraphics(hDC, &err), c.code == qdxsim::kOk ? 1 : 0);
        EXPECT_EQ(err, c.code);

        // Each connection is served on a thread of its own: the order between them is not
        // asserted.
        const auto requests = scheduler.requests();
        std::string seen;
        for (const auto& request : requests)
            seen += std::string(ippOpString(request.operation)) + " " +
                    std::to_string(request.jobId) + " (" + std::to_string(request.documentBytes) +
                    " bytes); ";
        // Counts requests that name job 41. A Send-Document needs at least one byte to count, so
        // an empty one does not pass as the card's document.
        const auto requestsFor = [&](ipp_op_t operation) {
            return std::count_if(requests.begin(), requests.end(), [&](const auto& request) {
                return request.operation == operation && request.jobId == kJobId &&
                       (operation != IPP_OP_SEND_DOCUMENT || request.documentBytes > 0);
            });
        };
        EXPECT_EQ(requestsFor(IPP_OP_SEND_DOCUMENT), 1) << "no document reached it: " << seen;
        EXPECT_EQ(requestsFor(IPP_OP_CANCEL_JOB), c.cancelled ? 1 : 0) << seen;
        // The job's second of waiting (QDX_SIM_JOB_SECONDS) asks after it about ten times.
        EXPECT_LE(requestsFor(IPP_OP_GET_JOB_ATTRIBUTES), 20) << "the scheduler was hammered";

        const auto folders = CardFolders(cards / kQueue);
        // The card's folder is written in each case, also when the scheduler never answered for
        // the document.
        ASSERT_EQ(folders.size(), 1u);
        const fs::path record = folders[0] / "spool.txt";
        // In the dropped case Create-Job did give an id, and still no record is expected.
        EXPECT_EQ(fs::exists(record), c.state != nullptr);
        if (c.state) {
            const auto values = ReadKeyValues(record);
            EXPECT_EQ(values.count("state") ? values.at("state") : "", c.state);
            EXPECT_EQ(values.count("job") ? values.at("job") : "", std::to_string(kJobId));
            if (c.script.jobState != 0) {
                EXPECT_EQ(values.count("job-message") ? values.at("job-message") : "",
                          "Ribbon out now?]0;title? DEL? C1?")
                    << "the scheduler's words on one line, without control characters";
                EXPECT_EQ(values.count("printer-message") ? values.at("printer-message") : "",
                          kPrinterMessage);
            }
        }
        std::string line;
        // For a stopped job this gives the queue, the folder's name and ", job 41 stopped (120):
        // ", followed by printerWords. Where no job state was told, or the document was not taken,
        // the line ends without those words.
        if (c.told) {
            line = std::string(kQueue) + ": card " + folders[0].filename().string() + c.told;
            if (c.state && c.script.jobState != 0)
                line += printerWords;
            line += "\n";
        }
        EXPECT_EQ(fs::exists(told) ? ReadTextFile(told) : "", line);
    }
}

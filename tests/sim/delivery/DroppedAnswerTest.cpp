// A scheduler that reads the card's document and then drops the connection without a word: the card
// has not been printed, whatever Create-Job said before, and its job must not stay behind.
#include "SimTestSupport.h"
#include "base/Errors.h"
#include "base/Owned.h"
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

const char* const kQueue = "Dropping_Queue";
constexpr int kJobId = 41;

using Http = qdxsim::Owned<http_t, httpClose>;
using Ipp = qdxsim::Owned<ipp_t, ippDelete>;

// An IPP scheduler on loopback, spoken through libcups's own server side: it answers every request
// as a queue that takes PDF would, gives Create-Job the job kJobId, and reads Send-Document's
// document to its end, then closes the connection instead of answering.
class DroppingScheduler {
public:
    DroppingScheduler() {
        if (!_listening.server().empty())
            _serving = std::thread([this] { Serve(); });
    }
    ~DroppingScheduler() {
        _stop = true;
        if (_serving.joinable())
            _serving.join();
    }
    DroppingScheduler(const DroppingScheduler&) = delete;
    DroppingScheduler& operator=(const DroppingScheduler&) = delete;

    const std::string& server() const { return _listening.server(); }

    // Each request as it came: its operation, and the job it named (0 for none).
    struct Request {
        ipp_op_t operation;
        int jobId;
        size_t documentBytes;
    };
    std::vector<Request> requests() const {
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
            Http http(httpAcceptConnection(_listening.fd(), 1));
            if (!http)
                continue;
            connections.emplace_back([this, connection = std::move(http)] {
                while (!_stop && AnswerOne(connection.get())) {
                }
            });
        }
        for (auto& connection : connections)
            connection.join();
    }

    // One request on the connection; false once the connection is to end.
    bool AnswerOne(http_t* http) {
        while (!httpWait(http, 100)) {
            if (_stop)
                return false;
        }
        char uri[HTTP_MAX_URI];
        if (httpReadRequest(http, uri, sizeof uri) != HTTP_STATE_POST)
            return false;
        http_status_t header;
        while ((header = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
        }
        if (header != HTTP_STATUS_OK)
            return false;
        if (httpGetExpect(http) == HTTP_STATUS_CONTINUE)
            httpWriteResponse(http, HTTP_STATUS_CONTINUE);
        const Ipp request(ippNew());
        for (ipp_state_t state = IPP_STATE_IDLE; state != IPP_STATE_DATA;) {
            state = ippRead(http, request.get());
            if (state == IPP_STATE_ERROR)
                return false;
        }
        size_t documentBytes = 0;
        char buffer[8192];
        for (ssize_t n; (n = httpRead2(http, buffer, sizeof buffer)) > 0;)
            documentBytes += static_cast<size_t>(n);

        const ipp_op_t operation = ippGetOperation(request.get());
        ipp_attribute_t* job = ippFindAttribute(request.get(), "job-id", IPP_TAG_INTEGER);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _requests.push_back({operation, job ? ippGetInteger(job, 0) : 0, documentBytes});
        }
        if (operation == IPP_OP_SEND_DOCUMENT)
            return false;
        return Answer(http, request.get());
    }

    bool Answer(http_t* http, ipp_t* request) const {
        const Ipp response(ippNewResponse(request));
        ippSetStatusCode(response.get(), IPP_STATUS_OK);
        switch (ippGetOperation(request)) {
        case IPP_OP_GET_PRINTER_ATTRIBUTES:
        case IPP_OP_CUPS_GET_PRINTERS: // libcups looks the queue up before Create-Job
            ippAddString(response.get(), IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr,
                         kQueue);
            ippAddString(response.get(), IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported",
                         nullptr, ("ipp://" + server() + "/printers/" + kQueue).c_str());
            ippAddInteger(response.get(), IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state",
                          IPP_PSTATE_IDLE);
            ippAddBoolean(response.get(), IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
            ippAddString(response.get(), IPP_TAG_PRINTER, IPP_TAG_MIMETYPE,
                         "document-format-supported", nullptr, CUPS_FORMAT_PDF);
            break;
        case IPP_OP_CREATE_JOB:
            ippAddInteger(response.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", kJobId);
            ippAddInteger(response.get(), IPP_TAG_JOB, IPP_TAG_ENUM, "job-state",
                          IPP_JSTATE_PENDING);
            break;
        default:
            break;
        }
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

    LoopbackListener _listening;
    std::atomic<bool> _stop{false};
    mutable std::mutex _mutex;
    std::vector<Request> _requests;
    std::thread _serving;
};

} // namespace

TEST(DroppedAnswer, ADocumentLeftUnansweredFailsTheCardAndCancelsItsJob) {
    qdxsim::Printers::Instance().Reset();
    TempDir out;
    const fs::path cards = out.path() / "cards";
    const fs::path told = out.path() / "told.txt";
    DroppingScheduler scheduler;
    ASSERT_FALSE(scheduler.server().empty());
    ScopedEnv output("QDX_SIM_OUTPUT", cards.c_str());
    ScopedEnv spool("QDX_SIM_SPOOL", "1");
    ScopedEnv server("CUPS_SERVER", scheduler.server().c_str());
    ScopedEnv messages("QDX_SIM_MESSAGES", told.c_str());

    int32_t err = -1;
    uint32_t hDC = 0;
    ASSERT_EQ(QDXGDIInitGraphics(kQueue, &hDC, &err), 1) << err;
    ASSERT_EQ(QDXGDIDrawText(10, 10, "Dropped", "Arial", 12, 0, 0, &err), 1);
    ASSERT_EQ(QDXGDIPrintGraphics(hDC, &err), 1) << err;
    EXPECT_EQ(QDXGDICloseGraphics(hDC, &err), 0) << "the card was reported printed";
    EXPECT_EQ(err, qdxsim::kSpoolerUnreachable);

    // Each connection is served on a thread of its own: the order between them is not asserted.
    const auto requests = scheduler.requests();
    std::string seen;
    for (const auto& request : requests)
        seen += std::string(ippOpString(request.operation)) + " " + std::to_string(request.jobId) +
                " (" + std::to_string(request.documentBytes) + " bytes); ";
    const auto requestsFor = [&](ipp_op_t operation) {
        return std::count_if(requests.begin(), requests.end(), [&](const auto& request) {
            return request.operation == operation && request.jobId == kJobId &&
                   (operation != IPP_OP_SEND_DOCUMENT || request.documentBytes > 0);
        });
    };
    EXPECT_EQ(requestsFor(IPP_OP_SEND_DOCUMENT), 1) << "the document never reached it: " << seen;
    EXPECT_EQ(requestsFor(IPP_OP_CANCEL_JOB), 1) << "the job was left in the queue: " << seen;

    const auto folders = CardFolders(cards / kQueue);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_FALSE(fs::exists(folders[0] / "spool.txt")) << "no printer answered for this card";
    EXPECT_EQ(ReadTextFile(told), std::string(kQueue) + ": card " + folders[0].filename().string() +
                                      " was not taken (110): no answer for the card's document\n");
}

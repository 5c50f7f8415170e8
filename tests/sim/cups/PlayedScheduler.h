// An IPP scheduler on loopback that the test plays itself, for the ends of a card's job that CUPS
// and its own printer cannot be made to give on demand. It answers as a queue that takes PDF would,
// gives Create-Job the job kPlayedJobId, and from then on answers as its script says.
#ifndef PLAYED_SCHEDULER_H
#define PLAYED_SCHEDULER_H

#include "SimTestSupport.h"

#include <atomic>
#include <cups/cups.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace simtest {

constexpr const char* kPlayedQueue = "Played_Queue";
constexpr int kPlayedJobId = 41;
constexpr int kPlayedSubscriptionId = 7;
constexpr const char* kPlayedJobMessage = "Ribbon\nout\rnow\x1b]0;title\a\tDEL\x7f C1\xc2\x9b";
constexpr const char* kPlayedPrinterMessage = "Cover open";
constexpr const char* kPlayedSubscriptionRefusal = "Too many printer subscriptions.";
constexpr const char* kPlayedRefusal = "Not allowed from here.";

// What the played scheduler says once it has the card's job; set as Script().Job(...).Queue(...).
struct Script {
    bool dropDocument = false;                  // reads the document, then closes without a word
    ipp_jstate_t jobState = IPP_JSTATE_PENDING; // Get-Job-Attributes' answer; 0: a server error
    const char* jobReasons = "none";            // job-state-reasons
    const char* holdUntil = nullptr;            // job-hold-until, when given
    ipp_pstate_t queueState = IPP_PSTATE_IDLE;  // the queue's state once the job is there
    bool forgetsJob = false; // the job is gone at once (a scheduler without job history)
    ipp_jstate_t eventState = ipp_jstate_t(0); // the job-completed event's state; 0: none came
    const char* eventReasons = "job-completed-successfully";
    bool endsBeforeCancel = false;     // a cancel comes too late: the job completed
    bool forgetsWhenCancelled = false; // gone at the cancel (no job history): not found
    bool subscriptionsUsedUp = false;  // refuses a subscription as CUPS does past its 100
    // After the document, so many requests are answered, then so many close unanswered (a
    // scheduler restarting, or gone for good).
    int answeredBeforeSilence = 0;
    int silentRequests = 0;
    ipp_jstate_t afterSilence = ipp_jstate_t(0); // the job's state once the silence is over
    // Refuses every question about the queue: with this IPP status and words, or HTTP 403.
    ipp_status_t refusal = IPP_STATUS_OK;
    bool httpForbidden = false;
    // The queue's device: -1 a printer that cannot be asked (socket://); else an IPP printer (this
    // scheduler itself) whose own record holds so many completed jobs by the card's job name.
    int printerCopies = -1;
    const char* printerReasons = "none"; // printer-state-reasons, comma-separated
    // Once the job is there, the printer-state-reasons of each answer about the printer in turn
    // (the scheduler's and, for an IPP device, the printer's own); the last one stays.
    std::vector<std::string> reasonsWhileJobWaits;
    // Once the job is there, what the printer itself says at its own address (an IPP device) when
    // that differs from the scheduler's record; nullptr: the same.
    const char* printerSaysWhileJobWaits = nullptr;

    Script& Reasons(const char* keywords) {
        printerReasons = keywords;
        return *this;
    }
    Script& ReasonsWhileJobWaits(std::vector<std::string> inTurn) {
        reasonsWhileJobWaits = std::move(inTurn);
        return *this;
    }
    Script& PrinterSaysWhileJobWaits(const char* keywords) {
        printerSaysWhileJobWaits = keywords;
        return *this;
    }

    Script& Job(ipp_jstate_t state, const char* reasons = "none") {
        jobState = state;
        jobReasons = reasons;
        return *this;
    }
    Script& HeldUntil(const char* until) {
        holdUntil = until;
        return *this;
    }
    Script& Queue(ipp_pstate_t state) {
        queueState = state;
        return *this;
    }
    // Forgets the job; the queue's events tell its end when a state is given.
    Script& Forgotten(ipp_jstate_t event = ipp_jstate_t(0),
                      const char* reasons = "job-completed-successfully") {
        forgetsJob = true;
        eventState = event;
        eventReasons = reasons;
        return *this;
    }
    // Known until the cancel, which finds it gone; the events tell its end when a state is given.
    Script& ForgottenAtCancel(ipp_jstate_t event = ipp_jstate_t(0)) {
        forgetsWhenCancelled = true;
        eventState = event;
        return *this;
    }
    Script& EndsBeforeCancel() {
        endsBeforeCancel = true;
        return *this;
    }
    Script& SubscriptionsUsedUp() {
        subscriptionsUsedUp = true;
        return *this;
    }
    Script& DropsDocument() {
        dropDocument = true;
        return *this;
    }
    Script& AfterSilence(ipp_jstate_t state) {
        afterSilence = state;
        return *this;
    }
    Script& PrinterCompleted(int copies) {
        printerCopies = copies;
        return *this;
    }
    Script& Refuses(ipp_status_t status) {
        refusal = status;
        return *this;
    }
    Script& ForbidsOverHttp() {
        httpForbidden = true;
        return *this;
    }
    Script& SilentAfterDocument() { return SilentAfter(0, 1 << 30); }
    Script& SilentAfter(int answered, int requests) {
        answeredBeforeSilence = answered;
        silentRequests = requests;
        return *this;
    }
};

class PlayedScheduler {
public:
    explicit PlayedScheduler(Script script);
    ~PlayedScheduler();
    PlayedScheduler(const PlayedScheduler&) = delete;
    PlayedScheduler& operator=(const PlayedScheduler&) = delete;

    const std::string& server() const { return _listening.server(); }

    // Each request as it came: its operation, and the job it named (0 for none).
    struct Request {
        ipp_op_t operation;
        int jobId;
        size_t documentBytes;
        int subscriptionId; // the subscription it named (0 for none)
    };
    std::vector<Request> requests() const;
    // How many of the requests had this operation (and, for a document, bytes; for a
    // subscription's, the subscription the scheduler gave).
    long Count(ipp_op_t operation) const;
    // Every request, for a failure's message.
    std::string Seen() const;
    // The subscriptions it holds now: given, and not given back by their own id (as CUPS, it takes
    // notify-subscription-id alone for that, and the subscription must be its own).
    int LiveSubscriptions() const { return _liveSubscriptions; }
    // The printer's reasons from now on, as someone at the printer changed them (a hopper filled).
    void SetReasons(const char* keywords);

private:
    void Serve();
    bool AnswerOne(http_t* http);
    bool Answer(http_t* http, ipp_t* request);
    void AnswerJob(ipp_t* response);
    void AnswerEvents(ipp_t* response);
    void AnswerPrinterJobs(ipp_t* response) const;
    static void AddCardMediaBySize(ipp_t* response);
    std::string Reasons(ipp_t* request);

    const Script _script;
    std::atomic<bool> _jobCreated{false};
    std::atomic<bool> _documentTaken{false};
    std::atomic<bool> _cancelled{false};
    std::atomic<bool> _forgotten{false};
    std::atomic<int> _afterDocument{0}; // requests since the document
    std::atomic<int> _liveSubscriptions{0};
    std::string _jobName;        // Create-Job's, under _mutex
    std::string _reasons;        // printer-state-reasons, comma-separated, under _mutex
    size_t _reasonsAnswered = 0; // answers with reasons since the job came, under _mutex
    LoopbackListener _listening;
    std::atomic<bool> _stop{false};
    mutable std::mutex _mutex;
    std::vector<Request> _requests;
    std::thread _serving;
};

} // namespace simtest

#endif

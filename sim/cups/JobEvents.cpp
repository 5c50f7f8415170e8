/*
 * Holds a pull subscription for job-completed events on the target's queue, so that a job's end
 * can be learned even when the scheduler no longer has the job. Subscribe must run before the job
 * ends, since events from before the subscription are not kept for it. EndOf then reads the events
 * back without consuming the subscription. The object owns the subscription by its id, 0 meaning
 * none: a move hands the id on, and destruction or assignment cancels it at the scheduler.
 */
#include "cups/JobEvents.h"

#include <utility>

namespace qdxsim {
namespace {

// One event of a Get-Notifications answer, as far as it concerns a job's end.
struct Event {
    int jobId = 0;
    int state = 0;
    std::string reasons;
};

void Read(ipp_attribute_t* attribute, Event& event) {
    const std::string name = ippGetName(attribute);
    if (name == "notify-job-id")
        event.jobId = ippGetInteger(attribute, 0);
    else if (name == "job-state")
        event.state = ippGetInteger(attribute, 0);
    else if (name == "job-state-reasons") {
        for (int i = 0; i < ippGetCount(attribute); ++i) {
            const char* reason = ippGetString(attribute, i, nullptr);
            if (!reason)
                continue;
            if (!event.reasons.empty())
                event.reasons += ", ";
            event.reasons += reason;
        }
    }
}

} // namespace

JobEvents::~JobEvents() {
    GiveBack();
}

// The source is left with id 0, so its destructor does not cancel the subscription that now
// belongs here.
JobEvents::JobEvents(JobEvents&& other) noexcept
    : _id(std::exchange(other._id, 0)), _target(std::move(other._target)),
      _refusal(std::move(other._refusal)) {}

JobEvents& JobEvents::operator=(JobEvents&& other) noexcept {
    if (this != &other) {
        // The old subscription is cancelled while _id and _target still describe it; once they are
        // overwritten only its lease would end it.
        GiveBack();
        _id = std::exchange(other._id, 0);
        _target = std::move(other._target);
        _refusal = std::move(other._refusal);
    }
    return *this;
}

JobEvents JobEvents::Subscribe(Scheduler& scheduler, int leaseSeconds, Clock::time_point limit) {
    Ipp request = PrinterRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS, scheduler.target().queue);
    ippAddString(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method",
                 nullptr, "ippget");
    ippAddString(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", nullptr,
                 "job-completed");
    ippAddInteger(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration",
                  leaseSeconds);
    const SchedulerAnswer answer = scheduler.Ask(std::move(request), limit);
    JobEvents events;
    events._target = scheduler.target();
    events._target.stopFiles.clear(); // given back even after the operator's stop
    ipp_attribute_t* id =
        answer.Answered()
            ? ippFindAttribute(answer.ipp.get(), "notify-subscription-id", IPP_TAG_INTEGER)
            : nullptr;
    // A refusal is recorded only when an answer came back; with no answer both the id and the
    // refusal stay empty.
    if (id)
        events._id = ippGetInteger(id, 0);
    else if (answer.CameBack())
        events._refusal = (answer.words.empty() ? "" : answer.words + " ") + "(" +
                          ippErrorString(answer.status) + ")";
    return events;
}

std::optional<JobSeen> JobEvents::EndOf(Scheduler& scheduler, int jobId,
                                        Clock::time_point limit) const {
    if (!Subscribed())
        return std::nullopt;
    Ipp request = PrinterRequest(IPP_OP_GET_NOTIFICATIONS, scheduler.target().queue);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids",
                  _id);
    // Asks from the first event on, so repeated calls see the same events again.
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers", 1);
    // Without waiting, the scheduler answers at once with what it holds, even if that is nothing.
    ippAddBoolean(request.get(), IPP_TAG_OPERATION, "notify-wait", 0);
    const SchedulerAnswer answer = scheduler.Ask(std::move(request), limit);
    if (!answer.Answered())
        return std::nullopt;
    // Events are groups of their own; the last one about the job is its end.
    std::optional<JobSeen> end;
    Event event;
    // Closes one event group: for job 42, a group about job 41 is dropped, and a later ended state
    // for 42 replaces an earlier one.
    const auto finish = [&] {
        if (event.jobId == jobId && HasEnded(static_cast<ipp_jstate_t>(event.state)))
            end = JobSeen{static_cast<ipp_jstate_t>(event.state), event.reasons, "", ""};
        event = Event{};
    };
    ipp_t* ipp = answer.ipp.get();
    for (ipp_attribute_t* attribute = ippFirstAttribute(ipp); attribute;
         attribute = ippNextAttribute(ipp)) {
        // libcups puts a nameless attribute between groups, which is what parts two neighbouring
        // events.
        if (ippGetGroupTag(attribute) != IPP_TAG_EVENT_NOTIFICATION || !ippGetName(attribute)) {
            finish();
            continue;
        }
        Read(attribute, event);
    }
    // The last group may have no separator after it, so it is closed here.
    finish();
    return end;
}

void JobEvents::GiveBack() noexcept {
    if (!Subscribed())
        return;
    try {
        Scheduler scheduler(_target);
        Ipp request = PrinterRequest(IPP_OP_CANCEL_SUBSCRIPTION, _target.queue);
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id",
                      _id);
        // The answer is ignored and the wait bounded, as destructors run this; the id is dropped
        // either way.
        scheduler.Ask(std::move(request), Clock::now() + kGiveBackTime);
    } catch (...) {
        // out of memory: the lease ends it
    }
    _id = 0;
}

} // namespace qdxsim

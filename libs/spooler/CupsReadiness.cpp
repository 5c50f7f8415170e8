/*
 * Builds a list of printer readings in two passes: one question to the CUPS scheduler for its
 * queues, then a direct question to the IPP printers this machine can reach. ReadQueues drives
 * both; QueuesOf cuts the scheduler's answer into records, and AskPrinterItself has
 * TakePrinterAnswer lay a printer's answer over its record. Both answers go through ReadGroup,
 * which walks them with the cursor libcups keeps inside the ipp_t, so the order of the
 * ippFirstAttribute and ippNextAttribute calls matters. A printer that cannot be asked keeps the
 * scheduler's record, with the reason in `unreachable`. The askers run on threads that share only
 * an index, the stop check and the time limit.
 */
#include "spooler/CupsReadiness.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstring>
#include <thread>

namespace spooler {

// The scheduler and the printers are both sent this list, and Take matches the same spellings: a
// new attribute needs an entry here and a branch there.
const char* const kReadinessAttributes[] = {"printer-name",
                                            "printer-state",
                                            "printer-state-reasons",
                                            "printer-state-message",
                                            "printer-is-accepting-jobs",
                                            "printer-state-change-time",
                                            "device-uri",
                                            "marker-names",
                                            "marker-types",
                                            "marker-colors",
                                            "marker-levels",
                                            "marker-low-levels",
                                            "marker-high-levels",
                                            "marker-message"};
// Counted here because the header declares the array without its size; an int, as ippAddStrings
// wants its count.
const int kReadinessAttributeCount = static_cast<int>(std::size(kReadinessAttributes));

namespace {

// How many printers are asked at once when listing.
constexpr size_t kPrintersAtOnce = 64;

// The string is copied, so it outlives the answer. A null from ippGetString becomes an empty
// string, since a std::string cannot be built from null.
std::string Text(ipp_attribute_t* attribute, int i) {
    const char* text = ippGetString(attribute, i, nullptr);
    return text ? text : "";
}

// Any value but the three IPP states becomes Unknown, which TakePrinterAnswer treats as no news
// about the state.
PrinterState StateOf(int value) {
    switch (value) {
    case IPP_PSTATE_IDLE:
        return PrinterState::Idle;
    case IPP_PSTATE_PROCESSING:
        return PrinterState::Printing;
    case IPP_PSTATE_STOPPED:
        return PrinterState::Stopped;
    default:
        return PrinterState::Unknown;
    }
}

// The supplies from the marker-* attributes, which CUPS keeps as lists of the same length; a list
// shorter than the names leaves its default.
struct Markers {
    // These point into the answer and stay null for a list that was not sent, so they must be read
    // before ippDelete; ReadGroup does so before it returns.
    ipp_attribute_t* names = nullptr;
    ipp_attribute_t* types = nullptr;
    ipp_attribute_t* colours = nullptr;
    ipp_attribute_t* levels = nullptr;
    ipp_attribute_t* lows = nullptr;
    ipp_attribute_t* highs = nullptr;
};

// A missing list and one too short for i are treated alike: the caller's default stands in.
int IntegerAt(ipp_attribute_t* attribute, int i, int otherwise) {
    return attribute && i < ippGetCount(attribute) ? ippGetInteger(attribute, i) : otherwise;
}

std::string TextAt(ipp_attribute_t* attribute, int i) {
    return attribute && i < ippGetCount(attribute) ? Text(attribute, i) : std::string();
}

std::vector<Supply> SuppliesOf(const Markers& markers) {
    std::vector<Supply> supplies;
    // The names decide how many supplies there are, and the levels only when no names came. Four
    // names with two levels give four supplies, the last two at kLevelUnknown; three levels
    // without names give three nameless supplies.
    const int count = markers.names    ? ippGetCount(markers.names)
                      : markers.levels ? ippGetCount(markers.levels)
                                       : 0;
    for (int i = 0; i < count; ++i) {
        Supply supply;
        supply.name = TextAt(markers.names, i);
        supply.kind = TextAt(markers.types, i);
        supply.colour = TextAt(markers.colours, i);
        supply.level = IntegerAt(markers.levels, i, Supply::kLevelUnknown);
        // Without limits of its own a supply gets a low mark of -1 and a high mark of 100.
        supply.lowLevel = IntegerAt(markers.lows, i, -1);
        supply.highLevel = IntegerAt(markers.highs, i, 100);
        supplies.push_back(std::move(supply));
    }
    return supplies;
}

// Reads one attribute into the reading; the markers are gathered and read together.
void Take(ipp_attribute_t* attribute, QueueRecord& queue, Markers& markers,
          std::string& markerMessage) {
    // strcmp needs a name that is not null; ReadGroup's loop ends at a nameless attribute before
    // calling this.
    const char* name = ippGetName(attribute);
    Readiness& reading = queue.readiness;
    if (std::strcmp(name, "printer-name") == 0) {
        reading.printer = Text(attribute, 0);
    } else if (std::strcmp(name, "printer-state") == 0) {
        reading.state = StateOf(ippGetInteger(attribute, 0));
    } else if (std::strcmp(name, "printer-state-reasons") == 0) {
        for (int i = 0; i < ippGetCount(attribute); ++i) {
            const std::string keyword = Text(attribute, i);
            // "none" is the IPP keyword for having no reasons, so it must not be listed as one.
            if (!keyword.empty() && keyword != "none")
                reading.reasons.push_back(ReasonOf(keyword));
        }
    } else if (std::strcmp(name, "printer-state-message") == 0) {
        reading.message = Text(attribute, 0);
    } else if (std::strcmp(name, "printer-is-accepting-jobs") == 0) {
        reading.acceptingJobs = ippGetBoolean(attribute, 0) != 0;
    } else if (std::strcmp(name, "printer-state-change-time") == 0) {
        // Zero or a negative number is taken as no time given and leaves recordTime as it was.
        if (const int seconds = ippGetInteger(attribute, 0); seconds > 0)
            reading.recordTime = std::chrono::system_clock::from_time_t(seconds);
    } else if (std::strcmp(name, "device-uri") == 0) {
        queue.deviceUri = Text(attribute, 0);
    } else if (std::strcmp(name, "marker-names") == 0) {
        // Only the pointer is kept, because the marker lists may come in any order and are matched
        // by index once the whole group has been read.
        markers.names = attribute;
    } else if (std::strcmp(name, "marker-types") == 0) {
        markers.types = attribute;
    } else if (std::strcmp(name, "marker-colors") == 0) {
        markers.colours = attribute;
    } else if (std::strcmp(name, "marker-levels") == 0) {
        markers.levels = attribute;
    } else if (std::strcmp(name, "marker-low-levels") == 0) {
        markers.lows = attribute;
    } else if (std::strcmp(name, "marker-high-levels") == 0) {
        markers.highs = attribute;
    } else if (std::strcmp(name, "marker-message") == 0) {
        markerMessage = Text(attribute, 0);
    }
}

// A reading of the attributes from `first` up to the next group's separator (none when `first`
// is null).
QueueRecord ReadGroup(ipp_t* answer, ipp_attribute_t* first, ipp_attribute_t** next) {
    // With a null `first` the result is an empty record that carries only the time of reading, and
    // `next` is set to null, which ends the loop in QueuesOf.
    QueueRecord queue;
    queue.readiness.readAt = std::chrono::system_clock::now();
    Markers markers;
    std::string markerMessage;
    ipp_attribute_t* attribute = first;
    // A separator between groups is an attribute without a name, so the loop stops there or at the
    // end of the answer. The cursor is left on the separator, where QueuesOf goes on.
    for (; attribute && ippGetName(attribute); attribute = ippNextAttribute(answer)) {
        if (ippGetGroupTag(attribute) == IPP_TAG_PRINTER)
            Take(attribute, queue, markers, markerMessage);
    }
    if (next)
        *next = attribute;
    queue.readiness.supplies = SuppliesOf(markers);
    // The marker message is only a fallback, and it waits until here because it may come before or
    // after printer-state-message.
    if (queue.readiness.message.empty())
        queue.readiness.message = markerMessage;
    return queue;
}

// The queue's own reasons, which the printer knows nothing of.
bool QueuesOwn(const Reason& reason) {
    // The prefix lengths must equal those of their literals, 5 for "cups-" and 15 for
    // "spool-area-full"; the latter thus matches with a suffix such as "-error" too. "paused" and
    // "hold-new-jobs" must match whole.
    const std::string& keyword = reason.keyword;
    return keyword == "paused" || keyword == "hold-new-jobs" ||
           keyword.compare(0, 5, "cups-") == 0 || keyword.compare(0, 15, "spool-area-full") == 0;
}

ipp_attribute_t* FirstPrinterAttribute(ipp_t* answer) {
    // Starts the cursor again from the front, past the operation attributes that open an IPP
    // answer, so calling this in the middle of a walk would lose the place.
    ipp_attribute_t* attribute = ippFirstAttribute(answer);
    while (attribute && ippGetGroupTag(attribute) != IPP_TAG_PRINTER)
        attribute = ippNextAttribute(answer);
    return attribute;
}

} // namespace

std::vector<QueueRecord> QueuesOf(ipp_t* answer) {
    std::vector<QueueRecord> queues;
    for (ipp_attribute_t* first = FirstPrinterAttribute(answer); first;) {
        ipp_attribute_t* next = nullptr;
        QueueRecord queue = ReadGroup(answer, first, &next);
        // A group without a printer-name is dropped, as nothing could tell which queue it
        // describes.
        if (!queue.readiness.printer.empty())
            queues.push_back(std::move(queue));
        // Past the separator to the next group's first attribute.
        first = next ? ippNextAttribute(answer) : nullptr;
        // Skips attributes of other groups, so that ReadGroup starts on a printer's attribute
        // again.
        while (first && ippGetGroupTag(first) != IPP_TAG_PRINTER)
            first = ippNextAttribute(answer);
    }
    return queues;
}

void TakePrinterAnswer(Readiness& reading, ipp_t* printerAnswer) {
    const std::string queueName = reading.printer;
    ipp_attribute_t* first = FirstPrinterAttribute(printerAnswer);
    Readiness printer = ReadGroup(printerAnswer, first, nullptr).readiness;
    // The new list is the queue's own reasons first, then the printer's. A record of "paused" and
    // "toner-low" with a printer saying "media-empty" and "paused" gives "paused", "media-empty":
    // "toner-low" goes because the printer no longer says it, and "paused" is not listed twice.
    std::vector<Reason> reasons;
    std::copy_if(reading.reasons.begin(), reading.reasons.end(), std::back_inserter(reasons),
                 QueuesOwn);
    for (Reason& reason : printer.reasons) {
        const bool known = std::any_of(reasons.begin(), reasons.end(), [&](const Reason& r) {
            return r.keyword == reason.keyword;
        });
        if (!known)
            reasons.push_back(std::move(reason));
    }
    reading.reasons = std::move(reasons);
    // A queue the scheduler has stopped stays stopped even if its printer is idle; otherwise the
    // printer's state wins, unless it gave none that is known.
    if (reading.state != PrinterState::Stopped && printer.state != PrinterState::Unknown)
        reading.state = printer.state;
    // An empty message, like an empty list of supplies below, leaves what the scheduler recorded.
    if (!printer.message.empty())
        reading.message = printer.message;
    if (!printer.supplies.empty())
        reading.supplies = std::move(printer.supplies);
    reading.source = Source::Printer;
    // That time belonged to the scheduler's record; from here on readAt, the moment of the
    // printer's answer, dates the reading.
    reading.recordTime.reset();
    reading.readAt = printer.readAt;
    reading.printer = queueName;
}

bool IsIppDevice(const std::string& deviceUri) {
    // compare looks at no more than the string holds, so an empty or short URI is simply unequal.
    return deviceUri.compare(0, 6, "ipp://") == 0 || deviceUri.compare(0, 7, "ipps://") == 0;
}

namespace {

bool IsLoopbackHost(std::string host) {
    // An IPv6 address may come in brackets: "[::1]" is compared as "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    for (char& c : host)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The prefix takes in the rest of the 127 range, such as 127.0.1.1.
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// The host of a CUPS_SERVER value: "host", "host:port", "[v6]:port" or a bare IPv6 address.
std::string ServerHost(const std::string& server) {
    if (!server.empty() && server.front() == '[')
        return server.substr(0, server.find(']') + 1);
    // One colon parts host from port, so "localhost:631" gives "localhost". Two or more mean a
    // bare IPv6 address such as "::1", which is kept whole. The bracketed form, handled above,
    // keeps its brackets for IsLoopbackHost to strip.
    const size_t colon = server.find(':');
    if (colon != std::string::npos && server.find(':', colon + 1) == std::string::npos)
        return server.substr(0, colon);
    return server;
}

} // namespace

bool AskableFromHere(const std::string& server, const std::string& deviceUri) {
    if (!IsIppDevice(deviceUri))
        return false;
    if (server.empty() || server.front() == '/' || IsLoopbackHost(ServerHost(server)))
        return true; // this machine's scheduler: its printers' addresses are ours
    std::array<char, 32> scheme{};
    std::array<char, 256> user{};
    std::array<char, 256> host{};
    std::array<char, 1024> resource{};
    int port = 0;
    // Statuses below HTTP_URI_STATUS_OK are errors; those above it are only remarks, such as a
    // missing resource, and the parts can still be used.
    if (httpSeparateURI(HTTP_URI_CODING_ALL, deviceUri.c_str(), scheme.data(), scheme.size(),
                        user.data(), user.size(), host.data(), host.size(), &port, resource.data(),
                        resource.size()) < HTTP_URI_STATUS_OK)
        return false;
    return !IsLoopbackHost(host.data());
}

void AskPrinterItself(QueueRecord& queue, const StopCheck& stop) {
    // A single printer gets a limit of its own, counted from this call.
    AskPrinterItself(queue, stop, Clock::now() + kPrinterAnswer);
}

void AskPrinterItself(QueueRecord& queue, const StopCheck& stop, Clock::time_point until) {
    // With one kStopStep or less to go there is no point in connecting. Under a 3 s limit, a
    // printer whose turn comes at 2.96 s is not asked, since 2.96 + 0.05 is past 3.
    if (Clock::now() + kStopStep >= until) {
        queue.readiness.unreachable =
            "not asked: the printers' " + std::to_string(kPrinterAnswer.count()) + " s were up";
        return;
    }
    char scheme[32];
    char user[256];
    char host[256];
    char resource[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, queue.deviceUri.c_str(), scheme, sizeof scheme, user,
                        sizeof user, host, sizeof host, &port, resource,
                        sizeof resource) < HTTP_URI_STATUS_OK) {
        queue.readiness.unreachable = "the printer's address cannot be read";
        return;
    }
    // ipps speaks TLS from the first byte; plain ipp switches to it only if asked to.
    const http_encryption_t encryption =
        std::strcmp(scheme, "ipps") == 0 ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED;
    Connection connection = Connect(host, port, encryption, until, stop);
    if (!connection.http) {
        queue.readiness.unreachable =
            connection.stopped ? "stopped waiting" : "cannot reach the printer: " + connection.why;
        return;
    }
    AnswerWait wait(stop);
    // The same `until` as for the connection, so time spent connecting is taken off the wait for
    // the answer.
    wait.Start(connection.http.get(), until);
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 queue.deviceUri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  kReadinessAttributeCount, nullptr, kReadinessAttributes);
    // cupsDoRequest frees the request whatever comes of it, so only the answer is left to delete.
    // It is sent to the path taken from the device's URI.
    ipp_t* answer = cupsDoRequest(connection.http.get(), request, resource);
    // IPP's successful statuses run up to this one, so a printer that left out attributes it does
    // not support still counts as having answered.
    const bool answered = answer && ippGetStatusCode(answer) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    // Checked before merging: an answer without printer attributes would wipe the scheduler's
    // reasons and still mark the reading as the printer's own.
    if (answered && !FirstPrinterAttribute(answer))
        queue.readiness.unreachable = "the printer's answer held none of its attributes";
    else if (answered)
        TakePrinterAnswer(queue.readiness, answer);
    else if (wait.TimedOut())
        queue.readiness.unreachable =
            "the printer did not answer within " + std::to_string(kPrinterAnswer.count()) + " s";
    else if (wait.Stopped())
        queue.readiness.unreachable = "stopped waiting";
    else
        queue.readiness.unreachable =
            std::string("the printer did not answer: ") + cupsLastErrorString();
    // Also reached with a null answer, which ippDelete ignores.
    ippDelete(answer);
}

QueueReadings ReadQueues(std::chrono::seconds schedulerBound, const StopCheck& stop) {
    QueueReadings readings;
    const Connection connection =
        Connect(cupsServer(), ippPort(), cupsEncryption(), Clock::now() + schedulerBound, stop);
    if (!connection.http) {
        readings.problem = connection.stopped ? "stopped waiting" : connection.why;
        return readings;
    }
    AnswerWait wait(stop);
    // The answer gets a fresh schedulerBound after the connection had its own: with 5 s, the
    // scheduler may take about 10 s in all before the printers' 3 s begin.
    wait.Start(connection.http.get(), Clock::now() + schedulerBound);
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  kReadinessAttributeCount, nullptr, kReadinessAttributes);
    ipp_t* answer = cupsDoRequest(connection.http.get(), request, "/");
    if (!answer) {
        // The time-out is looked at first, so that the caller reads how long was waited instead of
        // libcups's general error text.
        readings.problem = wait.TimedOut()
                               ? "no answer within " + std::to_string(schedulerBound.count()) + " s"
                               : cupsLastErrorString();
        return readings;
    }
    std::vector<QueueRecord> queues = QueuesOf(answer);
    // The records hold copies of their texts, so the answer can go before the printers are asked.
    ippDelete(answer);

    // These point into `queues`, which must not grow, shrink or be moved from until the askers are
    // joined.
    std::vector<QueueRecord*> printers;
    const std::string server = cupsServer();
    for (QueueRecord& queue : queues) {
        if (AskableFromHere(server, queue.deviceUri))
            printers.push_back(&queue);
    }
    // One bound for them all, however many there are: a printer still waiting for an asker when
    // it is up is not asked.
    const Clock::time_point printersUntil = Clock::now() + kPrinterAnswer;
    // Each asker draws its next index from here, so no two get the same printer and the records
    // need no lock.
    std::atomic<size_t> nextPrinter{0};
    std::vector<std::thread> askers;
    // No more threads than printers: 3 printers get 3 askers and none get none. With 100, 64 start
    // at once, and the other 36 are taken up as askers come free.
    for (size_t i = 0; i < std::min(kPrintersAtOnce, printers.size()); ++i) {
        askers.emplace_back([&] {
            NeverPrompt(); // libcups keeps it per thread
            // Once the limit has passed, the printers left are still drawn, but AskPrinterItself
            // returns at once with "not asked" as the reason.
            for (size_t n = nextPrinter++; n < printers.size(); n = nextPrinter++)
                AskPrinterItself(*printers[n], stop, printersUntil);
        });
    }
    // The askers use this function's locals by reference, so all must have ended before the
    // readings are moved out or the function returns.
    for (std::thread& asker : askers)
        asker.join();
    // The scheduler's order is kept, however the printers' answers came in; the device's URI is
    // not passed on.
    for (QueueRecord& queue : queues)
        readings.printers.push_back(std::move(queue.readiness));
    return readings;
}

} // namespace spooler

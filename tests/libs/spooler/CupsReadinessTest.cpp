// A printer's readiness read from the scheduler's answer for all its queues, and the printer's own
// answer taken over the scheduler's record.
#include "spooler/CupsReadiness.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using Answer = std::unique_ptr<ipp_t, decltype(&ippDelete)>;

// An answer to a request of this operation; the request goes once the answer is made from it.
Answer NewAnswer(ipp_op_t operation) {
    const Answer request(ippNewRequest(operation), &ippDelete);
    return Answer(ippNewResponse(request.get()), &ippDelete);
}

// Adds one queue's attributes at the end of the answer. It adds no separator, so a caller that
// wants a second queue must call ippAddSeparator in between.
void AddQueue(ipp_t* answer, const char* name, ipp_pstate_t state, std::vector<const char*> reasons,
              const char* deviceUri) {
    ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, name);
    ippAddInteger(answer, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", state);
    ippAddStrings(answer, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons",
                  static_cast<int>(reasons.size()), nullptr, reasons.data());
    ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, deviceUri);
    // The same fixed time, in seconds, for each queue, so a test can compare the time read back
    // exactly.
    ippAddInteger(answer, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "printer-state-change-time",
                  1700000000);
}

// The five lists are parallel: index 0 describes the ribbon and index 1 the waste in each of them.
// Level 8 with low level 10 and high level 100 is thus a ribbon below its warning mark, while the
// waste has the special level -3 instead of an amount.
void AddRibbon(ipp_t* answer, int level) {
    const char* names[] = {"ribbon", "waste"};
    const char* types[] = {"ribbon-wax", "waste-ink"};
    const int levels[] = {level, -3};
    const int lows[] = {10, 0};
    const int highs[] = {100, 0};
    ippAddStrings(answer, IPP_TAG_PRINTER, IPP_TAG_NAME, "marker-names", 2, nullptr, names);
    ippAddStrings(answer, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "marker-types", 2, nullptr, types);
    ippAddIntegers(answer, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "marker-levels", 2, levels);
    ippAddIntegers(answer, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "marker-low-levels", 2, lows);
    ippAddIntegers(answer, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "marker-high-levels", 2, highs);
}

// Keeps the order of the reasons, so comparisons with this list check the order too.
std::vector<std::string> Keywords(const spooler::Readiness& reading) {
    std::vector<std::string> keywords;
    for (const spooler::Reason& reason : reading.reasons)
        keywords.push_back(reason.keyword);
    return keywords;
}

} // namespace

// Builds an answer with two queues and checks that each attribute lands in its own queue's
// reading. The second queue has no supplies, so any found there would have leaked from the first.
TEST(CupsReadiness, EveryQueueOfTheSchedulersAnswerIsRead) {
    const Answer answer = NewAnswer(IPP_OP_CUPS_GET_PRINTERS);
    AddQueue(answer.get(), "Card_Printer", IPP_PSTATE_IDLE, {"media-empty-error", "none"},
             "ipp://127.0.0.1:8631/ipp/print");
    AddRibbon(answer.get(), 8);
    // Ends the first queue's group. Without it the second queue's attributes would run on in the
    // same group and the answer would hold one printer.
    ippAddSeparator(answer.get());
    AddQueue(answer.get(), "Stopped", IPP_PSTATE_STOPPED, {"paused"}, "usb://Maker/Card");
    ippAddString(answer.get(), IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-state-message", nullptr,
                 "Jam");
    ippAddBoolean(answer.get(), IPP_TAG_PRINTER, "printer-is-accepting-jobs", 0);

    const std::vector<spooler::QueueRecord> queues = spooler::QueuesOf(answer.get());
    // Fatal on a mismatch, because the lines below index both queues.
    ASSERT_EQ(queues.size(), 2u);
    const spooler::Readiness& card = queues[0].readiness;
    EXPECT_EQ(card.printer, "Card_Printer");
    EXPECT_EQ(card.state, spooler::PrinterState::Idle);
    EXPECT_EQ(Keywords(card), std::vector<std::string>{"media-empty-error"}) << "none left out";
    EXPECT_EQ(card.reasons[0].severity, spooler::Severity::Error);
    EXPECT_EQ(card.reasons[0].words, "the card hopper is empty");
    ASSERT_EQ(card.supplies.size(), 2u);
    EXPECT_EQ(card.supplies[0].name, "ribbon");
    EXPECT_EQ(card.supplies[0].level, 8);
    EXPECT_EQ(card.supplies[0].lowLevel, 10);
    EXPECT_EQ(card.supplies[1].kind, "waste-ink");
    // The raw -3 from AddRibbon must arrive as the named level.
    EXPECT_EQ(card.supplies[1].level, spooler::Supply::kLevelSomeLeft);
    EXPECT_EQ(card.supplies[1].highLevel, 0);
    EXPECT_EQ(card.source, spooler::Source::Spooler);
    // Checked fatally before the optional is dereferenced on the next line.
    ASSERT_TRUE(card.recordTime.has_value());
    EXPECT_EQ(std::chrono::system_clock::to_time_t(*card.recordTime), 1700000000);
    EXPECT_TRUE(spooler::IsIppDevice(queues[0].deviceUri));

    const spooler::Readiness& stopped = queues[1].readiness;
    EXPECT_EQ(stopped.printer, "Stopped");
    EXPECT_EQ(stopped.state, spooler::PrinterState::Stopped);
    EXPECT_FALSE(stopped.acceptingJobs);
    EXPECT_EQ(stopped.message, "Jam");
    EXPECT_TRUE(stopped.supplies.empty()) << "the first queue's supplies are its own";
    EXPECT_FALSE(spooler::IsIppDevice(queues[1].deviceUri));
}

// Merges a printer's own answer into a queue's reading. The scheduler's "media-empty-error" goes
// because the printer no longer reports it, "paused" is in both lists but stays once, and
// "cups-waiting-for-job-completed" stays although the printer never names it. "media-low-report"
// is new and comes after the reasons kept from the queue.
TEST(CupsReadiness, ThePrintersOwnAnswerIsTheCurrentOneTheQueuesOwnReasonsStay) {
    const Answer queueAnswer = NewAnswer(IPP_OP_CUPS_GET_PRINTERS);
    AddQueue(queueAnswer.get(), "Card_Printer", IPP_PSTATE_STOPPED,
             {"paused", "media-empty-error", "cups-waiting-for-job-completed"},
             "ipps://printer.local/ipp/print");
    AddRibbon(queueAnswer.get(), 50);
    std::vector<spooler::QueueRecord> queues = spooler::QueuesOf(queueAnswer.get());
    ASSERT_EQ(queues.size(), 1u);
    // A reference, so that TakePrinterAnswer changes the queue's reading in place.
    spooler::Readiness& reading = queues[0].readiness;

    const Answer printer = NewAnswer(IPP_OP_GET_PRINTER_ATTRIBUTES);
    // Idle on purpose: the queue is stopped, and the printer's better state must not hide that.
    ippAddInteger(printer.get(), IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    const char* reasons[] = {"media-low-report", "paused"};
    ippAddStrings(printer.get(), IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", 2,
                  nullptr, reasons);
    ippAddString(printer.get(), IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-state-message", nullptr,
                 "Ready");
    AddRibbon(printer.get(), 8);
    spooler::TakePrinterAnswer(reading, printer.get());

    EXPECT_EQ(reading.printer, "Card_Printer") << "the queue's name, whatever the printer's";
    EXPECT_EQ(reading.state, spooler::PrinterState::Stopped) << "the queue is stopped still";
    EXPECT_EQ(
        Keywords(reading),
        (std::vector<std::string>{"paused", "cups-waiting-for-job-completed", "media-low-report"}))
        << "the scheduler's old copy of the printer's reasons gives way, once each";
    EXPECT_EQ(reading.message, "Ready");
    // Two supplies, not four, and level 8 in place of 50 show that the printer's supplies replace
    // the scheduler's rather than being added.
    ASSERT_EQ(reading.supplies.size(), 2u);
    EXPECT_EQ(reading.supplies[0].level, 8);
    EXPECT_EQ(reading.source, spooler::Source::Printer);
    // The record time told the age of the scheduler's copy, so it must be gone once the printer
    // itself has answered.
    EXPECT_FALSE(reading.recordTime.has_value());
}

// A loopback address in a device URI means the scheduler's own machine. It can be asked from here
// only if the scheduler runs here too, reached by a socket path, localhost or a loopback address.
TEST(CupsReadiness, APrinterOnARemoteSchedulersLoopbackIsNotAskedFromHere) {
    const struct {
        const char* server;
        const char* deviceUri;
        bool askable;
    } cases[] = {
        {"/run/cups/cups.sock", "ipp://localhost:8631/ipp/print", true},
        {"localhost", "ipp://127.0.0.1:8631/ipp/print", true},
        {"127.0.0.1:16310", "ipp://localhost:8631/ipp/print", true},
        {"localhost:631", "ipp://localhost:8631/ipp/print", true},
        {"[::1]:631", "ipp://[::1]:8631/ipp/print", true},
        {"cups.example:631", "ipps://card-printer.example/ipp/print", true},
        {"cups.example:631", "ipp://localhost:8631/ipp/print", false},
        {"cups.example", "ipp://LOCALHOST/ipp/print", false},
        {"[2001:db8::1]:631", "ipp://127.0.0.2/ipp/print", false},
        {"2001:db8::1", "ipp://[::1]:8631/ipp/print", false},
        {"/run/cups/cups.sock", "usb://Maker/Card%20Printer", false},
        {"cups.example", "socket://printer.example:9100", false},
    };
    // Server and URI are printed on a failure, as the line number is the same for each row.
    for (const auto& c : cases)
        EXPECT_EQ(spooler::AskableFromHere(c.server, c.deviceUri), c.askable)
            << c.server << " " << c.deviceUri;
}

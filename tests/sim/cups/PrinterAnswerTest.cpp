// What a scheduler answers for a card's job is the card's outcome: played by a scheduler of our
// own, each end a job can come to (and a document never answered for) gives its code, its record
// and its lines for the operator; a job that could still print later is cancelled, and one whose
// cancel is never confirmed is said to be able to.
#include "PlayedScheduler.h"
#include "SimTestSupport.h"
#include "base/Errors.h"
#include "printer/Printers.h"
#include "qdx_api.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

using namespace simtest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The played scheduler's words, as the operator sees them: on one line, no control characters.
const std::string kPrinterWords = "Ribbon out now?]0;title? DEL? C1?; printer: Cover open";

// PrintCard fills this in and the tests judge it. The code is what the close reported, and the
// folder's last path element is the card id that the expected lines are built from.
struct Printed {
    int32_t code = -1;
    fs::path folder;  // the card's folder, empty when none was written
    std::string told; // the messages file, after the line that tells where the card went
    // Covers QDXGDICloseGraphics alone, not the drawing or the open check, so the time bounds in
    // the tests are bounds on the wait for the job's end.
    double seconds = 0;
};

// One card through the virtual printer's C functions, as the card jobs print it, on the played
// scheduler.
Printed PrintCard(const PlayedScheduler& scheduler, const TempDir& out, const char* jobSeconds,
                  const fs::path& stopFile = {}) {
    // The printers are one instance for the whole process, while a single test prints many cards,
    // each on its own scheduler and in its own folder. The reset comes before the environment is
    // set and the queue is opened.
    qdxsim::Printers::Instance().Reset();
    const fs::path cards = out.path() / "cards";
    const fs::path told = out.path() / "told.txt";
    // The tests compare the messages file as a whole, so lines left by an earlier card in the same
    // folder would count as this card's. With a new TempDir for each case there is nothing to
    // remove, but a caller may pass the same one twice.
    fs::remove(told);
    // These settings have to be named locals: they must last from the open to the close, and an
    // unnamed ScopedEnv would be destroyed at the end of its own statement.
    ScopedEnv output("QDX_SIM_OUTPUT", cards.c_str());
    ScopedEnv spool("QDX_SIM_SPOOL", "1");
    ScopedEnv server("CUPS_SERVER", scheduler.server().c_str());
    ScopedEnv messages("QDX_SIM_MESSAGES", told.c_str());
    ScopedEnv jobTime("QDX_SIM_JOB_SECONDS", jobSeconds);
    // No stop file is passed on as nullptr, not as an empty string, so that "none" cannot be
    // mistaken for a file whose name is empty.
    ScopedEnv stop("QDX_SIM_STOP_WAITING", stopFile.empty() ? nullptr : stopFile.c_str());

    Printed printed;
    // All four calls below write to this one variable. What the close leaves in it becomes the
    // card's code, so no other call may come between the close and the line that stores it.
    int32_t err = -1;
    uint32_t hDC = 0;
    // The handle from the open is needed by both the print and the close, so the order is fixed:
    // open, draw, print, close. The checks here are EXPECT because a fatal ASSERT needs a function
    // that returns void, and this one returns a value.
    EXPECT_EQ(QDXGDIInitGraphics(kPlayedQueue, &hDC, &err), 1) << err;
    EXPECT_EQ(QDXGDIDrawText(10, 10, "Answered", "Arial", 12, 0, 0, &err), 1);
    EXPECT_EQ(QDXGDIPrintGraphics(hDC, &err), 1) << err;
    // Taken after the print call has returned, because the wait for the scheduler's answer is in
    // the close. A steady clock keeps the measure right if the system time is changed meanwhile.
    const Clock::time_point handedOver = Clock::now();
    const int result = QDXGDICloseGraphics(hDC, &err);
    printed.seconds = std::chrono::duration<double>(Clock::now() - handedOver).count();
    printed.code = err;
    // The return value and the code have to agree: 1 goes with kOk and 0 with every other code. An
    // aborted job, for example, must return 0 and not just set its code.
    EXPECT_EQ(result, err == qdxsim::kOk ? 1 : 0);
    // One print makes one folder under the queue's name. The check does not stop the function,
    // hence the test for an empty list before the first folder is taken.
    const auto folders = CardFolders(cards / kPlayedQueue);
    EXPECT_EQ(folders.size(), 1u);
    if (!folders.empty())
        printed.folder = folders[0];
    // The open check's reading is for a program; ReadinessCheckTest looks at it.
    printed.told = WithoutReadings(fs::exists(told) ? ReadTextFile(told) : "");
    // Where the card went comes first, before the scheduler is handed its job; the words follow.
    if (!printed.folder.empty()) {
        // The line is a key, a tab and the path. Taking substr from 0 is fine for a text shorter
        // than the line: it gives what there is, and the comparison then fails instead of
        // throwing.
        const std::string whereItWent = "card-folder\t" + printed.folder.string() + "\n";
        EXPECT_EQ(printed.told.substr(0, whereItWent.size()), whereItWent);
        // Removed only when it matches. If something else came first, the whole text is kept and
        // the caller's failed comparison shows it.
        if (printed.told.compare(0, whereItWent.size(), whereItWent) == 0)
            printed.told.erase(0, whereItWent.size());
    }
    return printed;
}

// A missing key reads as an empty string, where a plain at() would throw and end the test. A
// comparison with a non-empty value therefore fails with a readable message, but a missing key and
// an empty value cannot be told apart.
std::string ValueOf(const std::map<std::string, std::string>& values, const char* key) {
    return values.count(key) ? values.at(key) : "";
}

} // namespace

// A row is one card on a fresh scheduler with one second for its job. The checks after the table
// are shared by all rows and are chosen by the row's fields and its script's flags, so a new row
// needs no code of its own as long as those describe it.
TEST(PrinterAnswer, EachEndOfAJobIsTheCardsOutcome) {
    const struct {
        const char* what;
        // Read again by the checks: whether events were asked for, whether the card came out twice
        // and whether the printer's words can be expected all follow from the script's flags, not
        // from separate columns that could disagree with it.
        Script script;
        int32_t code;
        const char* state; // the record's; nullptr: no record, the job was never the printer's
        // What the operator is told, each line after "<queue>: card <id>"; the printer's words
        // follow the last line where the job was answered for.
        std::vector<std::string> told;
        // False does not mean that the words are missing. In the row "completed with errors" they
        // stand in the middle of the line, with the job's reason between the two parts, so that
        // row writes them out in its own text.
        bool printerWords;
        // Whether a cancel request reached the scheduler, which is not the same as how the job
        // ended. The job cancelled by someone else has false here, as it was already over; the one
        // that completed just as the bench gave up has true, although its code is kOk.
        bool cancelled;
    } cases[] = {
        {"completed",
         Script().Job(IPP_JSTATE_COMPLETED),
         qdxsim::kOk,
         "completed",
         {},
         false,
         false},
        {"completed with errors",
         Script().Job(IPP_JSTATE_COMPLETED, "job-completed-with-errors"),
         qdxsim::kJobAborted,
         "completed with errors",
         {", job 41 completed with errors (118): Ribbon out now?]0;title? DEL? C1?; "
          "job-state-reasons job-completed-with-errors; printer: Cover open"},
         false,
         false},
        {"aborted by the printer",
         Script().Job(IPP_JSTATE_ABORTED),
         qdxsim::kJobAborted,
         "aborted",
         {", job 41 aborted (118): "},
         true,
         false},
        {"cancelled by someone else",
         Script().Job(IPP_JSTATE_CANCELED),
         qdxsim::kJobCancelled,
         "canceled",
         {", job 41 canceled (119): "},
         true,
         false},
        {"stopped while printing",
         Script().Job(IPP_JSTATE_STOPPED).Queue(IPP_PSTATE_PROCESSING),
         qdxsim::kJobStopped,
         "stopped",
         {", job 41 stopped (120): "},
         true,
         true},
        {"waiting in a queue that stopped",
         Script().Job(IPP_JSTATE_PENDING).Queue(IPP_PSTATE_STOPPED),
         qdxsim::kJobStopped,
         "stopped",
         {", job 41 stopped (120): "},
         true,
         true},
        {"held in a queue that stopped",
         Script()
             .Job(IPP_JSTATE_HELD, "job-hold-until-specified")
             .HeldUntil("indefinite")
             .Queue(IPP_PSTATE_STOPPED),
         qdxsim::kJobStopped,
         "stopped",
         {", job 41 stopped (120): "},
         true,
         true},
        {"held, and nobody releases it",
         Script().Job(IPP_JSTATE_HELD, "job-hold-until-specified").HeldUntil("indefinite"),
         qdxsim::kJobNotDoneInTime,
         "not done in time",
         {", job 41: held (job-hold-until-specified; job-hold-until indefinite): it prints once "
          "released, if that comes within the job's time",
          ", job 41 not done in time (121): "},
         true,
         true},
        {"still waiting when the job time is up",
         Script().Job(IPP_JSTATE_PENDING),
         qdxsim::kJobNotDoneInTime,
         "not done in time",
         {", job 41 not done in time (121): "},
         true,
         true},
        {"completed as the bench gave up on it",
         Script().Job(IPP_JSTATE_PROCESSING).EndsBeforeCancel(),
         qdxsim::kOk,
         "completed",
         {},
         false,
         true},
        {"forgotten once completed, its event kept",
         Script().Forgotten(IPP_JSTATE_COMPLETED),
         qdxsim::kOk,
         "completed",
         {},
         false,
         false},
        {"forgotten once completed with errors",
         Script().Forgotten(IPP_JSTATE_COMPLETED, "job-completed-with-errors"),
         qdxsim::kJobAborted,
         "completed with errors",
         {", job 41 completed with errors (118): job-state-reasons job-completed-with-errors"},
         false,
         false},
        {"forgotten, and no event told its end",
         Script().Forgotten(),
         qdxsim::kJobEndedUnseen,
         "ended unseen",
         {", job 41 ended unseen (122): the scheduler no longer has the job and nothing told how "
          "it ended: the card may or may not have printed"},
         false,
         false},
        {"forgotten once completed, with the scheduler's subscriptions used up",
         Script().Forgotten(IPP_JSTATE_COMPLETED).SubscriptionsUsedUp(),
         qdxsim::kJobEndedUnseen,
         "ended unseen",
         {": the scheduler refused to keep the job's events: Too many printer subscriptions. "
          "(client-error-too-many-subscriptions); a job it forgets (no job history) then ends "
          "unseen (122)",
          ", job 41 ended unseen (122): the scheduler no longer has the job and nothing told how "
          "it ended: the card may or may not have printed; no events could be kept for it (the "
          "scheduler took no subscription)"},
         false,
         false},
        {"the scheduler restarts, then says the job completed",
         Script().Job(IPP_JSTATE_COMPLETED).SilentAfter(0, 3),
         qdxsim::kOk,
         "completed",
         {", job 41: the scheduler does not answer (the connection closed without an answer); "
          "asked again until the job's time is up",
          ", job 41: the scheduler answers again"},
         false,
         false},
        {"the scheduler restarts while the printer has the job, which never ends",
         Script().Job(IPP_JSTATE_PROCESSING).SilentAfter(2, 3),
         qdxsim::kJobNotDoneInTime,
         "not done in time",
         {", job 41: the scheduler does not answer (the connection closed without an answer); "
          "asked again until the job's time is up",
          ", job 41: the scheduler answers again",
          ", job 41 not done in time (121): Ribbon out now?]0;title? DEL? C1?; the scheduler went "
          "silent while the printer had the job: the card may have come out already; printer: "
          "Cover open"},
         false,
         true},
        {"the scheduler restarts while the printer has the job, which stays stuck, but the printer "
         "completed it",
         Script().Job(IPP_JSTATE_PROCESSING).SilentAfter(2, 3).PrinterCompleted(1),
         qdxsim::kOk,
         "completed",
         {", job 41: the scheduler does not answer (the connection closed without an answer); "
          "asked again until the job's time is up",
          ", job 41: the scheduler answers again",
          ", job 41 completed: the printer completed the card (its own record); the scheduler's "
          "job, stuck after its restart, is cancelled so that it cannot print again"},
         false,
         true},
        {"the scheduler restarts while the printer has the job, which stays stuck, and the "
         "printer printed it twice",
         Script().Job(IPP_JSTATE_PROCESSING).SilentAfter(2, 3).PrinterCompleted(2),
         qdxsim::kOk,
         "completed",
         {", job 41: the scheduler does not answer (the connection closed without an answer); "
          "asked again until the job's time is up",
          ", job 41: the scheduler answers again",
          ", job 41 completed: the card came out twice: the scheduler sent it again after its "
          "restart (its own record); the scheduler's job, stuck after its restart, is cancelled "
          "so that it cannot print again"},
         false,
         true},
        {"one question lost while the printer has the job, which it then printed twice",
         Script()
             .Job(IPP_JSTATE_PROCESSING)
             .SilentAfter(3, 1)
             .AfterSilence(IPP_JSTATE_COMPLETED)
             .PrinterCompleted(2),
         qdxsim::kOk,
         "completed",
         {", job 41: the scheduler does not answer (the connection closed without an answer); "
          "asked again until the job's time is up",
          ", job 41: the scheduler answers again",
          ", job 41 completed: the card came out twice: the scheduler sent it again after its "
          "restart"},
         false,
         false},
        {"the queue's state lost once while the job waits: no stopped queue is assumed",
         Script().Job(IPP_JSTATE_PENDING).SilentAfter(2, 1),
         qdxsim::kJobNotDoneInTime,
         "not done in time",
         {", job 41 not done in time (121): "},
         true,
         true},
        {"the scheduler restarts while the printer has the job and sends it again",
         Script()
             .Job(IPP_JSTATE_PROCESSING)
             .SilentAfter(2, 3)
             .AfterSilence(IPP_JSTATE_COMPLETED)
             .PrinterCompleted(2),
         qdxsim::kOk,
         "completed",
         {", job 41: the scheduler does not answer (the connection closed without an answer); "
          "asked again until the job's time is up",
          ", job 41: the scheduler answers again",
          ", job 41 completed: the card came out twice: the scheduler sent it again after its "
          "restart"},
         false,
         false},
        {"the scheduler restarts while the printer has the job, completed once by its record",
         Script()
             .Job(IPP_JSTATE_PROCESSING)
             .SilentAfter(2, 3)
             .AfterSilence(IPP_JSTATE_COMPLETED)
             .PrinterCompleted(1),
         qdxsim::kOk,
         "completed",
         {", job 41: the scheduler does not answer (the connection closed without an answer); "
          "asked again until the job's time is up",
          ", job 41: the scheduler answers again"},
         false,
         false},
        {"the scheduler restarts while a printer that cannot be asked has the job",
         Script().Job(IPP_JSTATE_PROCESSING).SilentAfter(2, 3).AfterSilence(IPP_JSTATE_COMPLETED),
         qdxsim::kOk,
         "completed",
         {", job 41: the scheduler does not answer (the connection closed without an answer); "
          "asked again until the job's time is up",
          ", job 41: the scheduler answers again",
          ", job 41 completed: the card may have come out twice: the scheduler restarted while "
          "the printer had it, and the printer cannot be asked what it printed"},
         false,
         false},
        {"gone when the bench gave up on it, and no event told its end",
         Script().Job(IPP_JSTATE_PENDING).ForgottenAtCancel(),
         qdxsim::kJobEndedUnseen,
         "ended unseen",
         {", job 41 ended unseen (122): Ribbon out now?]0;title? DEL? C1?; the scheduler no "
          "longer has the job and nothing told how it ended: the card may or may not have "
          "printed; printer: Cover open"},
         false,
         true},
        {"gone when the bench gave up on it, its event saying it completed",
         Script().Job(IPP_JSTATE_PENDING).ForgottenAtCancel(IPP_JSTATE_COMPLETED),
         qdxsim::kOk,
         "completed",
         {},
         false,
         true},
        {"the document never answered for, the job completed meanwhile and forgotten",
         Script().DropsDocument().ForgottenAtCancel(IPP_JSTATE_COMPLETED),
         qdxsim::kOk,
         "completed",
         {},
         false,
         true},
        {"the document never answered for",
         Script().DropsDocument(),
         qdxsim::kSpoolerUnreachable,
         nullptr,
         {" was not taken (110): no answer for the card's document ("},
         false,
         true},
    };
    // A row that fails an EXPECT does not keep the later ones from running; the trace puts the
    // row's text into the failure, which would otherwise show just the shared line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir out;
        PlayedScheduler scheduler(c.script);
        // Without an address the card could not be sent to the played scheduler, so the whole test
        // ends here, later rows included.
        ASSERT_FALSE(scheduler.server().empty());
        // One second is enough for the jobs that end by themselves, and keeps short those that do
        // not: a job left pending uses it up and comes back as kJobNotDoneInTime.
        const Printed printed = PrintCard(scheduler, out, "1");
        EXPECT_EQ(printed.code, c.code);
        // Fatal, because both the record's path and the card id in the expected lines are taken
        // from this folder.
        ASSERT_FALSE(printed.folder.empty());

        // Exactly one, also in the rows where the scheduler goes silent and answers again: the
        // bench asks about the job again but does not send the document a second time, which could
        // print a second card.
        EXPECT_EQ(scheduler.Count(IPP_OP_SEND_DOCUMENT), 1) << scheduler.Seen();
        // Compared with zero and not with a number, since a cancel that gets no answer may be
        // asked again.
        EXPECT_EQ(scheduler.Count(IPP_OP_CANCEL_JOB) > 0, c.cancelled) << scheduler.Seen();
        // The job's second of waiting (QDX_SIM_JOB_SECONDS) asks after it about ten times.
        EXPECT_LE(scheduler.Count(IPP_OP_GET_JOB_ATTRIBUTES), 20) << "the scheduler was hammered";
        // A forgotten job's end is asked of the subscription the card took.
        EXPECT_EQ(scheduler.Count(IPP_OP_GET_NOTIFICATIONS) > 0,
                  (c.script.forgetsJob || c.script.forgetsWhenCancelled) &&
                      !c.script.subscriptionsUsedUp)
            << scheduler.Seen();
        // The card took one subscription, and the scheduler holds it no longer.
        EXPECT_EQ(scheduler.Count(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS), 1) << scheduler.Seen();
        // This holds for the row with the subscriptions used up as well: its one request is
        // counted above although it was refused, and there is then nothing to give back.
        EXPECT_EQ(scheduler.LiveSubscriptions(), 0) << scheduler.Seen();

        const fs::path record = printed.folder / "spool.txt";
        // The one row without a state is the document that was never answered for. The record must
        // be absent there, not merely empty.
        EXPECT_EQ(fs::exists(record), c.state != nullptr);
        // Two or more copies by the printer's own record. A suspicion is not enough: where the
        // printer cannot be asked, the operator is told that the card may have come out twice, but
        // the record says "no" and the note for a program is not written.
        const bool twice = c.script.printerCopies >= 2;
        EXPECT_EQ(printed.told.find("came-out-twice\t41\tPlayed_Queue\n") != std::string::npos,
                  twice)
            << printed.told;
        if (c.state) {
            const auto values = ReadKeyValues(record);
            // The "no" is written out too. A record without the key would read as an empty string
            // and fail here.
            EXPECT_EQ(ValueOf(values, "came-out-twice"), twice ? "yes" : "no");
            EXPECT_EQ(ValueOf(values, "state"), c.state);
            // The table writes this id as 41 in its lines, so a change to kPlayedJobId has to be
            // made there too.
            EXPECT_EQ(ValueOf(values, "job"), std::to_string(kPlayedJobId));
            EXPECT_EQ(ValueOf(values, "media"), "iso_id-1_53.98x85.6mm")
                << "the card by its size in the queue's media database";
            // The job's words can be recorded only if the scheduler was asked about the job while
            // it still had it. A job forgotten at the cancel was asked about during its second of
            // waiting, so its words are known; with the document dropped as well there was no such
            // wait, and by the cancel the job is gone.
            if (!c.script.forgetsJob && !(c.script.dropDocument && c.script.forgetsWhenCancelled)) {
                EXPECT_EQ(ValueOf(values, "job-message"), "Ribbon out now?]0;title? DEL? C1?")
                    << "the scheduler's words on one line, without control characters";
                EXPECT_EQ(ValueOf(values, "printer-message"), kPlayedPrinterMessage);
            }
        }
        // The expected text is built whole, line breaks included, so that a line too many, one
        // missing or two in the wrong order fails as surely as a wrong word.
        std::string lines;
        // The id differs from run to run, so it is read from the folder's name instead of being
        // written in the table.
        const std::string card =
            std::string(kPlayedQueue) + ": card " + printed.folder.filename().string();
        for (size_t i = 0; i < c.told.size(); ++i) {
            lines += card + c.told[i];
            // With two lines in a row, such as the held job's, only the second ends in the
            // printer's words. The aborted job's single line becomes "Played_Queue: card <id>, job
            // 41 aborted (118): " followed by them.
            if (i + 1 == c.told.size() && c.printerWords)
                lines += kPrinterWords;
            lines += "\n";
        }
        std::string words = printed.told; // the words alone, without the note for a program
        const size_t note = words.find("came-out-twice\t");
        // The note's line goes with its line break, hence the 1. With the note at 100 and its line
        // break at 130, 130 + 1 - 100 = 31 characters are removed and the lines around it join up
        // without a gap.
        if (note != std::string::npos)
            words.erase(note, words.find('\n', note) + 1 - note);
        // The dropped document's line goes on inside its bracket with a reason that the table does
        // not fix, so the text need only start with the expected part, whose own line break is
        // taken off first. A dropped document with no lines to tell falls to the exact comparison
        // and must leave the text empty.
        if (c.script.dropDocument && !c.told.empty())
            EXPECT_EQ(words.rfind(lines.substr(0, lines.size() - 1), 0), 0u) << words;
        else
            EXPECT_EQ(words, lines);
    }
}

// While the job waits, a reason that stops the printer (the hopper ran empty, a door opened) is
// told as it appears, with its words: once while it lasts, again should it clear and come back; the
// job waits on, here until its time is up. For an IPP printer, asked itself every few seconds, the
// queue's record counts only while the scheduler's backend talks to it (the job printing).
TEST(PrinterAnswer, AReasonThatStopsThePrinterWhileTheJobWaitsIsToldAsItAppears) {
    // The reason in brackets is repeated as the printer gave it: door-open-error keeps its suffix
    // and cover-open has none. The suffix alone does not decide what is told, since
    // connecting-to-device has none either and stops nothing.
    const std::string waits = "; the job waits until that is seen to or its time is up";
    const std::string empty =
        "the printer cannot print: the card hopper is empty (media-empty-error)" + waits;
    const std::string door = "the printer cannot print: a door is open (door-open-error)" + waits;
    const std::string cover = "the printer cannot print: the cover is open (cover-open)" + waits;
    const struct {
        const char* what;
        Script script;
        // Text, because it goes into an environment variable. The rows with an IPP printer get 6 s
        // instead of 1: the printer itself is asked only every few seconds, and a shorter job
        // might be over before its reasons are seen.
        const char* jobSeconds;
        // In the order in which they must appear. An empty list demands that no such line is
        // written at all.
        std::vector<std::string> told;
    } cases[] = {
        {"the hopper runs empty",
         Script()
             .Job(IPP_JSTATE_PENDING)
             .ReasonsWhileJobWaits({"none", "none", "media-empty-error,media-low-report"}),
         "1",
         {empty}},
        {"the hopper empty, filled, empty again",
         Script()
             .Job(IPP_JSTATE_PENDING)
             .ReasonsWhileJobWaits(
                 {"none", "media-empty-error", "none", "none", "media-empty-error"}),
         "1",
         {empty, empty}},
        {"a door opens, then the cover",
         Script()
             .Job(IPP_JSTATE_PROCESSING)
             .ReasonsWhileJobWaits({"none", "door-open-error", "door-open-error,cover-open"}),
         "1",
         {door, cover}},
        {"warnings and the spooler's own words stop nothing",
         Script()
             .Job(IPP_JSTATE_PENDING)
             .ReasonsWhileJobWaits({"marker-supply-low-warning,media-low-report,connecting-to-"
                                    "device,cups-waiting-for-"
                                    "job-completed"}),
         "1",
         {}},
        {"an IPP printer whose queue still holds what a job before left",
         Script()
             .Job(IPP_JSTATE_PENDING)
             .PrinterCompleted(0)
             .ReasonsWhileJobWaits({"media-empty-error"})
             .PrinterSaysWhileJobWaits("none"),
         "6",
         {}},
        {"an IPP printer that runs empty while the job waits in its queue",
         Script()
             .Job(IPP_JSTATE_PENDING)
             .PrinterCompleted(0)
             .ReasonsWhileJobWaits({"none"})
             .PrinterSaysWhileJobWaits("media-empty-error"),
         "6",
         {empty}},
        {"an IPP printer printing the job, its queue and itself saying the same",
         Script()
             .Job(IPP_JSTATE_PROCESSING)
             .PrinterCompleted(0)
             .ReasonsWhileJobWaits({"door-open-error"})
             .PrinterSaysWhileJobWaits("door-open-error"),
         "6",
         {door}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir out;
        PlayedScheduler scheduler(c.script);
        ASSERT_FALSE(scheduler.server().empty());
        const Printed printed = PrintCard(scheduler, out, c.jobSeconds);
        // An empty hopper or an open door has no code of its own here: the reason is told, and the
        // card still ends by its time.
        EXPECT_EQ(printed.code, qdxsim::kJobNotDoneInTime) << "the job waited until its time";
        const std::string card =
            std::string(kPlayedQueue) + ": card " + printed.folder.filename().string() + ", job 41";
        // Only these lines are compared. The rows of 6 s wait long enough for the job's own words
        // to be told as well, and those lines are no concern of this test.
        std::vector<std::string> cannotPrint;
        std::istringstream lines(printed.told);
        std::string last;
        // The last line is kept in the loop's step, before the next read: the getline that finds
        // the end clears its string, so the line could not be taken from there afterwards.
        for (std::string line; std::getline(lines, line); last = line) {
            if (line.find("cannot print") != std::string::npos)
                cannotPrint.push_back(line);
        }
        std::vector<std::string> expected;
        for (const std::string& told : c.told)
            expected.push_back(card + ": " + told);
        // Comparing the whole lists checks number and order too. In the row with the door and the
        // cover, door-open-error is still there when cover-open joins it, and a second door line
        // would fail; a hopper that was filled in between must give its line twice.
        EXPECT_EQ(cannotPrint, expected) << printed.told;
        // The wait's end has to be the final line. A search backwards from position 0 can match
        // only at the start, so this asks whether the line begins with these words.
        EXPECT_EQ(last.rfind(card + " not done in time (121): ", 0), 0u) << printed.told;
    }
}

// A scheduler that goes silent once it has the card: the card fails when the job's time is up,
// asking again meanwhile; the cancel is asked for its few seconds more, and the operator learns
// that the job may still print. A printer whose own record shows the card completed makes it a
// success: the card is out, so it is never said to "may still print"; the job, whose cancel was
// not confirmed, may print it once more, and the line says how to remove it.
TEST(PrinterAnswer, AJobWhoseCancelIsNeverConfirmedMayStillPrintUnlessThePrinterPrintedIt) {
    const struct {
        const char* what;
        // The second script's silence has a length of 1 << 30, about a thousand million, which no
        // run comes near: once silent, that scheduler stays so, through the cancel as well.
        Script script;
        int32_t code;
        // The full text up to the line break, checked exactly below.
        std::string end; // the card's end, after "<queue>: card <id>, job 41 "
        bool mayStillPrint;
    } cases[] = {
        {"a job the printer never had", Script().Job(IPP_JSTATE_PENDING).SilentAfterDocument(),
         qdxsim::kSpoolerUnreachable, "no answer (110): the connection closed without an answer",
         true},
        {"a job the printer completed, by its own record",
         Script().Job(IPP_JSTATE_PROCESSING).SilentAfter(2, 1 << 30).PrinterCompleted(1),
         qdxsim::kOk,
         "completed: the printer completed the card (its own record); the scheduler's job, whose "
         "cancel it did not confirm within 10 s (the connection closed without an answer), may "
         "print the card once more: cancel Played_Queue-41 removes it",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir out;
        PlayedScheduler scheduler(c.script);
        ASSERT_FALSE(scheduler.server().empty());
        // Two seconds for the job, which the bounds below start from; change one and the others
        // have to follow.
        const Printed printed = PrintCard(scheduler, out, "2");
        EXPECT_EQ(printed.code, c.code);
        // 2 s for the job and 10 s for the cancel, less half a second of tolerance, make 11.5 s. A
        // card that gave up after its first unanswered cancel would come back long before that.
        EXPECT_GE(printed.seconds, 2 + 10 - 0.5) << "the cancel is asked for its whole time";
        // 17 s in all: the same 12 s, 3 s for the question to the printer and 2 s of slack.
        EXPECT_LE(printed.seconds, 2 + 10 + 2 + 3) << "and no longer (the printer asked 3 s)";
        EXPECT_GE(scheduler.Count(IPP_OP_GET_JOB_ATTRIBUTES), 3) << "asked again while silent";
        // Ten requests in 10 s means about one a second; a single request that waited the whole
        // time would not do.
        EXPECT_GE(scheduler.Count(IPP_OP_CANCEL_JOB), 10) << "the cancel asked again";
        const std::string card =
            std::string(kPlayedQueue) + ": card " + printed.folder.filename().string();
        const std::string said = printed.told;
        EXPECT_NE(said.find(card + ", job 41: the scheduler does not answer ("), std::string::npos)
            << said;
        // The start and the end of this line are looked for separately, because the reason between
        // them, in brackets, is not what is tested here.
        EXPECT_NE(said.find("); asked again until the job's time is up\n"), std::string::npos)
            << said;
        // Twelve characters are enough to find the line: "no answer (1" or "completed: t". The
        // full comparison follows, so a wrong ending shows the line that was really written
        // instead of just "not found".
        const size_t ended = said.find(card + ", job 41 " + c.end.substr(0, 12));
        ASSERT_NE(ended, std::string::npos) << said;
        EXPECT_EQ(said.substr(ended, said.find('\n', ended) - ended), card + ", job 41 " + c.end)
            << "a job the printer never had was never said to have come out";
        const size_t mayPrint = said.find(card + ": job 41 on queue Played_Queue may still print: "
                                                 "the scheduler did not confirm its cancel within "
                                                 "10 s (");
        EXPECT_EQ(mayPrint != std::string::npos, c.mayStillPrint) << said;
        if (c.mayStillPrint) {
            EXPECT_LT(ended, mayPrint) << "the card's end first, then what may still come of it";
        }
        // Wider than the search above: these words must not occur anywhere in the text of the card
        // that the printer completed, however the line around them is put.
        EXPECT_EQ(said.find("may still print") != std::string::npos, c.mayStillPrint) << said;
        // The leading line break demands that the note starts a line of its own, so a mention
        // inside the operator's sentence does not count.
        EXPECT_EQ(said.find("\nmay-still-print\t41\tPlayed_Queue\n") != std::string::npos,
                  c.mayStillPrint)
            << "the program reading the messages file learns it too: " << said;
        // The first case has the same code as the document never answered for in the outcome
        // table, but that one leaves no record. Here the scheduler took the document before it
        // went silent, so the record exists and says "no answer".
        EXPECT_EQ(ValueOf(ReadKeyValues(printed.folder / "spool.txt"), "state"),
                  c.code == qdxsim::kOk ? "completed" : "no answer");
    }
}

// The operator's stop (a second Ctrl-C, a second close) ends the wait within a second: the job is
// cancelled and the card fails with its own code. A card that waits longer than 5 s tells the
// scheduler's words meanwhile, the job's and then the printer's, each once.
TEST(PrinterAnswer, TheOperatorsStopEndsTheWaitAndCancelsTheJob) {
    const struct {
        const char* what;
        // The two values lie on either side of the 5 s after which a waiting card tells the
        // scheduler's words: 500 ms must leave them untold, 6000 ms must show them.
        int stopAfterMs;       // after the job was created
        bool toldWhileWaiting; // the job's words and the printer's, each on a line of its own
    } cases[] = {
        {"soon", 500, false},
        {"after a wait that tells the scheduler's words", 6000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir out;
        // A pending job does not end by itself, and the 60 s it is given below are far longer than
        // either stop, so the stop file alone can end the wait.
        PlayedScheduler scheduler(Script().Job(IPP_JSTATE_PENDING));
        ASSERT_FALSE(scheduler.server().empty());
        const fs::path stopFile = out.path() / "stop";
        // Written by the thread and read by the test only after the join, which is what makes this
        // safe without a lock.
        Clock::time_point stopped;
        // The stop has to come from another thread, because PrintCard does not return until the
        // wait is over.
        std::thread operatorStops([&] { // counted from the job's creation, however slow the run
            // Bounds the loop below. If no job is ever created, the thread still ends and the join
            // cannot hang.
            const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(30);
            while (scheduler.Count(IPP_OP_CREATE_JOB) == 0 && Clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::this_thread::sleep_for(std::chrono::milliseconds(c.stopAfterMs));
            // Taken before the file is made, so the time measured includes the whole reaction to
            // it.
            stopped = Clock::now();
            // The unnamed stream is closed at the end of this statement, so the file is complete
            // on disk before the thread ends.
            std::ofstream(stopFile.string()).put('\n');
        });
        const Printed printed = PrintCard(scheduler, out, "60", stopFile);
        // Comes before the checks on purpose: they read the time the thread wrote. A fatal ASSERT
        // must not be put between the thread's start and this line either, because leaving with an
        // unjoined thread ends the whole program.
        operatorStops.join();
        EXPECT_EQ(printed.code, qdxsim::kStoppedWaiting);
        EXPECT_LE(std::chrono::duration<double>(Clock::now() - stopped).count(), 2.0)
            << "the wait ends within a second or two of the stop";
        // One is enough because this scheduler answers its cancel. The repeated asking belongs to
        // a scheduler that stays silent.
        EXPECT_EQ(scheduler.Count(IPP_OP_CANCEL_JOB), 1) << scheduler.Seen();
        const std::string card =
            std::string(kPlayedQueue) + ": card " + printed.folder.filename().string();
        // Two lines of their own, first the job's words and then the printer's. After 500 ms there
        // are none.
        const std::string whileWaiting =
            c.toldWhileWaiting ? card + ", job 41: Ribbon out now?]0;title? DEL? C1?\n" + card +
                                     ", job 41: printer: Cover open\n"
                               : "";
        // The ending repeats the words even when they were already told during the wait, so the
        // last line can be understood alone. The comparison is exact, which also shows that each
        // was told just once meanwhile.
        EXPECT_EQ(printed.told,
                  whileWaiting + card +
                      ", job 41 stopped waiting (124): Ribbon out now?]0;title? "
                      "DEL? C1?; the operator stopped waiting; printer: Cover open\n");
        EXPECT_EQ(ValueOf(ReadKeyValues(printed.folder / "spool.txt"), "state"), "stopped waiting");
        EXPECT_EQ(scheduler.LiveSubscriptions(), 0) << "given back, although the operator stopped";
    }
}

// A scheduler that refuses the asker is told as a refusal, with its words and status and a code of
// its own, never as a scheduler that did not answer.
TEST(PrinterAnswer, ARefusalAtTheOpenCheckIsToldAsARefusal) {
    const struct {
        const char* what;
        Script script;
        // What follows the code in the line. An IPP refusal brings the scheduler's own sentence
        // and the status name; a refusal over HTTP has no such sentence, so the HTTP status stands
        // in its place.
        std::string words;
    } cases[] = {
        {"client-error-forbidden", Script().Refuses(IPP_STATUS_ERROR_FORBIDDEN),
         std::string(kPlayedRefusal) + " (client-error-forbidden)"},
        {"client-error-not-authorized", Script().Refuses(IPP_STATUS_ERROR_NOT_AUTHORIZED),
         std::string(kPlayedRefusal) + " (client-error-not-authorized)"},
        {"HTTP 403", Script().ForbidsOverHttp(), "HTTP 403 Forbidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir out;
        PlayedScheduler scheduler(c.script);
        ASSERT_FALSE(scheduler.server().empty());
        // Set up by hand and not through PrintCard, since no card is made: the readiness question
        // alone meets the refusal, and it needs neither an output folder nor a time for the job.
        const fs::path told = out.path() / "told.txt";
        ScopedEnv spool("QDX_SIM_SPOOL", "1");
        ScopedEnv server("CUPS_SERVER", scheduler.server().c_str());
        ScopedEnv messages("QDX_SIM_MESSAGES", told.c_str());
        int32_t err = -1;
        EXPECT_EQ(QDXGDIIsPrinterReady(kPlayedQueue, &err), 0);
        // The same code for all three, whether the refusal comes as an IPP status or as an HTTP
        // one. What tells them apart is the text.
        EXPECT_EQ(err, qdxsim::kSchedulerRefuses);
        // The file is compared as it stands, without WithoutReadings: a refused check has to leave
        // this one line and no reading beside it.
        EXPECT_EQ(ReadTextFile(told),
                  std::string(kPlayedQueue) +
                      ": the scheduler refuses the virtual printer (126): " + c.words + "\n");
    }
}

// A spooled virtual printer (QDX_SIM_SPOOL=1) on a private CUPS scheduler: the card's PDF job, the
// open check against the queue, the stripe, and bad input.
#include "CQDXPrinter.h"
#include "SimTestSupport.h"
#include "base/Errors.h"
#include "printer/Printers.h"
#include "qdx_api.h"
#include "spooler/ReadinessRecord.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

// The expected operator lines in TheOpenCheckAsksTheScheduler spell this name out, so they change
// with it.
const char* const kQueue = "Card_Queue";

// One page as the poppler tools report it: the size in points, 72 to the inch, and the text found
// on that page alone.
struct PdfPage {
    double width = 0;
    double height = 0;
    std::string text;
};

// Runs pdfinfo for the page sizes and pdftotext once for each page. A file that pdfinfo cannot
// read gives no matching lines and so an empty vector, which the caller sees as a wrong page
// count.
std::vector<PdfPage> ReadPdf(const fs::path& pdf) {
    std::vector<PdfPage> pages;
    // The page range makes pdfinfo print a size line for each page instead of one for the
    // document; pages after the 99th would not be listed.
    const std::string info = CommandOutput("pdfinfo -f 1 -l 99 '" + pdf.string() + "'");
    // A line such as "Page    1 size: 242.6 x 153 pts" gives page 1, width 242.6 and height 153.
    // Text after "pts" does not matter, as the pattern is searched for and not matched against the
    // whole line.
    const std::regex size(R"(Page +(\d+) size: +([0-9.]+) x ([0-9.]+) pts)");
    for (std::sregex_iterator it(info.begin(), info.end(), size), end; it != end; ++it) {
        PdfPage page;
        page.width = std::stod((*it)[2]);
        page.height = std::stod((*it)[3]);
        const std::string n = (*it)[1];
        // First and last page are the same, so the text of one side cannot be mistaken for the
        // other's. The final dash sends it to standard output.
        page.text = CommandOutput("pdftotext -f " + n + " -l " + n + " '" + pdf.string() + "' -");
        pages.push_back(page);
    }
    return pages;
}

// A page of the PDF as pixels, the way the barcode is checked on a printed side.
std::optional<Image> RenderPage(const fs::path& pdf, int page, const fs::path& folder) {
    const fs::path stem = folder / ("page" + std::to_string(page));
    const std::string n = std::to_string(page);
    // With -singlefile the output is exactly the stem plus ".png", without a page number added. At
    // 300 dpi a page of 242.6 by 153 points becomes about 1011 by 638 pixels, since 242.6 / 72 *
    // 300 is 1011. The command's output is not looked at: a failed run shows when the picture is
    // loaded.
    CommandOutput("pdftoppm -r 300 -png -singlefile -f " + n + " -l " + n + " '" + pdf.string() +
                  "' '" + stem.string() + "'");
    return LoadPng(stem.string() + ".png");
}

// Gives each test a temporary folder, a private scheduler with two queues and the settings that
// turn spooling on. Tests change a setting for a while by putting another ScopedEnv of the same
// name in an inner scope or in their own body.
class Spooled : public ::testing::Test {
protected:
    void SetUp() override {
        qdxsim::Printers::Instance().Reset();
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // its scheduler.
        ASSERT_TRUE(scheduler.started());
        fs::create_directories(pictures);
        WriteBmp(pictures / "Pelko.bmp", 40, 30, {200, 30, 30});
    }

    // The sample card through the binding, as the program prints it; its folder.
    fs::path PrintSample(const std::string& printer, bool back, std::u16string& msg) {
        // Each byte becomes one UTF-16 unit, which is right for ASCII names only; the same holds
        // for the picture folder below.
        const std::u16string name(printer.begin(), printer.end());
        const std::string folder = pictures.string();
        const std::u16string pictureFolder(folder.begin(), folder.end());
        TQDXPrinter prn;
        if (back)
            prn.PrintBothSides(name, u"Front Side Text", pictureFolder, u"Back Side Text", msg);
        else
            prn.PrintFrontSideOnly(name, u"Front Side Text", pictureFolder, msg);
        const auto folders = CardFolders(cards / printer);
        // The path is empty unless the printer has exactly one card folder. A second card for the
        // same printer in one test therefore returns an empty path, and that test has to list the
        // folders itself.
        return folders.size() == 1 ? folders[0] : fs::path();
    }

    // Members are constructed in this order, and it matters: the paths are derived from the
    // temporary folder, and the output setting and the scheduler from those paths. Destruction
    // runs the other way, so the folder goes last.
    TempDir out;
    fs::path pictures = out.path() / "pictures";
    fs::path cards = out.path() / "cards";
    ScopedEnv output{"QDX_SIM_OUTPUT", cards.c_str()};
    PrivateScheduler scheduler{out.path() / "cups", {kQueue, "Other_Queue"}};
    ScopedEnv spool{"QDX_SIM_SPOOL", "1"};
};

int32_t OpenCode(const char* printer) {
    uint32_t handle = 0;
    int32_t type = 0;
    // Starting at -1 means a call that never sets the code cannot be taken for success, which is
    // 0.
    int32_t err = -1;
    QDXGetHandle(&handle, printer, &type, &err);
    return err;
}

// The three calls that open a printer by name agree.
void ExpectOpenFails(const std::string& printer, int32_t code) {
    SCOPED_TRACE(printer);
    EXPECT_EQ(OpenCode(printer.c_str()), code);
    uint32_t hDC = 0;
    int32_t err = -1;
    EXPECT_EQ(QDXGDIInitGraphics(printer.c_str(), &hDC, &err), 0);
    EXPECT_EQ(err, code);
    EXPECT_EQ(QDXGDIIsPrinterReady(printer.c_str(), &err), 0);
    EXPECT_EQ(err, code);
}

} // namespace

// Prints a two-sided card to one queue and a one-sided card to the other, then follows each from
// its folder through the job number in spool.txt to the document and attributes the scheduler
// holds for that job.
TEST_F(Spooled, EachCardIsOnePdfJobWithAPagePerSide) {
    const fs::path told = out.path() / "told.txt";
    ScopedEnv messages("QDX_SIM_MESSAGES", told.c_str());
    const struct {
        const char* queue;
        bool back;
        const char* sides;
        // One text for each expected page, so the length of this list is also the expected page
        // count.
        std::vector<const char*> texts;
    } cases[] = {
        {kQueue, true, "two-sided-long-edge", {"Front Side Text", "Back Side Text"}},
        {"Other_Queue", false, "one-sided", {"Front Side Text"}},
    };
    std::string cardFolders;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue);
        std::u16string msg;
        const fs::path folder = PrintSample(c.queue, c.back, msg);
        EXPECT_EQ(msg, u"");
        ASSERT_FALSE(folder.empty());
        // Collects the one line each completed card should leave for the operator, in printing
        // order, for the comparison after the loop.
        cardFolders += "card-folder\t" + folder.string() + "\n";
        EXPECT_TRUE(fs::exists(folder / "front.png")) << "the card's files are still written";
        EXPECT_EQ(fs::exists(folder / "back.png"), c.back);

        const auto record = ReadKeyValues(folder / "spool.txt");
        // Fatal on purpose: the lines below read the job number from the record, and at() would
        // throw without it.
        ASSERT_EQ(record.count("job"), 1u);
        EXPECT_EQ(record.at("queue"), c.queue);
        EXPECT_EQ(record.count("state") ? record.at("state") : "", "completed")
            << "the card is reported once the queue has printed it";
        const int job = std::stoi(record.at("job"));

        const std::vector<PdfPage> pages = ReadPdf(scheduler.Document(job));
        ASSERT_EQ(pages.size(), c.texts.size());
        for (size_t i = 0; i < pages.size(); ++i) {
            // 242.6 by 153.0 points are 3.37 by 2.125 inches. The tolerance accepts widths from
            // 242.55 to 242.65.
            EXPECT_NEAR(pages[i].width, 242.6, 0.05);
            EXPECT_NEAR(pages[i].height, 153.0, 0.05);
            EXPECT_NE(pages[i].text.find(c.texts[i]), std::string::npos) << pages[i].text;
        }
        // Finding the front text does not show that the back text stayed off the page. This does,
        // and for the one-sided card it covers the whole document.
        EXPECT_EQ(pages[0].text.find("Back Side Text"), std::string::npos);
        const std::optional<Image> front = RenderPage(scheduler.Document(job), 1, out.path());
        ASSERT_TRUE(front);
        EXPECT_EQ(DecodeBarcodes(*front), std::vector<std::string>{"123456789"});

        const auto attributes = scheduler.JobAttributes(job);
        EXPECT_EQ(attributes.count("sides") ? attributes.at("sides") : "", c.sides);
        // An absent copies attribute counts as one copy, the IPP default.
        EXPECT_EQ(attributes.count("copies") ? attributes.at("copies") : "1", "1");
        const std::string name = attributes.count("job-name") ? attributes.at("job-name") : "";
        EXPECT_NE(name.find("sim_delivery_tests"), std::string::npos) << name;
        EXPECT_NE(name.find(folder.filename().string()), std::string::npos) << name;
    }
    EXPECT_EQ(scheduler.JobCount(), 2u);
    std::vector<std::string> records;
    // The readiness records are taken out of the text and collected for the loop below, so what
    // remains can be compared whole.
    EXPECT_EQ(WithoutReadings(ReadTextFile(told), &records), cardFolders)
        << "a card the printer completed leaves nothing to tell but where it went";
    // Each open check tells the program what it read: here the scheduler's record, as the queues'
    // device is no IPP printer.
    ASSERT_FALSE(records.empty());
    for (const std::string& record : records) {
        const std::optional<spooler::Readiness> reading = spooler::ReadingOf(record);
        ASSERT_TRUE(reading) << record;
        EXPECT_TRUE(reading->printer == kQueue || reading->printer == "Other_Queue") << record;
        EXPECT_EQ(reading->state, spooler::PrinterState::Idle) << record;
        EXPECT_TRUE(reading->acceptingJobs) << record;
        EXPECT_EQ(reading->source, spooler::Source::Spooler) << record;
        EXPECT_TRUE(reading->recordTime) << record;
    }
}

// Prints the same card twice to the same printer folder, once spooled and once not, and compares
// the PNG files byte for byte.
TEST_F(Spooled, TheSidesPixelsAreThoseOfAnUnspooledCard) {
    std::u16string msg;
    PrintSample(kQueue, true, msg);
    {
        ScopedEnv off("QDX_SIM_SPOOL", nullptr);
        PrintSample(kQueue, true, msg);
    }
    const auto folders = CardFolders(cards / kQueue);
    ASSERT_EQ(folders.size(), 2u);
    // Holds when exactly one of the two folders has a record, whichever is listed first, so the
    // test does not depend on the order of the folders.
    EXPECT_EQ(fs::exists(folders[0] / "spool.txt"), !fs::exists(folders[1] / "spool.txt"));
    for (const char* side : {"front.png", "back.png"}) {
        const std::string a = ReadTextFile(folders[0] / side);
        // Without this, two empty reads would compare equal and pass.
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == ReadTextFile(folders[1] / side)) << side;
    }
}

TEST_F(Spooled, WithoutTheSettingNothingReachesTheScheduler) {
    ScopedEnv off("QDX_SIM_SPOOL", nullptr);
    std::u16string msg;
    const fs::path folder = PrintSample(kQueue, true, msg);
    EXPECT_EQ(msg, u"");
    EXPECT_FALSE(fs::exists(folder / "spool.txt"));
    // With spooling on, this name fails as not listed. Here it opens, since the queue's existence
    // is not checked.
    EXPECT_EQ(OpenCode("No_Such_Queue"), 0);
    EXPECT_EQ(scheduler.JobCount(), 0u);
}

// Takes the queues through one state after another: idle, not listed, stopped, rejecting and no
// scheduler at all. Each change stays in force for the steps after it, so their order matters.
TEST_F(Spooled, TheOpenCheckAsksTheScheduler) {
    const fs::path told = out.path() / "told.txt";
    ScopedEnv messages("QDX_SIM_MESSAGES", told.c_str());
    EXPECT_EQ(OpenCode(kQueue), 0);
    ExpectOpenFails("No_Such_Queue", qdxsim::kQueueNotListed);
    // The administrator's reason goes with the code, harmless to the terminal that shows it.
    ASSERT_TRUE(scheduler.Run("cupsdisable", "Other_Queue", "Jam\x1b]0;owned-title\a\x1b[31mRED"));
    ExpectOpenFails("Other_Queue", qdxsim::kQueueStopped);
    ASSERT_TRUE(scheduler.Run("cupsreject", kQueue, "Ribbon order pending"));
    ExpectOpenFails(kQueue, qdxsim::kQueueRejectsJobs);
    const fs::path dead = out.path() / "no-scheduler.sock";
    {
        // Nothing listens on this path, so for the length of this block connecting fails. The
        // private scheduler itself keeps running.
        ScopedEnv server("CUPS_SERVER", dead.c_str());
        // Asked again for the answer time, as a scheduler restarting would be back by then.
        ScopedEnv answerTime("QDX_SIM_JOB_SECONDS", "2");
        ExpectOpenFails("Other_Queue", qdxsim::kSpoolerUnreachable);
    }
    const std::string lines = ReadTextFile(told);
    // Each line is searched for by itself, because the file also holds readings and each failing
    // name is opened three times. In the reason given to cupsdisable, BEL and ESC stand side by
    // side and become two question marks.
    for (const std::string& line : std::vector<std::string>{
             "No_Such_Queue: the scheduler does not list the queue (111): The printer or class "
             "does "
             "not exist.",
             "Other_Queue: the queue is stopped (112): Jam?]0;owned-title??[31mRED",
             "Card_Queue: the queue rejects jobs (113): Ribbon order pending",
             "Other_Queue: waiting for the scheduler to answer again (cannot connect to the "
             "scheduler at " +
                 dead.string() + ": No such file or directory)",
             "Other_Queue: the scheduler did not answer (110): cannot connect to the scheduler "
             "at " +
                 dead.string() + ": No such file or directory"})
        EXPECT_NE(lines.find(line + "\n"), std::string::npos) << line << " in\n" << lines;
    {
        // This same name failed as not listed above. Named in QDX_SIM_OFFLINE it fails as offline
        // instead, so that setting takes precedence over the scheduler's answer.
        ScopedEnv offline("QDX_SIM_OFFLINE", "No_Such_Queue");
        ExpectOpenFails("No_Such_Queue", qdxsim::kPrinterOffline);
    }
}

TEST_F(Spooled, ANameCupsCannotHoldFailsTheOpenCheck) {
    // The last name is one byte over the limit: 128 bytes are refused as a name, while the 127
    // bytes tried after the loop get as far as the scheduler.
    for (const std::string& name : std::vector<std::string>{
             "Card Queue", "Card/Queue", "Card#2", "Card?", "Card'Queue", "Card\"Queue",
             "Card\\Queue", "Card@host", "Card\tQueue", std::string(128, 'Q')}) {
        ExpectOpenFails(name, qdxsim::kNotAQueueName);
        // The same name opens without spooling, so the rule on names belongs to the spooler and
        // not to the virtual printer as such.
        ScopedEnv off("QDX_SIM_SPOOL", nullptr);
        EXPECT_EQ(OpenCode(name.c_str()), 0) << name;
    }
    // 127 bytes is still a name; the scheduler does not list it.
    ExpectOpenFails(std::string(127, 'Q'), qdxsim::kQueueNotListed);
}

// The queue is switched between rejecting and accepting around one open drawing, to hit the two
// places where a refusal can surface: the print and the close.
TEST_F(Spooled, AJobTheSchedulerRefusesFailsThePrintOrTheCardsExit) {
    int32_t err = -1;
    uint32_t hDC = 0;
    ASSERT_EQ(QDXGDIInitGraphics(kQueue, &hDC, &err), 1);
    ASSERT_EQ(QDXGDIDrawText(10, 10, "Refused", "Arial", 12, 0, 0, &err), 1);
    ASSERT_TRUE(scheduler.Run("cupsreject", kQueue));
    EXPECT_EQ(QDXGDIPrintGraphics(hDC, &err), 0);
    EXPECT_EQ(err, qdxsim::kQueueRejectsJobs);
    ASSERT_TRUE(scheduler.Run("cupsaccept", kQueue));
    // The refused print leaves the drawing usable, so the same handle prints once the queue
    // accepts again.
    EXPECT_EQ(QDXGDIPrintGraphics(hDC, &err), 1);
    // Refused between the print and the card's exit: the close says so, the card is still written.
    ASSERT_TRUE(scheduler.Run("cupsreject", kQueue));
    EXPECT_EQ(QDXGDICloseGraphics(hDC, &err), 0);
    EXPECT_EQ(err, qdxsim::kQueueRejectsJobs);
    const auto folders = CardFolders(cards / kQueue);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(fs::exists(folders[0] / "front.png"));
    EXPECT_FALSE(fs::exists(folders[0] / "spool.txt"));
    // Still no job, although the second print returned 1: a successful print does not yet submit
    // one, the close does.
    EXPECT_EQ(scheduler.JobCount(), 0u);
}

TEST_F(Spooled, AJobHeldInAStoppedQueueFailsAndIsCancelled) {
    const fs::path told = out.path() / "told.txt";
    ScopedEnv messages("QDX_SIM_MESSAGES", told.c_str());
    int32_t err = -1;
    uint32_t hDC = 0;
    ASSERT_EQ(QDXGDIInitGraphics(kQueue, &hDC, &err), 1);
    ASSERT_EQ(QDXGDIDrawText(10, 10, "Held", "Arial", 12, 0, 0, &err), 1);
    // This has to come after the printer is opened, as the open check would refuse a stopped queue
    // with kQueueStopped.
    ASSERT_TRUE(scheduler.Run("cupsdisable", kQueue)); // it still takes jobs, to print them later
    ASSERT_EQ(QDXGDIPrintGraphics(hDC, &err), 1) << err;
    EXPECT_EQ(QDXGDICloseGraphics(hDC, &err), 0);
    EXPECT_EQ(err, qdxsim::kJobStopped);

    const auto folders = CardFolders(cards / kQueue);
    ASSERT_EQ(folders.size(), 1u);
    const auto record = ReadKeyValues(folders[0] / "spool.txt");
    ASSERT_EQ(record.count("job"), 1u);
    EXPECT_EQ(record.at("state"), "stopped");
    EXPECT_EQ(record.count("printer-message"), 1u);
    // The two sides differ by design: the card's record keeps the reason, "stopped", while the
    // scheduler shows what was then done to the job, "canceled".
    const auto job = scheduler.JobAttributes(std::stoi(record.at("job")));
    EXPECT_EQ(job.count("job-state") ? job.at("job-state") : "", "canceled")
        << "a job that would print once the queue starts again is cancelled";
    const std::string lines = ReadTextFile(told);
    EXPECT_NE(lines.find(std::string(kQueue) + ": card " + folders[0].filename().string() +
                         ", job " + record.at("job") + " stopped (120)"),
              std::string::npos)
        << lines;
    ASSERT_TRUE(scheduler.Run("cupsenable", kQueue));
}

// The card's folder is the bench's record of what it printed: a card without one fails before it
// reaches the printer, and the operator learns why.
TEST_F(Spooled, ACardThatCannotBeWrittenIsNotSent) {
    const fs::path told = out.path() / "told.txt";
    ScopedEnv messages("QDX_SIM_MESSAGES", told.c_str());
    // /proc lets no one create a folder, not even root, so the failure does not depend on the
    // account that runs the test. This replaces the fixture's output folder until the test ends.
    ScopedEnv unwritable("QDX_SIM_OUTPUT", "/proc/no-such-folder");
    std::u16string msg;
    PrintSample(kQueue, false, msg);
    // The sample reports the step that failed: drawing and printing go through, and the code 106
    // comes from the close, where the card is written.
    EXPECT_EQ(msg, u"Printing CloseGraphics Error: 106");
    EXPECT_EQ(scheduler.JobCount(), 0u) << "a card the bench reports as failed never prints";
    EXPECT_EQ(WithoutReadings(ReadTextFile(told)),
              std::string(kQueue) +
                  ": the card could not be written, and was not sent to the printer (106): cannot "
                  "make the output folder /proc/no-such-folder: No such file or directory\n");
}

// Writing and reading the stripe both fail with code 116, but the operator gets one line for each
// opened handle, not one for each failed call.
TEST_F(Spooled, TheStripeHasNoWayToTheEncoder) {
    const fs::path told = out.path() / "told.txt";
    ScopedEnv messages("QDX_SIM_MESSAGES", told.c_str());
    uint32_t handle = 0;
    int32_t type = 0;
    int32_t err = -1;
    ASSERT_EQ(QDXGetHandle(&handle, kQueue, &type, &err), 1);
    EXPECT_EQ(QDXPRNWriteMag(handle, type, 7, "ABC", "123", "456", &err), 0);
    EXPECT_EQ(err, qdxsim::kNoEncoderOnSpooledPrinter);
    char b[3][64] = {};
    int32_t len[3] = {64, 64, 64};
    EXPECT_EQ(QDXPRNReadMag(handle, type, 7, b[0], &len[0], b[1], &len[1], b[2], &len[2], &err), 0);
    EXPECT_EQ(err, qdxsim::kNoEncoderOnSpooledPrinter);
    QDXCloseHandle(handle, &err);
    const std::string line = std::string(kQueue) +
                             ": a spooled printer's magnetic stripe cannot be reached through the "
                             "spooler (116)\n";
    EXPECT_EQ(WithoutReadings(ReadTextFile(told)), line)
        << "the operator learns why once for the handle";
    // A handle opened afterwards is told again: it is another request.
    ASSERT_EQ(QDXGetHandle(&handle, kQueue, &type, &err), 1);
    EXPECT_EQ(QDXPRNWriteMag(handle, type, 7, "ABC", "123", "456", &err), 0);
    EXPECT_EQ(err, qdxsim::kNoEncoderOnSpooledPrinter);
    QDXCloseHandle(handle, &err);
    // Two handles, two lines: the first handle's two failures gave one, and the write on the
    // second handle adds the other.
    EXPECT_EQ(WithoutReadings(ReadTextFile(told)), line + line);

    // The card printed after the failed stripe job records no tracks.
    std::u16string msg;
    const fs::path folder = PrintSample(kQueue, false, msg);
    EXPECT_EQ(msg, u"");
    // The tracks "ABC", "123" and "456" of the refused writes must not turn up on a card printed
    // later from the same process.
    EXPECT_EQ(ReadTextFile(folder / "stripe.txt"), "track1=\ntrack2=\ntrack3=\n");
    EXPECT_TRUE(fs::exists(folder / "spool.txt"));
}

TEST_F(Spooled, APictureThePdfCannotHoldFailsTheDraw) {
    // Two rows are enough, as the width alone puts it over the limit, and the file stays small.
    WriteBmp(pictures / "wide.bmp", 40000, 2, {10, 20, 30}); // wider than an embedded image may be
    const std::string wide = (pictures / "wide.bmp").string();
    int32_t err = -1;
    uint32_t hDC = 0;
    ASSERT_EQ(QDXGDIInitGraphics(kQueue, &hDC, &err), 1);
    EXPECT_EQ(QDXGDIDrawImageRect(wide.c_str(), 0, 0, 400, 20, &err), 0);
    EXPECT_EQ(err, qdxsim::kPictureUnreadable);
    {
        // Same picture and same open drawing: with spooling off the draw succeeds. The setting
        // therefore counts at the moment of the draw, and the limit comes from the PDF.
        ScopedEnv off("QDX_SIM_SPOOL", nullptr);
        EXPECT_EQ(QDXGDIDrawImageRect(wide.c_str(), 0, 0, 400, 20, &err), 1) << err;
    }
    QDXGDICloseGraphics(hDC, &err);
}

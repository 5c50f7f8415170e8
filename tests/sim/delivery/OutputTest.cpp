// Where the virtual printer's cards go, and when.
#include "SimTestSupport.h"
#include "base/Errors.h"
#include "delivery/CardFolderLock.h"
#include "delivery/CardOutput.h"
#include "draw/CairoHandles.h"
#include "printer/Printers.h"
#include "qdx_api.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qdxsim;
using namespace simtest;
namespace fs = std::filesystem;

namespace {

// Every file and folder under root, relative to it.
std::vector<std::string> Tree(const fs::path& root) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.push_back(fs::relative(entry.path(), root).string());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// libpng reads the file to its end without an error: nothing is missing.
bool IsWholePng(const fs::path& file) {
    Surface surface(cairo_image_surface_create_from_png(file.c_str()));
    return cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS;
}

int32_t PrintOneSide(const char* printer) {
    uint32_t hDC = 0;
    int32_t err = -1;
    QDXGDIInitGraphics(printer, &hDC, &err);
    QDXGDIDrawLine(0, 0, 100, 100, 0, 3.0f, &err);
    QDXGDIPrintGraphics(hDC, &err);
    QDXGDICloseGraphics(hDC, &err);
    return err;
}

// Ends the process normally, with the card still in the printer.
void LeaveACardAndExit(const char* printer) {
    uint32_t handle = 0;
    int32_t type = 0, err = -1;
    QDXGetHandle(&handle, printer, &type, &err);
    QDXPRNWriteMag(handle, type, 2, nullptr, "4242", nullptr, &err);
    std::exit(err);
}

class Output : public ::testing::Test {
protected:
    void SetUp() override { Printers::Instance().Reset(); }

    TempDir root;
    fs::path out = root.path() / "cards";
    ScopedEnv output{"QDX_SIM_OUTPUT", out.c_str()};
};

} // namespace

TEST(SafePathComponent, OneHarmlessFolderName) {
    const struct {
        std::string name;
        std::string folder;
    } cases[] = {
        {"Card Printer 1", "Card Printer 1"},
        {"../x", ".._x"},
        {"a/b", "a_b"},
        {"a\\b", "a_b"},
        {"..", "_.."},
        {".", "_."},
        {"tab\there\n", "tab_here_"},
        {"del\x7F", "del_"},
        {"Caf\xE9", "Caf\xC3\xA9"}, // the libraries' Latin-1 becomes UTF-8
        {std::string(255, '\xE9'), std::string(254, 'x')},
    };
    for (const auto& c : cases) {
        const std::string safe = SafePathComponent(c.name);
        if (c.name.size() == 255) { // 510 bytes of UTF-8, cut to whole characters
            EXPECT_EQ(safe.size(), 254u);
            EXPECT_EQ(safe.substr(0, 2), "\xC3\xA9");
        } else {
            EXPECT_EQ(safe, c.folder);
        }
    }
}

TEST_F(Output, PrinterNamesNeverLeadOutsideTheOutputFolder) {
    for (const char* name : {"../x", "a/b", "..", "/etc"})
        EXPECT_EQ(PrintOneSide(name), kOk) << name;
    EXPECT_EQ(Tree(root.path()).front(), "cards");
    for (const std::string& entry : Tree(root.path()))
        EXPECT_EQ(entry.rfind("cards", 0), 0u) << entry;
    for (const char* folder : {".._x", "a_b", "_..", "_etc"})
        EXPECT_EQ(CardFolders(out / folder).size(), 1u) << folder;
}

TEST_F(Output, ALinkedPrinterFolderIsRefused) {
    TempDir elsewhere;
    fs::create_directories(out);
    fs::create_directory_symlink(elsewhere.path(), out / "Linked");
    EXPECT_EQ(PrintOneSide("Linked"), kOutputFailed);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

// The status line carries the code alone: the operator is told why the card has no folder.
TEST_F(Output, ACardThatCannotBeWrittenSaysWhy) {
    TempDir elsewhere;
    fs::create_directories(out);
    fs::create_directory_symlink(elsewhere.path(), out / "Linked");
    const fs::path aFile = root.path() / "hostname";
    std::ofstream(aFile) << "bench\n";
    const struct {
        const char* printer;
        fs::path output;
        std::string why;
    } cases[] = {
        {"Card", "/proc/no-such-folder/cards",
         "cannot make the output folder /proc/no-such-folder/cards: No such file or directory\n"},
        {"Card", aFile, "the output folder " + aFile.string() + " is not a folder\n"},
        {"Linked", out, (out / "Linked").string() + " is not a folder"},
    };
    const fs::path told = root.path() / "told.txt";
    ScopedEnv messages("QDX_SIM_MESSAGES", told.c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        fs::remove(told);
        ScopedEnv output("QDX_SIM_OUTPUT", c.output.c_str());
        testing::internal::CaptureStderr();
        EXPECT_EQ(PrintOneSide(c.printer), kOutputFailed);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string line =
            std::string(c.printer) + ": the card could not be written (106): " + c.why;
        EXPECT_EQ(err.rfind("qdx-virtual-printer: " + line, 0), 0u) << err;
        EXPECT_EQ(ReadTextFile(told).rfind(line, 0), 0u) << ReadTextFile(told);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// A messages file that could block (a FIFO nobody reads) or is no file at all is refused in one
// line; the card is printed and written all the same, and nothing waits on it.
TEST_F(Output, AMessagesFileThatIsNoRegularFileNeverHoldsUpTheCard) {
    const fs::path fifo = root.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = root.path() / "folder";
    fs::create_directory(folder);
    for (const fs::path& file : {fifo, folder, fs::path("/dev/null")}) {
        SCOPED_TRACE(file.string());
        const std::string printer = "Told " + file.filename().string();
        ScopedEnv messages("QDX_SIM_MESSAGES", file.c_str());
        testing::internal::CaptureStderr();
        alarm(20); // a wait on the FIFO would end the test here rather than hang it
        EXPECT_EQ(PrintOneSide(printer.c_str()), 0);
        alarm(0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "qdx-virtual-printer: QDX_SIM_MESSAGES " + file.string() +
                           " is not a regular file; messages go to standard error only\n");
        const auto cards = CardFolders(out / printer);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_TRUE(IsWholePng(cards[0] / "front.png"));
    }
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(Output, AWriteThatFailsHalfWayLeavesNoCardAndNoPartialFile) {
    // A file size limit stops the front's write part of the way through, as a full disk does, and
    // holds for root too.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit unlimited{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    rlimit small = unlimited;
    small.rlim_cur = 1000; // bytes; a printed side's PNG is larger
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int32_t err = PrintOneSide("Full Disk");
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(err, kOutputFailed);
    EXPECT_EQ(Tree(out), std::vector<std::string>{"Full Disk"}); // its printer folder, empty

    EXPECT_EQ(PrintOneSide("Full Disk"), kOk); // and with room again, the next card is whole
    ASSERT_EQ(CardFolders(out / "Full Disk").size(), 1u);
    EXPECT_TRUE(LoadPng(CardFolders(out / "Full Disk")[0] / "front.png"));
}

namespace {

bool IsHiddenPartial(const std::string& name) {
    return name.size() > 9 && name.front() == '.' &&
           name.compare(name.size() - 8, 8, ".partial") == 0;
}

} // namespace

TEST_F(Output, AProcessThatDiesInTheMiddleOfAWriteLeavesNoCard) {
    ASSERT_EQ(PrintOneSide("Crash"), kOk); // a whole card first, and nothing hidden beside it
    for (const std::string& entry : Tree(out / "Crash"))
        EXPECT_TRUE(entry.front() != '.' && entry.find("/.") == std::string::npos) << entry;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writing past the file size limit ends the process part of the way through the front.
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &small);
        std::signal(SIGXFSZ, SIG_DFL);
        PrintOneSide("Crash");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "it did not die writing";

    const auto cards = CardFolders(out / "Crash");
    ASSERT_EQ(cards.size(), 1u) << "the dead process's card looks like a card";
    EXPECT_TRUE(IsWholePng(cards[0] / "front.png"));
    // Whatever it left is hidden under a name no reader takes for a card.
    for (const auto& entry : fs::directory_iterator(out / "Crash")) {
        const std::string name = entry.path().filename().string();
        if (entry.path() != cards[0]) {
            EXPECT_TRUE(IsHiddenPartial(name)) << name;
            // So is every file in it, the one cut short too.
            for (const auto& file : fs::directory_iterator(entry.path()))
                EXPECT_TRUE(IsHiddenPartial(file.path().filename().string())) << file.path();
        }
    }

    // The next card written removes what the dead writer left, never a living writer's folder or
    // a card. A living writer holds the lock on its folder's lock file, as this process does here;
    // a writer that has only just made its folder has not made or marked the file yet.
    const fs::path living = out / "Crash" / ".20260101T000000Z-1-1-0123456789ab.partial";
    fs::create_directory(living);
    std::ofstream(living / kWriterLockFile) << "host=elsewhere\npid=1\n";
    const int held = open((living / kWriterLockFile).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const fs::path starting = out / "Crash" / ".20260101T000000Z-1-2-0123456789ab.partial";
    fs::create_directory(starting);
    const fs::path unmarked = out / "Crash" / ".20260101T000000Z-1-3-0123456789ab.partial";
    fs::create_directory(unmarked);
    std::ofstream(unmarked / kWriterLockFile).flush();
    ASSERT_EQ(PrintOneSide("Crash"), kOk);
    close(held);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(out / "Crash"))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    const auto now = CardFolders(out / "Crash");
    ASSERT_EQ(now.size(), 2u);
    std::vector<std::string> expected = {living.filename().string(), starting.filename().string(),
                                         unmarked.filename().string(), now[0].filename().string(),
                                         now[1].filename().string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(fs::exists(living / kWriterLockFile)) << "the living writer's folder is whole";

    // A writer that died between making its folder and marking its lock file left it unmarked or
    // empty: once it has not changed for long, the next card clears it; a living writer's stays.
    const int stillHeld = open((living / kWriterLockFile).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(flock(stillHeld, LOCK_EX), 0);
    for (const fs::path& folder : {living, starting, unmarked})
        fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_EQ(PrintOneSide("Crash"), kOk);
    close(stillHeld);
    EXPECT_TRUE(fs::exists(living / kWriterLockFile)) << "a living writer's folder, however old";
    EXPECT_FALSE(fs::exists(starting)) << "an old empty folder whose writer died";
    EXPECT_FALSE(fs::exists(unmarked)) << "an old folder whose lock file was never marked";
}

TEST_F(Output, TheCardStaysBetweenTheStripeAndThePrintJob) {
    uint32_t handle = 0;
    int32_t type = 0, err = -1;
    ASSERT_EQ(QDXGetHandle(&handle, "Kept", &type, &err), 1);
    ASSERT_EQ(QDXPRNWriteMag(handle, type, 5, "ABC", "", "123", &err), 1);
    ASSERT_EQ(QDXCloseHandle(handle, &err), 1);
    EXPECT_FALSE(fs::exists(out / "Kept"));

    uint32_t hDC = 0;
    ASSERT_EQ(QDXGDIInitGraphics("Kept", &hDC, &err), 1);
    ASSERT_EQ(QDXGDIPrintGraphics(hDC, &err), 1);
    ASSERT_EQ(QDXGDIPrintGraphics(hDC, &err), 1);
    EXPECT_EQ(QDXGDIPrintGraphics(hDC, &err), 0) << "a card has two sides";
    EXPECT_EQ(err, kNoSideLeft);
    ASSERT_EQ(QDXGDICloseGraphics(hDC, &err), 1);

    const auto cards = CardFolders(out / "Kept");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(Tree(cards[0]), (std::vector<std::string>{"back.png", "front.png", "stripe.txt"}));
    EXPECT_EQ(ReadTextFile(cards[0] / "stripe.txt"), "track1=ABC\ntrack2=\ntrack3=123\n");
}

TEST_F(Output, EjectWritesTheCardOut) {
    uint32_t handle = 0;
    int32_t type = 0, err = -1;
    ASSERT_EQ(QDXGetHandle(&handle, "Ejecting", &type, &err), 1);
    EXPECT_EQ(QDXPRNEjectCard(handle, type, &err), 0);
    EXPECT_EQ(err, kNoCard);
    ASSERT_EQ(QDXPRNWriteMag(handle, type, 1, "HELLO", nullptr, nullptr, &err), 1);
    ASSERT_EQ(QDXPRNEjectCard(handle, type, &err), 1);
    QDXCloseHandle(handle, &err);
    const auto cards = CardFolders(out / "Ejecting");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(Tree(cards[0]), std::vector<std::string>{"stripe.txt"});
    EXPECT_EQ(ReadTextFile(cards[0] / "stripe.txt"), "track1=HELLO\ntrack2=\ntrack3=\n");
}

TEST_F(Output, ThePrintJobsEndTakesOutWhateverCardIsIn) {
    uint32_t hDC = 0;
    int32_t err = -1;
    ASSERT_EQ(QDXGDIInitGraphics("Unprinted", &hDC, &err), 1);
    ASSERT_EQ(QDXGDICloseGraphics(hDC, &err), 1);
    EXPECT_FALSE(fs::exists(out / "Unprinted")) << "no card was fed for a job that printed nothing";

    uint32_t handle = 0;
    int32_t type = 0;
    ASSERT_EQ(QDXGetHandle(&handle, "Unprinted", &type, &err), 1);
    ASSERT_EQ(QDXPRNWriteMag(handle, type, 1, "ONLY", nullptr, nullptr, &err), 1);
    QDXCloseHandle(handle, &err);
    ASSERT_EQ(QDXGDIInitGraphics("Unprinted", &hDC, &err), 1);
    ASSERT_EQ(QDXGDICloseGraphics(hDC, &err), 1);
    const auto cards = CardFolders(out / "Unprinted");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(Tree(cards[0]), std::vector<std::string>{"stripe.txt"});
}

TEST_F(Output, ACardStillInAPrinterIsWrittenWhenTheLibraryUnloads) {
    EXPECT_EXIT(LeaveACardAndExit("Unloading"), ::testing::ExitedWithCode(0), "");
    const auto cards = CardFolders(out / "Unloading");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(ReadTextFile(cards[0] / "stripe.txt"), "track1=\ntrack2=4242\ntrack3=\n");
}

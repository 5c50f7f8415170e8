// The QDX_SIM_* settings.
#include "control/Settings.h"
#include "SimTestSupport.h"
#include "base/Errors.h"
#include "printer/Printers.h"
#include "qdx_api.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <pwd.h>
#include <unistd.h>

using namespace qdxsim;
using simtest::ScopedEnv;
using simtest::TempDir;

namespace {

// Parses settings from a map instead of the process environment, so variables set on the machine
// cannot change a result. The home folder is the exception: without HOME, ParseSettings falls back
// to the running user's account. Tests that expect no problems, or exactly one, therefore need
// that account to have a home folder.
Settings Parse(const std::map<std::string, std::string>& env, std::vector<std::string>& problems) {
    return ParseSettings(
        [&](const char* name) -> const char* {
            auto it = env.find(name);
            // As with getenv, null means unset while an empty string means set to nothing. The
            // pointer reaches into the map, which outlives the parse.
            return it == env.end() ? nullptr : it->second.c_str();
        },
        problems);
}

} // namespace

TEST(ParseSettings, ValidValues) {
    std::vector<std::string> problems;
    const Settings s = Parse({{"QDX_SIM_OUTPUT", "/data/cards"},
                              {"QDX_SIM_OFFLINE", "A;; B ;C D"},
                              {"QDX_SIM_FAIL", "QDXGetHandle=-3; QDXGDIDrawLine=7@2"},
                              {"QDX_SIM_STRIPE", "2=corrupt;3=blank"},
                              {"QDX_SIM_DELAY_MS", "25"},
                              {"QDX_SIM_SPOOL", "1"},
                              {"CUPS_SERVER", "/run/private/sock"},
                              {"QDX_SIM_JOB_SECONDS", "45"},
                              {"QDX_SIM_MESSAGES", "/run/bench/messages"},
                              {"QDX_SIM_STOP_WAITING", "/run/bench/stop:/tmp/own/stop"}},
                             problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(s.outputDir, "/data/cards");
    // Entries are split at semicolons, empty ones are dropped and spaces around each are trimmed:
    // "A;; B ;C D" gives A, B and "C D", whose inner space stays.
    EXPECT_EQ(s.offline, (std::vector<std::string>{"A", "B", "C D"}));
    ASSERT_EQ(s.faults.size(), 2u);
    EXPECT_EQ(s.faults[0].function, "QDXGetHandle");
    EXPECT_EQ(s.faults[0].code, -3);
    // 0 stands for an entry without "@", which applies to every call of the function; "@2" below
    // gives 2, for the second call alone.
    EXPECT_EQ(s.faults[0].callNumber, 0);
    EXPECT_EQ(s.faults[1].function, "QDXGDIDrawLine");
    EXPECT_EQ(s.faults[1].code, 7);
    EXPECT_EQ(s.faults[1].callNumber, 2);
    // The setting counts from 1 and the array from 0: "2=corrupt" lands in stripe[1], "3=blank" in
    // stripe[2], and stripe[0], not mentioned, keeps None.
    EXPECT_EQ(s.stripe[0], StripeFault::None);
    EXPECT_EQ(s.stripe[1], StripeFault::Corrupt);
    EXPECT_EQ(s.stripe[2], StripeFault::Blank);
    EXPECT_EQ(s.delayMs, 25);
    EXPECT_TRUE(s.spool);
    EXPECT_EQ(s.cupsServer, "/run/private/sock");
    EXPECT_EQ(s.jobSeconds, 45);
    EXPECT_EQ(s.messagesFile, "/run/bench/messages");
    // This list of paths is split at colons, not at the semicolons the other lists use.
    EXPECT_EQ(s.stopWaitingFiles,
              (std::vector<std::filesystem::path>{"/run/bench/stop", "/tmp/own/stop"}));
    EXPECT_TRUE(Parse({}, problems).stopWaitingFiles.empty());
    EXPECT_EQ(Parse({}, problems).jobSeconds, 120);
    EXPECT_TRUE(Parse({}, problems).messagesFile.empty());
    // Both ends of the accepted range; 0 and 3601 are among the refused values further down.
    for (const int seconds : {1, 3600})
        EXPECT_EQ(Parse({{"QDX_SIM_JOB_SECONDS", std::to_string(seconds)}}, problems).jobSeconds,
                  seconds);
    EXPECT_FALSE(Parse({{"QDX_SIM_SPOOL", "0"}}, problems).spool);
    EXPECT_FALSE(Parse({}, problems).spool);
    for (const int ms : {0, 60000}) // the whole documented range; one more is refused below
        EXPECT_EQ(Parse({{"QDX_SIM_DELAY_MS", std::to_string(ms)}}, problems).delayMs, ms);
    EXPECT_TRUE(problems.empty());
}

TEST(ParseSettings, TheDefaultOutputFolder) {
    std::vector<std::string> problems;
    EXPECT_EQ(Parse({{"HOME", "/home/op"}}, problems).outputDir,
              "/home/op/.local/state/qdx-virtual-printer");
    // XDG_STATE_HOME wins over HOME and takes the place of the whole "$HOME/.local/state" part.
    EXPECT_EQ(Parse({{"HOME", "/home/op"}, {"XDG_STATE_HOME", "/var/st"}}, problems).outputDir,
              "/var/st/qdx-virtual-printer");
    // An empty QDX_SIM_OUTPUT counts as unset and not as a folder with an empty name.
    EXPECT_EQ(Parse({{"HOME", "/home/op"}, {"QDX_SIM_OUTPUT", ""}}, problems).outputDir,
              "/home/op/.local/state/qdx-virtual-printer");
    EXPECT_TRUE(problems.empty());
}

TEST(ParseSettings, WithoutHomeTheUserDatabaseNamesTheHome) {
    // Builds the lookup that stands in for the user database, with nullopt for a user it does not
    // know. The inner lambda holds its own copy of the home, because it is called after account
    // has returned.
    const auto account = [](std::optional<std::string> home) { return [home] { return home; }; };
    const std::string fromDatabase = "/home/db/.local/state/qdx-virtual-printer";
    // The home folder is needed only when neither QDX_SIM_OUTPUT nor XDG_STATE_HOME settles the
    // matter: the last two rows have no home at all and still give no problem. An empty HOME is
    // treated like a missing one, and a home from the database must be an absolute path, so
    // "relative/home" is refused.
    const struct {
        std::map<std::string, std::string> env;
        std::optional<std::string> databaseHome;
        std::string outputDir; // "" for a refusal
    } cases[] = {
        {{}, "/home/db", fromDatabase},
        {{{"HOME", ""}}, "/home/db", fromDatabase},
        {{{"HOME", "/home/op"}}, std::nullopt, "/home/op/.local/state/qdx-virtual-printer"},
        {{}, std::nullopt, ""},
        {{{"HOME", ""}}, "", ""},
        {{}, "relative/home", ""},
        {{{"XDG_STATE_HOME", "/var/st"}}, std::nullopt, "/var/st/qdx-virtual-printer"},
        {{{"QDX_SIM_OUTPUT", "/data/cards"}}, std::nullopt, "/data/cards"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outputDir.empty() ? "refused" : c.outputDir);
        std::vector<std::string> problems;
        // Called directly, since the Parse helper has no way to pass the account lookup.
        const Settings s = ParseSettings(
            [&](const char* name) -> const char* {
                auto it = c.env.find(name);
                return it == c.env.end() ? nullptr : it->second.c_str();
            },
            problems, account(c.databaseHome));
        EXPECT_EQ(s.outputDir, c.outputDir);
        if (c.outputDir.empty()) {
            ASSERT_EQ(problems.size(), 1u);
            // The single problem has to name both HOME and QDX_SIM_OUTPUT, so the user learns what
            // is missing and which setting avoids the need for it.
            EXPECT_NE(problems[0].find("HOME"), std::string::npos) << problems[0];
            EXPECT_NE(problems[0].find("QDX_SIM_OUTPUT"), std::string::npos) << problems[0];
        } else {
            EXPECT_EQ(problems, std::vector<std::string>{});
        }
    }
}

TEST(ParseSettings, MalformedValuesAreReportedAndIgnored) {
    // One bad value per row. Among the less obvious ones, "3@0" fails because calls are counted
    // from 1, 99999999999 does not fit a 32-bit code, 60001 and 3601 are one past their upper
    // limits, and " 1" shows that QDX_SIM_SPOOL is not trimmed as the entries of QDX_SIM_OFFLINE
    // are.
    const struct {
        const char* variable;
        const char* value;
    } cases[] = {
        {"QDX_SIM_FAIL", "QDXNoSuchCall=3"},
        {"QDX_SIM_FAIL", "QDXGetHandle"},
        {"QDX_SIM_FAIL", "QDXGetHandle=x"},
        {"QDX_SIM_FAIL", "QDXGetHandle=3@0"},
        {"QDX_SIM_FAIL", "QDXGetHandle=3@z"},
        {"QDX_SIM_FAIL", "QDXGetHandle=99999999999"},
        {"QDX_SIM_FAIL", "QDXGetHandle="},
        {"QDX_SIM_STRIPE", "4=blank"},
        {"QDX_SIM_STRIPE", "1=melted"},
        {"QDX_SIM_STRIPE", "corrupt"},
        {"QDX_SIM_DELAY_MS", "-1"},
        {"QDX_SIM_DELAY_MS", "soon"},
        {"QDX_SIM_DELAY_MS", "60001"},
        {"QDX_SIM_SPOOL", "yes"},
        {"QDX_SIM_SPOOL", " 1"},
        {"QDX_SIM_SPOOL", "2"},
        {"QDX_SIM_JOB_SECONDS", "0"},
        {"QDX_SIM_JOB_SECONDS", "3601"},
        {"QDX_SIM_JOB_SECONDS", "2m"},
        {"QDX_SIM_MESSAGES", "messages.txt"},
        {"QDX_SIM_STOP_WAITING", "stop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        std::vector<std::string> problems;
        const Settings s = Parse({{c.variable, c.value}}, problems);
        // Exactly one problem: the bad value is reported once, and nothing else in the settings
        // adds another.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(c.variable), std::string::npos) << problems[0];
        // Every row checks all these defaults, not just the one for its own variable, so a bad
        // value that spilled into another setting would show too.
        EXPECT_TRUE(s.faults.empty());
        EXPECT_EQ(s.stripe[0], StripeFault::None);
        EXPECT_EQ(s.delayMs, 0);
        EXPECT_FALSE(s.spool);
        EXPECT_EQ(s.jobSeconds, 120);
        EXPECT_TRUE(s.messagesFile.empty());
        EXPECT_TRUE(s.stopWaitingFiles.empty());
    }
    // A bad entry does not take the good ones with it.
    std::vector<std::string> problems;
    const Settings s = Parse({{"QDX_SIM_FAIL", "bad;QDXCloseHandle=4"}}, problems);
    EXPECT_EQ(problems.size(), 1u);
    ASSERT_EQ(s.faults.size(), 1u);
    EXPECT_EQ(s.faults[0].function, "QDXCloseHandle");
    // Nor a relative stop file the program's own beside it.
    problems.clear();
    EXPECT_EQ(Parse({{"QDX_SIM_STOP_WAITING", "stop:/tmp/own/stop"}}, problems).stopWaitingFiles,
              (std::vector<std::filesystem::path>{"/tmp/own/stop"}));
    EXPECT_EQ(problems.size(), 1u);
}

TEST(Settings, FaultsMakeTheNamedCallFail) {
    // Here the settings go through the real environment and the QDX calls themselves. The first
    // entry has no call number and fails each time; the second fails only the second
    // QDXGDIClearGraphics.
    ScopedEnv fail("QDX_SIM_FAIL", "QDXGDIIsPrinterReady=-7;QDXGDIClearGraphics=12@2");
    int32_t err = 0;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(QDXGDIIsPrinterReady("P", &err), 0);
        EXPECT_EQ(err, -7);
    }
    uint32_t hDC = 0;
    ASSERT_EQ(QDXGDIInitGraphics("Faulty", &hDC, &err), 1);
    std::vector<int32_t> codes;
    for (int i = 0; i < 3; ++i) {
        // Another setting changing between the calls does not restart the count.
        ScopedEnv unrelated("QDX_SIM_OFFLINE", i == 1 ? "Elsewhere" : nullptr);
        QDXGDIClearGraphics(&err);
        codes.push_back(err);
    }
    // The calls are counted 1, 2, 3 and only the second gets 12. If the changes to QDX_SIM_OFFLINE
    // restarted the count, it would never reach 2 and all three codes would be 0.
    EXPECT_EQ(codes, (std::vector<int32_t>{0, 12, 0}));
    {
        // A new fault list counts from its own start.
        ScopedEnv again("QDX_SIM_FAIL", "QDXGDIClearGraphics=13@2");
        codes.clear();
        for (int i = 0; i < 2; ++i) {
            QDXGDIClearGraphics(&err);
            codes.push_back(err);
        }
        // Three calls were already counted under the old list, yet "@2" strikes on the second call
        // made here.
        EXPECT_EQ(codes, (std::vector<int32_t>{0, 13}));
    }
    QDXGDICloseGraphics(hDC, &err);
    {
        // A failing close still releases: the handle is gone all the same.
        ScopedEnv closing("QDX_SIM_FAIL", "QDXCloseHandle=5");
        uint32_t handle = 0;
        int32_t type = 0;
        ASSERT_EQ(QDXGetHandle(&handle, "Faulty", &type, &err), 1);
        EXPECT_EQ(QDXCloseHandle(handle, &err), 0);
        EXPECT_EQ(err, 5);
        // The handle is already released, but the fault has no call number and so decides this
        // close as well: the code is 5 again, not kClosedHandle.
        EXPECT_EQ(QDXCloseHandle(handle, &err), 0);
        EXPECT_EQ(err, 5);
        // QDXPRNEjectCard has no fault set, so its answer shows the handle's true state: the
        // failed close did release it.
        EXPECT_EQ(QDXPRNEjectCard(handle, type, &err), 0);
        EXPECT_EQ(err, kClosedHandle);
    }
    // Starting at 9 shows that the failing call overwrites all three. It has no error argument, so
    // a fault can be seen only in the return value and the zeros.
    int32_t major = 9, minor = 9, eng = 9;
    {
        ScopedEnv versions("QDX_SIM_FAIL", "QDXPRNGetSDKVer=1");
        EXPECT_EQ(QDXPRNGetSDKVer(&major, &minor, &eng), 0);
        EXPECT_EQ(major + minor + eng, 0);
    }
}

TEST(Settings, MalformedSettingsAreReportedOnce) {
    ScopedEnv fail("QDX_SIM_FAIL", "QDXBogus=1");
    testing::internal::CaptureStderr();
    int32_t err = 0;
    // Two calls under the same bad setting: both meet it, but the message may appear only once.
    QDXGDIIsPrinterReady("P", &err);
    QDXGDIIsPrinterReady("P", &err);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string message = "QDX_SIM_FAIL entry 'QDXBogus=1' ignored";
    const size_t first = said.find(message);
    ASSERT_NE(first, std::string::npos) << said;
    // The search starts just after the first match, so it finds a repeat anywhere in the rest of
    // the output.
    EXPECT_EQ(said.find(message, first + 1), std::string::npos) << said;
    EXPECT_EQ(err, 0) << "the call itself runs as usual";
}

TEST(Settings, DelayIsWaitedOnEachCall) {
    ScopedEnv delay("QDX_SIM_DELAY_MS", "40");
    int32_t err = 0;
    const auto start = std::chrono::steady_clock::now();
    QDXGDIIsPrinterReady("P", &err);
    QDXGDIIsPrinterReady("P", &err);
    const auto waited = std::chrono::steady_clock::now() - start;
    // Two calls at 40 ms each make at least 80 ms. There is no upper bound, because a busy machine
    // may take any amount longer.
    EXPECT_GE(waited, std::chrono::milliseconds(80));
}

namespace {

// Runs as another user id (the effective one; the real one stays root) until the end of the scope.
class EffectiveUser {
public:
    explicit EffectiveUser(uid_t uid) : _taken(seteuid(uid) == 0) {}
    // seteuid leaves the real user id alone, and a process may always return to its real id, so
    // the way back to root stays open. If the switch failed there is nothing to undo.
    ~EffectiveUser() {
        if (_taken)
            seteuid(0);
    }
    // A copy's destructor would switch back to root while the original scope still counts on the
    // other user.
    EffectiveUser(const EffectiveUser&) = delete;
    EffectiveUser& operator=(const EffectiveUser&) = delete;
    bool taken() const { return _taken; }

private:
    bool _taken;
};

// Counts up from 54321 until the user database has no entry, so the id is unknown even on a
// machine where 54321 is taken.
uid_t UserIdWithoutAccount() {
    uid_t uid = 54321;
    while (getpwuid(uid))
        ++uid;
    return uid;
}

} // namespace

TEST(Settings, WithoutHomeTheEffectiveUsersAccountDecides) {
    // Only root may switch to any user id it likes; for others the test is skipped, not failed.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run as other user ids";
    qdxsim::Printers::Instance().Reset();
    // With all three variables unset, the account of the effective user is the only source left
    // for the output folder.
    ScopedEnv home("HOME", nullptr);
    ScopedEnv state("XDG_STATE_HOME", nullptr);
    ScopedEnv output("QDX_SIM_OUTPUT", nullptr);
    const passwd* nobody = getpwnam("nobody");
    ASSERT_TRUE(nobody) << "the user database has no account nobody";
    // getpwnam returns a pointer to static storage that later user database lookups may overwrite,
    // so the id and the home are copied out at once.
    const uid_t nobodyId = nobody->pw_uid;
    const std::string nobodyHome = nobody->pw_dir;
    {
        // The block matters: the switch to the unknown user below works only from root, so this
        // one has to be undone first.
        EffectiveUser as(nobodyId);
        ASSERT_TRUE(as.taken());
        std::vector<std::string> problems;
        EXPECT_EQ(ParseSettings(std::getenv, problems).outputDir,
                  std::filesystem::path(nobodyHome) / ".local/state/qdx-virtual-printer");
    }

    // A user id the database does not know: the card is not written anywhere, and the reason is
    // given. The working folder is one anybody may write to, where a relative path would land.
    TempDir work;
    std::filesystem::permissions(work.path(), std::filesystem::perms::all);
    // The working folder belongs to the whole process. It is remembered here and put back before
    // the checks at the end, so later tests do not run in a folder that has been removed.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    testing::internal::CaptureStderr();
    int32_t err = -1;
    {
        EffectiveUser as(UserIdWithoutAccount());
        // Not an ASSERT: that would leave the test at once, with the working folder still changed
        // and standard error still captured.
        EXPECT_TRUE(as.taken());
        uint32_t hDC = 0;
        EXPECT_EQ(QDXGDIInitGraphics("Homeless", &hDC, &err), 1);
        // Printing still succeeds; the missing output folder comes to light only at
        // QDXGDICloseGraphics, which returns 0 and sets the error.
        EXPECT_EQ(QDXGDIPrintGraphics(hDC, &err), 1);
        EXPECT_EQ(QDXGDICloseGraphics(hDC, &err), 0);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    std::filesystem::current_path(before);
    EXPECT_EQ(err, kOutputFailed);
    EXPECT_NE(said.find("QDX_SIM_OUTPUT"), std::string::npos) << said;
    // A relative output path would have left something in this folder, so its being empty shows
    // that no fallback to the working folder took place.
    EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

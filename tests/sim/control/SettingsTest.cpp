// The QDX_SIM_* settings.
#include "control/Settings.h"
#include "SimTestSupport.h"
#include "base/Errors.h"
#include "qdx_api.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>

using namespace qdxsim;
using simtest::ScopedEnv;
using simtest::TempDir;

namespace {

Settings Parse(const std::map<std::string, std::string>& env, std::vector<std::string>& problems) {
    return ParseSettings(
        [&](const char* name) -> const char* {
            auto it = env.find(name);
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
                              {"CUPS_SERVER", "/run/private/sock"}},
                             problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(s.outputDir, "/data/cards");
    EXPECT_EQ(s.offline, (std::vector<std::string>{"A", "B", "C D"}));
    ASSERT_EQ(s.faults.size(), 2u);
    EXPECT_EQ(s.faults[0].function, "QDXGetHandle");
    EXPECT_EQ(s.faults[0].code, -3);
    EXPECT_EQ(s.faults[0].callNumber, 0);
    EXPECT_EQ(s.faults[1].function, "QDXGDIDrawLine");
    EXPECT_EQ(s.faults[1].code, 7);
    EXPECT_EQ(s.faults[1].callNumber, 2);
    EXPECT_EQ(s.stripe[0], StripeFault::None);
    EXPECT_EQ(s.stripe[1], StripeFault::Corrupt);
    EXPECT_EQ(s.stripe[2], StripeFault::Blank);
    EXPECT_EQ(s.delayMs, 25);
    EXPECT_TRUE(s.spool);
    EXPECT_EQ(s.cupsServer, "/run/private/sock");
    EXPECT_FALSE(Parse({{"QDX_SIM_SPOOL", "0"}}, problems).spool);
    EXPECT_FALSE(Parse({}, problems).spool);
    EXPECT_TRUE(problems.empty());
}

TEST(ParseSettings, TheDefaultOutputFolder) {
    std::vector<std::string> problems;
    EXPECT_EQ(Parse({{"HOME", "/home/op"}}, problems).outputDir,
              "/home/op/.local/state/qdx-virtual-printer");
    EXPECT_EQ(Parse({{"HOME", "/home/op"}, {"XDG_STATE_HOME", "/var/st"}}, problems).outputDir,
              "/var/st/qdx-virtual-printer");
    EXPECT_EQ(Parse({{"HOME", "/home/op"}, {"QDX_SIM_OUTPUT", ""}}, problems).outputDir,
              "/home/op/.local/state/qdx-virtual-printer");
    EXPECT_TRUE(problems.empty());
}

TEST(ParseSettings, MalformedValuesAreReportedAndIgnored) {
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        std::vector<std::string> problems;
        const Settings s = Parse({{c.variable, c.value}}, problems);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(c.variable), std::string::npos) << problems[0];
        EXPECT_TRUE(s.faults.empty());
        EXPECT_EQ(s.stripe[0], StripeFault::None);
        EXPECT_EQ(s.delayMs, 0);
        EXPECT_FALSE(s.spool);
    }
    // A bad entry does not take the good ones with it.
    std::vector<std::string> problems;
    const Settings s = Parse({{"QDX_SIM_FAIL", "bad;QDXCloseHandle=4"}}, problems);
    EXPECT_EQ(problems.size(), 1u);
    ASSERT_EQ(s.faults.size(), 1u);
    EXPECT_EQ(s.faults[0].function, "QDXCloseHandle");
}

TEST(Settings, FaultsMakeTheNamedCallFail) {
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
        QDXGDIClearGraphics(&err);
        codes.push_back(err);
    }
    EXPECT_EQ(codes, (std::vector<int32_t>{0, 12, 0}));
    QDXGDICloseGraphics(hDC, &err);
    {
        // A failing close still releases: the handle is gone all the same.
        ScopedEnv closing("QDX_SIM_FAIL", "QDXCloseHandle=5");
        uint32_t handle = 0;
        int32_t type = 0;
        ASSERT_EQ(QDXGetHandle(&handle, "Faulty", &type, &err), 1);
        EXPECT_EQ(QDXCloseHandle(handle, &err), 0);
        EXPECT_EQ(err, 5);
        EXPECT_EQ(QDXCloseHandle(handle, &err), 0);
        EXPECT_EQ(err, 5);
        EXPECT_EQ(QDXPRNEjectCard(handle, type, &err), 0);
        EXPECT_EQ(err, kClosedHandle);
    }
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
    QDXGDIIsPrinterReady("P", &err);
    QDXGDIIsPrinterReady("P", &err);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string message = "QDX_SIM_FAIL entry 'QDXBogus=1' ignored";
    const size_t first = said.find(message);
    ASSERT_NE(first, std::string::npos) << said;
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
    EXPECT_GE(waited, std::chrono::milliseconds(80));
}

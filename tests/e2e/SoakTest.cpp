// Many requests in one process on the virtual printer: nothing left open, no descriptor leaked,
// memory flat once warmed up.
#include "SimTestSupport.h"
#include "WindowDriver.h"
#include "printer/Printers.h"
#include "window/TMainForm.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

// One window sends the same full request thousands of times, and the process is measured after
// request 100 and again after Exit. The first hundred requests let caches and lazy set-up settle,
// so that what grows later counts as a leak. Descriptors must match exactly, while memory is
// allowed a small margin.
size_t OpenDescriptors() {
    size_t count = 0;
    // The iterator holds a descriptor of its own while it counts; both measurements include it, so
    // the comparison is unaffected.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    // The second field of statm counts pages, so with 4096-byte pages 5000 of them give 20000 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

TEST(Soak, ManyRequestsLeaveNothingBehind) {
    // The baselines are taken at request 100, so the count has to be at least that.
    const int requests = std::atoi(qgetenv("QDX_SOAK_REQUESTS").isEmpty()
                                       ? "10000"
                                       : qgetenv("QDX_SOAK_REQUESTS").constData());
    const char* const printer = "Soak Printer";
    TempDir out;
    ScopedEnv output("QDX_SIM_OUTPUT", out.path().c_str());
    ScopedEnv noDelay("QDX_SIM_DELAY_MS", nullptr);

    TMainForm form([=] { return QStringList{printer}; });
    ASSERT_TRUE(PrepareRequest(form, printer, Ticked::Front | Ticked::Back | Ticked::Check));

    size_t descriptors = 0;
    long residentAfterWarmUp = 0;
    for (int i = 1; i <= requests; ++i) {
        ASSERT_EQ(Submit(form).toStdString(), "Printing Successfully completed") << "request " << i;
        // Runs before the measurement below, so the baseline is taken with the cards removed and
        // pending events handled.
        if (i % 100 == 0) {
            fs::remove_all(out.path() / printer); // keep the disk from filling up
            QCoreApplication::processEvents();
        }
        if (i == 100) {
            descriptors = OpenDescriptors();
            residentAfterWarmUp = ResidentKiB();
        }
    }
    ASSERT_TRUE(Exit(form));
    qdxsim::Printers& printers = qdxsim::Printers::Instance();
    EXPECT_EQ(printers.OpenHandleCount(), 0u);
    EXPECT_EQ(printers.OpenGraphicsCount(), 0u);
    EXPECT_FALSE(printers.HasCard(printer));
    EXPECT_EQ(OpenDescriptors(), descriptors);
    const long growthKiB = ResidentKiB() - residentAfterWarmUp;
    std::cout << "soak: " << requests << " requests, resident memory grew by " << growthKiB
              << " KiB after the first 100\n";
    // 2 MiB over the 9900 requests after the warm-up of a default run is about 0.2 KiB a request,
    // so even a small steady leak fails.
    EXPECT_LT(growthKiB, 2048);
}

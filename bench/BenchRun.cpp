// Runs every benchmark against its baseline in the same run and prints one table.
//
//   bench_run [--spooler]     --spooler: also start-up with the names from CUPS_SERVER's queues
//   bench_run --render N      only renders N card sides (for a profiler)
#include "CQDXPrinter.h"
#include "qdx_api.h"
#include "request/LibraryThread.h"
#include "request/RequestRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MillisecondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Medians of alternating runs, so both sides see the same machine state.
std::pair<double, double> Compare(const std::function<void()>& ours,
                                  const std::function<void()>& baseline, int runs) {
    std::vector<double> a, b;
    ours();
    baseline(); // warm caches on both sides
    for (int i = 0; i < runs; ++i) {
        a.push_back(MillisecondsOf(ours));
        b.push_back(MillisecondsOf(baseline));
    }
    return {Median(a), Median(b)};
}

std::string Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    std::string output;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        close(out[1]);
        char buffer[4096];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
    } else {
        close(out[1]);
    }
    close(out[0]);
    posix_spawn_file_actions_destroy(&actions);
    return output;
}

// Compare for two whole processes.
std::pair<double, double> CompareProcesses(const std::vector<std::string>& ours,
                                           const std::vector<std::string>& baseline, int runs) {
    return Compare([&] { Run(ours); }, [&] { Run(baseline); }, runs);
}

struct Row {
    std::string name;
    double ours;
    double baseline;
    std::string unit;
    std::string goal;
};

void PrintTable(const std::vector<Row>& rows) {
    std::printf("| benchmark | ours | baseline | ratio | goal |\n|---|---|---|---|---|\n");
    for (const Row& r : rows) {
        if (r.baseline > 0)
            std::printf("| %s | %.2f %s | %.2f %s | %.3f | %s |\n", r.name.c_str(), r.ours,
                        r.unit.c_str(), r.baseline, r.unit.c_str(), r.ours / r.baseline,
                        r.goal.c_str());
        else
            std::printf("| %s | %.0f %s | | | %s |\n", r.name.c_str(), r.ours, r.unit.c_str(),
                        r.goal.c_str());
    }
}

// The sample card's front, drawn on the open graphics context.
void DrawSampleFront(const std::string& picture) {
    int32_t err = 0;
    QDXGDIDrawText(35, 575, "Front Side Text", "Arial", 12, 15, 0xFF0000, &err);
    QDXGDIDrawLine(35, 300, 300, 300, 0xFF0000, 5.0f, &err);
    QDXGDIDrawImageRect(picture.c_str(), 30, 30, 200, 150, &err);
    QDXGDIDrawBarCode(35, 500, 0, 0, 1, 3, 30, 1, "123456789", &err);
}

// The library calls of one request with Front, Back and Check ticked, made directly.
void DirectRequest(const char* printer, const std::string& picture) {
    uint32_t handle = 0, second = 0, hDC = 0;
    int32_t type = 0, err = -1;
    QDXGetHandle(&handle, printer, &type, &err);
    QDXCloseHandle(handle, &err);
    QDXGetHandle(&second, printer, &type, &err);
    QDXPRNWriteMag(second, type, 7, "ABCDEFGH", "12345678", "87654321", &err);
    char r[3][32] = {};
    int32_t len[3] = {32, 32, 32};
    QDXPRNReadMag(second, type, 7, r[0], &len[0], r[1], &len[1], r[2], &len[2], &err);
    QDXCloseHandle(second, &err);
    QDXGDIInitGraphics(printer, &hDC, &err);
    DrawSampleFront(picture);
    QDXGDIPrintGraphics(hDC, &err);
    QDXGDIClearGraphics(&err);
    QDXGDIDrawText(30, 575, "Back Side Text", "Arial", 12, 15, 0, &err);
    QDXGDIPrintGraphics(hDC, &err);
    QDXGDICloseGraphics(hDC, &err);
}

// The sample front through the print job itself: the context opened, the side drawn and printed,
// the context closed, so the card leaves and front.png is written.
void RenderOneSide(const std::u16string& printer, const fs::path& pictureFolder) {
    TQDXPrinter wrapper;
    std::u16string msg;
    wrapper.PrintFrontSideOnly(printer, u"Front Side Text", pictureFolder.u16string(), msg);
}

void BlankPng(const fs::path& file) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1012, 638);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_surface_write_to_png(surface, file.c_str());
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

int main(int argc, char** argv) {
    const bool withSpooler = argc > 1 && std::strcmp(argv[1], "--spooler") == 0;
    const fs::path dir = fs::canonical("/proc/self/exe").parent_path();
    // Whole processes for the side benchmark, and for a profiler.
    if (argc > 2 && std::strcmp(argv[1], "--render") == 0) {
        for (int i = std::atoi(argv[2]); i > 0; --i)
            RenderOneSide(u"Profiled Printer", dir);
        return 0;
    }
    if (argc > 2 && std::strcmp(argv[1], "--blank") == 0) {
        const fs::path blank =
            fs::temp_directory_path() / ("qdx-blank-" + std::to_string(getpid()) + ".png");
        for (int i = std::atoi(argv[2]); i > 0; --i)
            BlankPng(blank);
        fs::remove(blank);
        return 0;
    }
    const std::string startup = (dir / "bench_startup").string();
    const fs::path cards = fs::temp_directory_path() / ("qdx-bench-" + std::to_string(getpid()));
    setenv("QDX_SIM_OUTPUT", cards.c_str(), 1);
    unsetenv("QDX_SIM_DELAY_MS");
    unsetenv("QDX_SIM_FAIL");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<Row> rows;

    for (const char* names : {"1", "1000"}) {
        const auto [ours, base] =
            CompareProcesses({startup, "window", names}, {startup, "baseline", names}, 21);
        rows.push_back(
            {std::string("start-up, ") + names + " printer name(s)", ours, base, "ms", "<= 1.3"});
    }
    if (withSpooler) {
        const auto [ours, base] =
            CompareProcesses({startup, "window", "spooler"}, {startup, "baseline", "spooler"}, 11);
        rows.push_back({"start-up, CUPS queues", ours, base, "ms", "<= 1.3"});
    }

    const std::string peaks = Run({startup, "window", "1", "1000"});
    long afterStartup = 0, afterSubmits = 0;
    std::sscanf(peaks.c_str(), "peak_rss_after_startup_kib %ld\npeak_rss_after_submits_kib %ld",
                &afterStartup, &afterSubmits);

    QCoreApplication application(argc, argv);
    const char* const printer = "Bench Printer";
    // The window's request runner, as Submit drives it.
    RequestRunner runner;
    const auto waitForRunner = [&runner] {
        while (runner.IsWorking())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    runner.ReadVersions();
    waitForRunner();
    RequestOptions options;
    options.printer = QString::fromLatin1(printer);
    options.ticked = Ticked::Front | Ticked::Back | Ticked::Check;
    const auto submit = [&] {
        runner.Submit(options);
        waitForRunner();
    };
    LibraryThread directThread;
    const std::string picture = (dir / "Pelko.bmp").string();
    const int batch = 10;
    const auto [submitOurs, submitBase] = Compare(
        [&] {
            for (int i = 0; i < batch; ++i)
                submit();
        },
        [&] {
            // On a library thread of its own too, so both sides run the libraries alike.
            for (int i = 0; i < batch; ++i) {
                std::promise<void> done;
                directThread.Post([&] {
                    DirectRequest(printer, picture);
                    done.set_value();
                });
                done.get_future().wait();
            }
        },
        31);
    rows.push_back({"one request (Front, Back, Check)", submitOurs / batch, submitBase / batch,
                    "ms", "<= 1.05"});

    {
        // The runner's thread (the window's) during a request on a printer that takes 20 ms over
        // every call: the longest wait between two ticks of a 1 ms timer on it (baseline: the same
        // timer idle).
        setenv("QDX_SIM_DELAY_MS", "20", 1);
        const auto longestGap = [&](bool request) {
            QElapsedTimer clock;
            clock.start();
            qint64 last = 0, longest = 0;
            QTimer timer;
            timer.setInterval(1);
            QObject::connect(&timer, &QTimer::timeout, [&] {
                longest = std::max(longest, clock.elapsed() - last);
                last = clock.elapsed();
            });
            timer.start();
            if (request) {
                submit();
            } else {
                while (clock.elapsed() < 500)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            return static_cast<double>(longest);
        };
        const double busy = longestGap(true);
        const double idle = longestGap(false);
        unsetenv("QDX_SIM_DELAY_MS");
        rows.push_back({"window thread's longest stall, request with 20 ms per call", busy, idle,
                        "ms", "<= 50 ms"});
    }

    const fs::path blank = cards / "blank.png";
    fs::create_directories(cards);
    const auto [side, cairoOnly] =
        Compare([&] { RenderOneSide(u"Bench Printer", dir); }, [&] { BlankPng(blank); }, 31);
    rows.push_back({"one side rendered and written (in this process)", side, cairoOnly, "ms",
                    "(reported; baseline: cairo's blank PNG)"});
    const std::string self = (dir / "bench_run").string();
    const auto [sides, blanks] =
        CompareProcesses({self, "--render", "100"}, {self, "--blank", "100"}, 5);
    rows.push_back(
        {"100 sides rendered and written, whole processes", sides, blanks, "ms", "<= 0.35"});
    if (withSpooler) {
        // A spooled card on one of the scheduler's queues, beside the same side written as a PNG
        // alone: the PDF rendered, the queue asked, the job submitted and followed until the
        // scheduler says the printer (a raw queue to /dev/null) completed it, on top.
        const std::u16string queue = u"Card_Printer_0001";
        const auto [spooled, pngOnly] = Compare(
            [&] {
                setenv("QDX_SIM_SPOOL", "1", 1);
                RenderOneSide(queue, dir);
                unsetenv("QDX_SIM_SPOOL");
            },
            [&] { RenderOneSide(queue, dir); }, 31);
        rows.push_back({"one side spooled, Submit to the printer's answer", spooled, pngOnly, "ms",
                        "(reported; baseline: the same side, PNG only)"});
    }
    rows.push_back({"requests per second (Front, Back, Check), as the soak runs them",
                    1000.0 / (submitOurs / batch), 1000.0 / (submitBase / batch), "/s",
                    "(reported; baseline: direct calls)"});
    rows.push_back({"peak resident memory after start-up", double(afterStartup), 0, "KiB", ""});
    rows.push_back(
        {"peak resident memory after 1,000 requests", double(afterSubmits), 0, "KiB", ""});

    PrintTable(rows);
    runner.Close();
    waitForRunner();
    std::error_code ec;
    fs::remove_all(cards, ec);
    return 0;
}

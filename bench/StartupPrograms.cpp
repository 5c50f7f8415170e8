// The two programs whose start-up is compared: the test bench's window, and the baseline, a minimal
// Qt Widgets window with an editable combo box holding the same printer names.
//
//   bench_startup window|baseline NAMES|spooler [SUBMITS]
//
// Each ends the process as soon as its window is shown and initialised. With SUBMITS, the window
// then runs that many requests and reports its peak resident memory before and after.
#include "WindowDriver.h"
#include "window/TMainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QPrinterInfo>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

QStringList Names(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Card Printer %1").arg(i, 4, 10, QLatin1Char('0'));
    return names;
}

long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void Settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const std::string kind = argv[1];
    const bool spooler = std::strcmp(argv[2], "spooler") == 0;
    const int count = spooler ? 0 : std::atoi(argv[2]);
    const int submits = argc > 3 ? std::atoi(argv[3]) : 0;
    QApplication application(argc, argv);

    if (kind == "baseline") {
        QWidget window;
        QComboBox combo(&window);
        combo.setEditable(true);
        combo.addItems(spooler ? QPrinterInfo::availablePrinterNames() : Names(count));
        window.show();
        window.activateWindow();
        Settle();
        std::fflush(stdout);
        _exit(0);
    }

    TMainForm form(spooler ? TMainForm::PrinterSource{} : [count] { return Names(count); });
    form.show();
    form.activateWindow();
    Settle();
    // Start-up ends when the versions the library thread read are on the screen.
    while (form.IsWorking())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (submits == 0)
        _exit(0);

    std::printf("peak_rss_after_startup_kib %ld\n", PeakResidentKiB());
    form.findChild<QComboBox*>("cboPrn")->setCurrentIndex(0);
    Tick(form, Ticked::Front | Ticked::Back | Ticked::Check);
    for (int i = 0; i < submits; ++i)
        Submit(form);
    std::printf("peak_rss_after_submits_kib %ld\n", PeakResidentKiB());
    std::fflush(stdout);
    _exit(0);
}

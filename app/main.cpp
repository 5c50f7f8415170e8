// The card printer test bench: one window, run by the platform's message loop; with arguments, the
// same request from the command line.
#include "CommandLine.h"
#include "HighDpi.h"
#include "MainFormApplication.h"

#include <QApplication>

namespace {
void Describe() {
    QCoreApplication::setApplicationName(QStringLiteral("qdx-test-bench"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QDX_VERSION));
}
} // namespace

int main(int argc, char* argv[]) {
    if (WantsCommandLine(argc)) {
        QCoreApplication application(argc, argv);
        Describe();
        return RunCommandLine(QCoreApplication::arguments());
    }
    EnableHighDpiScaling();
    QApplication application(argc, argv);
    Describe();
    TMainForm MainForm;
    MainForm.show();
    return application.exec();
}

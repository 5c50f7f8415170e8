// The card printer test bench: one window, run by the platform's message loop; with options of the
// program's own, the same request from the command line. Qt's options are Qt's.
#include "cli/CommandLine.h"
#include "cli/LinkedCardLibraries.h"
#include "request/ProgramInfo.h"
#include "window/HighDpi.h"
#include "window/RuntimeFolder.h"
#include "window/SessionEnd.h"
#include "window/TMainForm.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (WantsCommandLine(arguments)) {
        QCoreApplication application(argc, argv);
        DescribeProgram();
        return RunCommandLine(QCoreApplication::arguments(), LinkedCardLibraries());
    }
    EnableHighDpiScaling();
    OwnRuntimeFolderIfNone();
    QApplication application(argc, argv);
    DescribeProgram();
    // Desktops match the window to its entry (and icon) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.qdx_test_bench.test_bench"));
    TMainForm MainForm;
    SessionEndWatch sessionEnd;
    QObject::connect(&sessionEnd, &SessionEndWatch::ending, &MainForm, &TMainForm::EndSession);
    MainForm.show();
    const int code = QApplication::exec();
    return sessionEnd.Signal() != 0 ? 128 + sessionEnd.Signal() : code;
}

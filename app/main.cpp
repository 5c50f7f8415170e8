// The card printer test bench: one window, run by the platform's message loop; with arguments, the
// same request from the command line.
#include "CommandLine.h"
#include "HighDpi.h"
#include "MainFormApplication.h"
#include "ProgramInfo.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    if (WantsCommandLine(argc)) {
        QCoreApplication application(argc, argv);
        DescribeProgram();
        return RunCommandLine(QCoreApplication::arguments());
    }
    EnableHighDpiScaling();
    QApplication application(argc, argv);
    DescribeProgram();
    TMainForm MainForm;
    MainForm.show();
    return application.exec();
}

// The command line as a console program of its own. On Windows a window program has no console to
// write to, so the command line lives here; elsewhere the main program serves both.
#include "CommandLine.h"
#include "ProgramInfo.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    DescribeProgram();
    return RunCommandLine(QCoreApplication::arguments());
}

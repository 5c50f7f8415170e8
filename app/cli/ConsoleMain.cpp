// The command line as a console program of its own. On Windows a window program has no console to
// write to, so the command line lives here; elsewhere the main program serves both.
#include "cli/CommandLine.h"
#include "cli/LinkedCardLibraries.h"
#include "request/ProgramInfo.h"

#include <QCoreApplication>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char* argv[]) {
#ifdef _WIN32
    // Its lines are UTF-8: a Command Prompt shows them as such while it runs, and has its own code
    // page back when it ends.
    const UINT consoleCodePage = GetConsoleOutputCP(); // 0: no console
    if (consoleCodePage != 0)
        SetConsoleOutputCP(CP_UTF8);
#endif
    QCoreApplication application(argc, argv);
    DescribeProgram();
    const int status = RunCommandLine(QCoreApplication::arguments(), LinkedCardLibraries());
#ifdef _WIN32
    if (consoleCodePage != 0)
        SetConsoleOutputCP(consoleCodePage);
#endif
    return status;
}

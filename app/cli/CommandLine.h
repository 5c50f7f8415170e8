// The command line: the same request as the window's Submit, without a window, for scripts and
// production lines.
#ifndef COMMAND_LINE_H
#define COMMAND_LINE_H

#include "cli/WayOut.h"

#include <QStringList>

// Exit status of a command-line run.
enum CommandLineExit {
    kAllSucceeded = 0,
    kStepFailed = 1,
    kBadUsage = 2,
    kOutputLost = 3, // a line could not be written: stopped after the card in hand
    kInterrupted = 130,
    // 143 and 129 for SIGTERM and SIGHUP, and for what means the same on Windows:
    // InterruptWatch::EndingStatus.
};

// The arguments without Qt's own options (-style fusion, -platform offscreen, -session ...), which
// are Qt's to take.
QStringList WithoutQtOptions(const QStringList& arguments);

// True when the window program was started with arguments of the program's own, for the command
// line (not on Windows, where the console program qdx-test-bench-cli runs it). The first argument
// is the program itself.
bool WantsCommandLine(const QStringList& arguments);

// Runs the command line given the program's arguments (the first is the program itself), on the
// card libraries the program links. Needs a QCoreApplication. Writes to standard output and
// standard error; returns the exit status.
int RunCommandLine(const QStringList& arguments, CardLibraries libraries);

#endif

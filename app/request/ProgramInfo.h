// The program's name and version, as --version and the help show them.
#ifndef PROGRAM_INFO_H
#define PROGRAM_INFO_H

#include <QCoreApplication>

inline void DescribeProgram() {
    QCoreApplication::setApplicationName(QStringLiteral("qdx-test-bench"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QDX_VERSION));
}

#endif

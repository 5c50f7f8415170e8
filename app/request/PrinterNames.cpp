#include "request/PrinterNames.h"

#include <QCollator>
#include <QPrinterInfo>
#include <algorithm>

QStringList SpoolerPrinterNames() {
    // Read once, at first use, and kept for the run, as the platform's printer list always was:
    // printers added or removed while the program runs are not shown.
    static const QStringList names = QPrinterInfo::availablePrinterNames();
    return names;
}

QStringList SortedPrinterNames(QStringList names) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    return names;
}

QString SpoolerSpelling(const QStringList& names, const QString& name) {
    if (name.isEmpty())
        return {};
    if (names.contains(name))
        return name;
    for (const QString& listed : names) {
        if (listed.compare(name, Qt::CaseInsensitive) == 0)
            return listed;
    }
    return {};
}

#include "request/PrinterReadiness.h"

#include "request/PrinterNames.h"

#include <algorithm>

#ifndef _WIN32
#include "spooler/CupsReadiness.h"
#endif

namespace {

std::vector<spooler::Readiness> Read() {
#ifndef _WIN32
    return spooler::ReadQueues(std::chrono::seconds(kSpoolerAnswerSeconds), {}).printers;
#else
    return {};
#endif
}

} // namespace

const std::vector<spooler::Readiness>& ReadPrinterReadiness() {
    static const std::vector<spooler::Readiness> readings = Read();
    return readings;
}

const spooler::Readiness* ReadinessOf(const std::vector<spooler::Readiness>& readings,
                                      const QString& printer) {
    const std::string name = printer.toStdString();
    const auto found = std::find_if(readings.begin(), readings.end(),
                                    [&](const spooler::Readiness& r) { return r.printer == name; });
    return found == readings.end() ? nullptr : &*found;
}

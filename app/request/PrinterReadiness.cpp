/*
 * Reads the spooler once on a background thread and turns the result into lookups and tooltip
 * text. A function-local static holds the shared future, and both the polling call and the
 * blocking call start the reading if nobody has yet. The lookup and the tooltip work only on the
 * readings passed to them, so they never wait.
 */
#include "request/PrinterReadiness.h"

#include "request/PrinterNames.h"
#include "spooler/PlainText.h"
#include "spooler/ReadinessText.h"

#include <algorithm>
#include <future>
#include <mutex>

#ifdef _WIN32
#include "spooler/WindowsStatus.h"
#else
#include "spooler/CupsReadiness.h"
#endif

namespace {

std::vector<spooler::Readiness> Read() {
#ifndef _WIN32
    return spooler::ReadQueues(std::chrono::seconds(kSpoolerAnswerSeconds), {}).printers;
#else
    return spooler::ReadWindowsSpooler();
#endif
}

std::shared_future<std::vector<spooler::Readiness>>& Reading() {
    static std::shared_future<std::vector<spooler::Readiness>> reading;
    return reading;
}

// Callers racing here launch one read, and each returns only once the future is assigned, so
// waiting on it is valid. If the launch throws, the flag stays unset and the next call tries
// again.
void StartReading() {
    static std::once_flag started;
    std::call_once(started, [] { Reading() = std::async(std::launch::async, Read).share(); });
}

} // namespace

bool PrinterReadinessRead() {
    StartReading();
    // A zero wait only asks for the state. It relies on std::launch::async: a deferred task would
    // never report ready.
    return Reading().wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

const std::vector<spooler::Readiness>& ReadPrinterReadiness() {
    StartReading();
    // The reference points into the shared state the static future keeps; an exception from the
    // read is rethrown here at every call.
    return Reading().get();
}

const spooler::Readiness* ReadinessOf(const std::vector<spooler::Readiness>& readings,
                                      const QString& printer) {
    const std::string name = printer.toStdString();
    const auto found = std::find_if(readings.begin(), readings.end(),
                                    [&](const spooler::Readiness& r) { return r.printer == name; });
    // The pointer leads into the caller's vector and dies with it.
    return found == readings.end() ? nullptr : &*found;
}

QString ReadinessTip(const spooler::Readiness& reading) {
    std::vector<std::string> lines{spooler::StateWord(reading.state)};
    if (!reading.acceptingJobs)
        lines.emplace_back("not accepting jobs");
    for (const spooler::Supply& supply : reading.supplies)
        lines.push_back(spooler::SupplyText(supply));
    // Words "out of cards" with keyword "media-empty" give "out of cards (media-empty)"; equal
    // texts appear once.
    for (const spooler::Reason& reason : reading.reasons)
        lines.push_back(reason.words == reason.keyword
                            ? reason.keyword
                            : reason.words + " (" + reason.keyword + ")");
    if (!reading.message.empty())
        lines.push_back(reading.message);
    if (!reading.unreachable.empty())
        lines.push_back(reading.unreachable);
    QStringList tip;
    for (const std::string& line : lines)
        tip.append(QString::fromStdString(spooler::PlainText(line)));
    return tip.join(QLatin1Char('\n'));
}

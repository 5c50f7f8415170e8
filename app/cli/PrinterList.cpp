/*
 * Turns one printer's name and its optional reading into output, either a text line or a JSON
 * object. Both forms accept a null reading and then give the name alone. Neither keeps the pointer
 * or changes what it points to. The wording of states, severities and supplies comes from the
 * spooler helpers, so only layout and key names are decided here.
 */
#include "cli/PrinterList.h"

#include "spooler/ReadinessText.h"

#include <QDateTime>
#include <QJsonArray>

namespace {

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Whole seconds in UTC, the fraction dropped: 1.9 s after the epoch gives 1970-01-01T00:00:01Z.
QString Iso(std::chrono::system_clock::time_point when) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

} // namespace

QString PrinterLine(const QString& name, const spooler::Readiness* reading) {
    if (!reading)
        return name;
    return name + QStringLiteral("  ") + Utf8(spooler::ReadinessLine(*reading));
}

QJsonObject PrinterJson(const QString& name, const spooler::Readiness* reading) {
    QJsonObject printer{{QStringLiteral("printer"), name}};
    // With no "state" key, a script can tell a printer that was not read from one read with
    // nothing to report.
    if (!reading)
        return printer;
    printer[QStringLiteral("state")] = QString::fromLatin1(spooler::StateWord(reading->state));
    printer[QStringLiteral("acceptingJobs")] = reading->acceptingJobs;
    // Set even when empty, so a reader of the JSON can loop over it without first testing for the
    // key; "supplies" likewise.
    QJsonArray reasons;
    for (const spooler::Reason& reason : reading->reasons)
        reasons.append(QJsonObject{{QStringLiteral("keyword"), Utf8(reason.keyword)},
                                   {QStringLiteral("severity"),
                                    QString::fromLatin1(spooler::SeverityWord(reason.severity))},
                                   {QStringLiteral("words"), Utf8(reason.words)}});
    printer[QStringLiteral("reasons")] = reasons;
    printer[QStringLiteral("message")] = Utf8(reading->message);
    QJsonArray supplies;
    for (const spooler::Supply& supply : reading->supplies)
        supplies.append(QJsonObject{{QStringLiteral("name"), Utf8(supply.name)},
                                    {QStringLiteral("kind"), Utf8(supply.kind)},
                                    {QStringLiteral("colour"), Utf8(supply.colour)},
                                    {QStringLiteral("level"), supply.level},
                                    {QStringLiteral("lowLevel"), supply.lowLevel},
                                    {QStringLiteral("highLevel"), supply.highLevel},
                                    {QStringLiteral("words"), Utf8(spooler::SupplyText(supply))}});
    printer[QStringLiteral("supplies")] = supplies;
    // Any source other than Printer is reported as "spooler", a value added to the enum later
    // included.
    printer[QStringLiteral("source")] = reading->source == spooler::Source::Printer
                                            ? QStringLiteral("printer")
                                            : QStringLiteral("spooler");
    // Left out when the reading has none, rather than written as null; "unreachable" is likewise
    // left out when empty.
    if (reading->recordTime)
        printer[QStringLiteral("recordTime")] = Iso(*reading->recordTime);
    printer[QStringLiteral("readAt")] = Iso(reading->readAt);
    if (!reading->unreachable.empty())
        printer[QStringLiteral("unreachable")] = Utf8(reading->unreachable);
    return printer;
}

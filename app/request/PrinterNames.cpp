#include "request/PrinterNames.h"

#include <QCollator>
#include <QPrinterInfo>
#include <algorithm>
#include <vector>

#ifndef _WIN32
#include "spooler/CupsConnect.h"
#endif

namespace {

#ifndef _WIN32
// Qt's list waits on the scheduler without a bound, so CUPS is asked first, with one: a
// connection and an answer each within kSpoolerAnswerSeconds (spooler/CupsConnect.h, the virtual
// printer's own).
QString CupsProblem() {
    spooler::NeverPrompt(); // for this thread, Qt's questions included
    const QString server =
        qEnvironmentVariableIsSet("CUPS_SERVER")
            ? QStringLiteral(" (CUPS_SERVER=%1)").arg(qEnvironmentVariable("CUPS_SERVER"))
            : QString();
    const auto bound = std::chrono::seconds(kSpoolerAnswerSeconds);
    const spooler::Connection connection = spooler::Connect(
        cupsServer(), ippPort(), cupsEncryption(), spooler::Clock::now() + bound, {});
    if (!connection.http)
        return QStringLiteral("cannot reach the print spooler%1: %2")
            .arg(server, QString::fromLocal8Bit(connection.why.c_str()));
    spooler::AnswerWait wait({});
    wait.Start(connection.http.get(), spooler::Clock::now() + bound);
    // The cheapest question the scheduler answers, whatever number of queues it has.
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    ipp_t* response = cupsDoRequest(connection.http.get(), request, "/"); // frees the request
    if (response) {
        ippDelete(response); // any answer, "no default printer" too, is an answer
        return {};
    }
    const http_status_t status = httpGetStatus(connection.http.get());
    if (!wait.TimedOut() && status >= HTTP_STATUS_BAD_REQUEST &&
        status < HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED)
        return QStringLiteral("cannot reach the print spooler%1: it answered HTTP %2 %3")
            .arg(server)
            .arg(static_cast<int>(status))
            .arg(QString::fromUtf8(httpStatus(status)));
    if (!wait.TimedOut())
        return QStringLiteral("cannot reach the print spooler%1: the connection closed without an "
                              "answer")
            .arg(server);
    return QStringLiteral("cannot reach the print spooler%1: no answer within %2 s")
        .arg(server)
        .arg(kSpoolerAnswerSeconds);
}
#endif

SpoolerListing AskSpooler() {
    SpoolerListing listing;
    listing.problem = SpoolerProblem();
    if (!listing.problem.isEmpty())
        return listing;
    listing.names = QPrinterInfo::availablePrinterNames();
    return listing;
}

} // namespace

const QString& SpoolerProblem() {
#ifndef _WIN32
    static const QString problem = CupsProblem();
#else
    static const QString problem; // the Windows spooler is part of the system
#endif
    return problem;
}

const SpoolerListing& ReadSpoolerListing() {
    // Read once, at first use, and kept for the run, as the platform's printer list always was:
    // printers added or removed while the program runs are not shown.
    static const SpoolerListing listing = AskSpooler();
    return listing;
}

QStringList SpoolerPrinterNames() {
    return ReadSpoolerListing().names;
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

namespace {

// Letters changed, added or left out between the two, case aside.
int EditDistance(const QString& a, const QString& b) {
    const QString x = a.toCaseFolded();
    const QString y = b.toCaseFolded();
    std::vector<int> row(static_cast<size_t>(y.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = static_cast<int>(j);
    for (int i = 1; i <= x.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= y.size(); ++j) {
            const auto at = static_cast<size_t>(j);
            const int replaced = diagonal + (x[i - 1] == y[j - 1] ? 0 : 1);
            diagonal = row[at];
            row[at] = std::min({replaced, row[at] + 1, row[at - 1] + 1});
        }
    }
    return row.back();
}

} // namespace

QString NearPrinterName(const QStringList& names, const QString& name) {
    constexpr int kNearest = 2;
    QString nearest;
    int best = kNearest + 1;
    for (const QString& listed : names) {
        const int distance = EditDistance(listed, name);
        if (distance < best) {
            best = distance;
            nearest = listed;
        }
    }
    return nearest;
}

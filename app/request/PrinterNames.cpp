#include "request/PrinterNames.h"

#include <QCollator>
#include <QPrinterInfo>
#include <algorithm>

#ifndef _WIN32
#include <cups/cups.h>
#include <memory>
#endif

namespace {

#ifndef _WIN32
// Qt's list waits on the scheduler without a bound, so CUPS is asked first, with one: a
// connection and an answer each within kSpoolerAnswerSeconds.
QString CupsProblem() {
    const QString server =
        qEnvironmentVariableIsSet("CUPS_SERVER")
            ? QStringLiteral(" (CUPS_SERVER=%1)").arg(qEnvironmentVariable("CUPS_SERVER"))
            : QString();
    const std::unique_ptr<http_t, decltype(&httpClose)> http(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                     kSpoolerAnswerSeconds * 1000, nullptr),
        &httpClose);
    if (!http)
        return QStringLiteral("cannot reach the print spooler%1: %2")
            .arg(server, QString::fromLocal8Bit(cupsLastErrorString()));
    httpSetTimeout(
        http.get(), kSpoolerAnswerSeconds, [](http_t*, void*) { return 0; }, nullptr);
    // The cheapest question the scheduler answers, whatever number of queues it has.
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    ipp_t* response = cupsDoRequest(http.get(), request, "/"); // frees the request
    if (response) {
        ippDelete(response); // any answer, "no default printer" too, is an answer
        return {};
    }
    return QStringLiteral("cannot reach the print spooler%1: no answer within %2 s")
        .arg(server)
        .arg(kSpoolerAnswerSeconds);
}
#endif

SpoolerListing AskSpooler() {
    SpoolerListing listing;
#ifndef _WIN32
    listing.problem = CupsProblem();
    if (!listing.problem.isEmpty())
        return listing;
#endif
    listing.names = QPrinterInfo::availablePrinterNames();
    return listing;
}

} // namespace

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

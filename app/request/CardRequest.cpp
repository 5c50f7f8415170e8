/*
 * Carries out one ticked request against the printer wrapper, keeping a status line for the
 * operator and an outcome record for the caller. Run marks the asked steps as not run, then
 * RunSteps goes through the name checks, the open check, the stripe job and the print job, each
 * updating the same outcome. A failed check ends the request, while a failed stripe job still lets
 * the print job go ahead. The last text written is kept in _statusText and becomes the outcome's
 * final line.
 */
#include "request/CardRequest.h"

#include "CQDXPrinter.h"
#include "request/PictureFolder.h"

#include <exception>

namespace {

const std::u16string kTrack1 = u"ABCDEFGH";
const std::u16string kTrack2 = u"12345678";
const std::u16string kTrack3 = u"87654321";
const std::u16string kFrontText = u"Front Side Text";
const std::u16string kBackText = u"Back Side Text";

QString RequestFailedText(const QString& reason) {
    return QStringLiteral("Request failed: ") + reason;
}

// Rethrows to get at the exception's type and text, so the pointer must not be null. Anything not
// derived from std::exception has no text to read and becomes "unknown error".
QString ReasonOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

CardRequest::CardRequest(TQDXPrinter& printer, StatusSink status)
    : m_prn(printer), _status(std::move(status)), _pictureFolder(PictureFolder()) {}

RequestOutcome CardRequest::Run(const RequestOptions& options) {
    RequestOutcome outcome;
    // What is ticked is asked for; each step that runs says how it went.
    if (Has(options.ticked, Ticked::Check))
        outcome.stripe = Step::NotRun;
    // Back alone asks for no print: with Back and Check ticked, print stays NotAsked and only the
    // stripe counts.
    if (Has(options.ticked, Ticked::Front))
        outcome.print = Step::NotRun;
    try {
        RunSteps(options, outcome);
    } catch (...) {
        outcome.exception = ReasonOf(std::current_exception());
    }
    if (!outcome.exception.isEmpty()) {
        // The sink may be what threw the first time, so this second call to it is guarded too.
        try {
            SetStatus(RequestFailedText(outcome.exception));
        } catch (...) {
            // Nothing left to tell the operator with; the outcome still says it.
        }
    }
    outcome.finalLine = _statusText;
    return outcome;
}

// No step is marked as asked here, and an exception from the sink reaches the caller, unlike in
// Run.
RequestOutcome CardRequest::BrokenOff(const std::exception_ptr& error, const StatusSink& status) {
    RequestOutcome outcome;
    outcome.exception = ReasonOf(error);
    outcome.finalLine = RequestFailedText(outcome.exception);
    if (status)
        status(outcome.finalLine);
    return outcome;
}

void CardRequest::RunSteps(const RequestOptions& options, RequestOutcome& outcome) {
    // Clears what an earlier run on the same object left in the line.
    SetStatus(QString());
    if (!IsPrinterSelected(options)) {
        SetStatus(QStringLiteral("No Printer Selected"));
        return;
    }
    outcome.printerPicked = true;
    const QString& name = options.printer;
    if (!CanHandOver(name, options.ticked, outcome))
        return;
    if (!OpenHandleToPrinter(name, outcome))
        return;
    // The result is ignored on purpose of order: the print job runs whatever became of the stripe.
    // A stripe message "A" and a print message "B" end as "A; B".
    EncodeMagStripe(name, options.ticked, outcome);
    PrintCard(name, options.ticked, outcome);
    // A failed stripe job's message comes first, so the operator sees it beside the print step's.
    if (outcome.stripe == Step::Failed)
        SetStatus(outcome.stripeMessage + QStringLiteral("; ") + _statusText);
}

bool CardRequest::IsPrinterSelected(const RequestOptions& options) {
    return !options.printer.isEmpty();
}

// The libraries take one byte per character: a name beyond Latin-1 would reach them as another
// text (Łódź_1 as Aódz_1, another printer), so it is refused before any call.
bool CardRequest::CanHandOver(const QString& name, Ticked ticked, RequestOutcome& outcome) {
    if (!qdx::ByteRuleKeeps(name.toStdU16String()))
        outcome.refused =
            QStringLiteral("Printer name has characters the card libraries cannot take: ") + name;
    else if (Has(ticked, Ticked::Front) && !qdx::ByteRuleKeeps(_pictureFolder)) {
        // Only the print job is handed the folder, so it is checked only when Front is ticked. A
        // short name that passes replaces the member, and later runs of this object then use it
        // too.
        const std::u16string shortName = ShortFolderName(_pictureFolder);
        if (!shortName.empty() && qdx::ByteRuleKeeps(shortName))
            _pictureFolder = shortName;
        else
            outcome.refused =
                QStringLiteral("Picture folder has characters the card libraries cannot take: ") +
                QString::fromStdU16String(_pictureFolder);
    }
    if (outcome.refused.isEmpty())
        return true;
    SetStatus(outcome.refused);
    return false;
}

bool CardRequest::OpenHandleToPrinter(const QString& name, RequestOutcome& outcome) {
    // Starts as a failure: an Open that leaves it unwritten is reported as -1 and not taken for
    // success.
    int32_t errValue = -1;
    TQDXPrinter::ArrayReturnTypeFromFunction bytes;
    qdx::StrToByteArray(name.toStdU16String(), bytes);
    const int32_t result = m_prn.Open(bytes.data(), errValue);
    // Both signs must be good: a result of 1 with error 5 still fails, with openCode 5.
    if (result != 1 || errValue != 0) {
        outcome.openCode = errValue;
        SetStatus(QStringLiteral("Mag Encoder Open Error: ") + QString::number(errValue));
        return false;
    }
    outcome.opened = true;
    SetStatus(QStringLiteral("Got handle to driver"));
    return true;
}

bool CardRequest::EncodeMagStripe(const QString& name, Ticked ticked, RequestOutcome& outcome) {
    if (!Has(ticked, Ticked::Check))
        return false;
    const bool eject = !Has(ticked, Ticked::Front); // no print follows: the card leaves now
    std::u16string msg;
    m_prn.MagCode(name.toStdU16String(), kTrack1, kTrack2, kTrack3, eject, msg);
    if (msg.empty()) {
        outcome.stripe = Step::Succeeded;
        SetStatus(QStringLiteral("Magnetic Encoding : No Errors"));
        return true;
    }
    // The message is not shown yet, because PrintCard's texts would replace it; RunSteps puts it
    // in front of them afterwards.
    outcome.stripe = Step::Failed;
    outcome.stripeMessage = QString::fromStdU16String(msg);
    return false;
}

// Returns whether a print job was tried, not whether it worked; that is in outcome.print. Each job
// writes two texts, one before the call and its result after.
bool CardRequest::PrintCard(const QString& name, Ticked ticked, RequestOutcome& outcome) {
    if (!Has(ticked, Ticked::Front)) {
        SetStatus(QStringLiteral("Front must be checked for printing"));
        return false;
    }
    if (Has(ticked, Ticked::Back)) {
        SetStatus(QStringLiteral("Printing Front & back "));
        SetStatus(PrintFrontAndBack(name, outcome));
    } else {
        SetStatus(QStringLiteral("Printing front only"));
        SetStatus(PrintFrontOnly(name, outcome));
    }
    return true;
}

QString CardRequest::PrintFrontOnly(const QString& name, RequestOutcome& outcome) {
    std::u16string msg;
    m_prn.PrintFrontSideOnly(name.toStdU16String(), kFrontText, _pictureFolder, msg);
    return PrintResult(msg, outcome);
}

QString CardRequest::PrintFrontAndBack(const QString& name, RequestOutcome& outcome) {
    std::u16string msg;
    m_prn.PrintBothSides(name.toStdU16String(), kFrontText, _pictureFolder, kBackText, msg);
    return PrintResult(msg, outcome);
}

// A print job's outcome as the status line shows it.
QString CardRequest::PrintResult(const std::u16string& msg, RequestOutcome& outcome) {
    // An empty message is the only sign of success the job gives.
    if (msg.empty()) {
        outcome.print = Step::Succeeded;
        return QStringLiteral("Printing Successfully completed");
    }
    outcome.print = Step::Failed;
    outcome.printMessage = QString::fromStdU16String(msg);
    return outcome.printMessage;
}

void CardRequest::SetStatus(const QString& text) {
    // Stored before the sink is called, so the final line has this text even when the sink throws.
    _statusText = text;
    if (_status)
        _status(text);
}

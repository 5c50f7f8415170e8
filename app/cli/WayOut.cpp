/*
 * Turns a failed request into lines that say what went wrong and what to do next. WaysOut picks
 * the cause: an exception, a refusal, a failed open check or the failed steps, whose messages
 * ParseStepMessage takes apart. MakersLine or VirtualPrinterLine then words the code, the latter
 * from tables whose %1 and %2 Filled replaces. CurrentFailureContext reads the settings these
 * choices rest on. SaysTheStop repeats conditions of WaysOut and VirtualPrinterLine, so they must
 * change together. Separate functions word the cases where no scheduler answers or no printer is
 * found.
 */
#include "cli/WayOut.h"

#include "request/PictureFolder.h"

#include <QRegularExpression>
#include <map>

namespace {

// The code table copies this text when it is first asked for, so it has to be constructed by then.
const QString kProgramFault = QStringLiteral("a fault in the program: please report it");
// The virtual printer's code for a wait the operator stopped.
constexpr int kStoppedWaiting = 124;

// The virtual printer's codes (sim/README.md's table): what each means and what usually helps. %1
// is the queue's name as a shell takes it, %2 the sample picture's folder.
const std::map<int, QString>& VirtualPrinterCodes() {
    // Built once, at the first call. A text may use %1 and %2 as often as it needs, because it
    // goes through Filled and not through QString::arg. A new code whose text says that the
    // program cancelled the job also needs an entry in UnconfirmedCancelCodes.
    static const std::map<int, QString> codes = {
        {100, QStringLiteral("a required pointer was null; ") + kProgramFault},
        {101, QStringLiteral("the printer name is empty or longer than 255 bytes; pick a printer "
                             "with a shorter name")},
        {102, QStringLiteral("the printer is offline because QDX_SIM_OFFLINE lists it; take it "
                             "out of that setting")},
        {103, QStringLiteral("unknown printer handle; ") + kProgramFault},
        {104, QStringLiteral("the printer handle is already closed; ") + kProgramFault},
        {105, QStringLiteral("no card in the printer to eject; ") + kProgramFault},
        {106, QStringLiteral("the card could not be written to the output folder; make "
                             "QDX_SIM_OUTPUT (by default ~/.local/state/qdx-virtual-printer) a "
                             "writable folder on a disk with room")},
        {107, QStringLiteral("internal failure (out of memory, or the card's PDF could not be "
                             "made); try again, and report it if it repeats")},
        {110, QStringLiteral("the CUPS scheduler did not answer; check that it runs (lpstat -r) "
                             "and that CUPS_SERVER, when set, names it")},
        {111, QStringLiteral("the scheduler has no queue %1; lpstat -p lists its queues, lpadmin "
                             "-p %1 -E -v DEVICE-URI makes one")},
        {112, QStringLiteral("the queue %1 is stopped; cupsenable %1 starts it (lpstat -p %1 "
                             "says why it stopped)")},
        {113, QStringLiteral("the queue %1 rejects jobs; cupsaccept %1 lets it take them")},
        {114, QStringLiteral("%1 cannot be a CUPS queue's name (more than 127 bytes, a space, a "
                             "control character or one of / \\ ? ' \" # @); give the queue "
                             "another name")},
        {115, QStringLiteral("the scheduler refused the card's job; its reason is in the virtual "
                             "printer's line above, lpstat -l -p %1 tells the queue's state")},
        {116, QStringLiteral("a spooled printer's magnetic stripe cannot be reached through CUPS; "
                             "check the stripe without --spool (QDX_SIM_SPOOL unset), or on the "
                             "printer with the maker's libraries")},
        {117, QStringLiteral("the queue %1 takes no PDF, the card's document; give it a driver "
                             "that does (lpadmin -p %1 -m everywhere for an IPP Everywhere "
                             "printer, or the maker's driver, with cups-filters installed)")},
        {118, QStringLiteral("the printer or its filters aborted the card's job, or completed it "
                             "with errors; lpstat -l -p %1 and the scheduler's error log say why")},
        {119, QStringLiteral("the card's job was cancelled by someone else, or by the printer; "
                             "lpstat -W completed -o %1 shows it")},
        {120, QStringLiteral("the card's job stopped, or waited in a stopped queue, and was "
                             "cancelled; cupsenable %1 starts the queue, then try again")},
        {121, QStringLiteral("the card's job was not done within QDX_SIM_JOB_SECONDS (120 s "
                             "unless set) and was cancelled; look at the printer (lpstat -l -p "
                             "%1), or allow it more time with QDX_SIM_JOB_SECONDS")},
        {122, QStringLiteral("the card's job ended unseen: the scheduler no longer knows it and "
                             "nothing told how it ended, so it may or may not have printed; look "
                             "at the printer and at lpstat -W completed -o %1")},
        {123, QStringLiteral("the scheduler asks for a login, and the virtual printer never "
                             "prompts; allow the user on the queue (lpadmin -p %1 -u "
                             "allow:USER), or run where no login is needed")},
        {124, QStringLiteral("the operator stopped waiting for the spooled card, and its job is "
                             "cancelled")},
        {125, QStringLiteral("the printer cannot print now, for the reason above; nothing was "
                             "queued: see to the printer (cards, cover, ribbon), then try again; "
                             "--list-printers shows what each printer reports")},
        {126, QStringLiteral("the scheduler refuses the program (its words are in the virtual "
                             "printer's line above); its access rules leave this user out: see "
                             "cupsd.conf's Location and Policy sections, and lpadmin -p %1 -u")},
        {200, QStringLiteral("no graphics context is open; ") + kProgramFault},
        {201, QStringLiteral("unknown device context; ") + kProgramFault},
        {202, QStringLiteral("the device context is already closed; ") + kProgramFault},
        {203, QStringLiteral("a size, thickness or coordinate out of range; ") + kProgramFault},
        {204, QStringLiteral("the sample picture is missing, unreadable or too large; put "
                             "Pelko.bmp back beside the program, in %2")},
        {205, QStringLiteral("unsupported barcode type; ") + kProgramFault},
        {206, QStringLiteral("the barcode's data cannot be encoded; ") + kProgramFault},
        {207, QStringLiteral("unsupported barcode rotation; ") + kProgramFault},
        {208, QStringLiteral("both sides of the card are already printed; ") + kProgramFault},
        {300, QStringLiteral("the track mask is not 0 to 7; ") + kProgramFault},
        {301,
         QStringLiteral("a track holds a character outside its character set; ") + kProgramFault},
        {302, QStringLiteral("a track is longer than its maximum; ") + kProgramFault},
        {303, QStringLiteral("a read buffer cannot hold its track; ") + kProgramFault},
    };
    return codes;
}

// The codes whose line says the job was cancelled, as they read when the scheduler never confirmed
// the cancel.
const std::map<int, QString>& UnconfirmedCancelCodes() {
    // These texts leave the cancel out because VirtualPrinterLine adds MayStillPrintWords to them.
    // With the usual text for 121, the line would say that the job was cancelled and then that it
    // may still print.
    static const std::map<int, QString> codes = {
        {120, QStringLiteral("the card's job stopped, or waited in a stopped queue; cupsenable %1 "
                             "starts the queue")},
        {121, QStringLiteral("the card's job was not done within QDX_SIM_JOB_SECONDS (120 s "
                             "unless set); look at the printer (lpstat -l -p %1)")},
        {124, QStringLiteral("the operator stopped waiting for the spooled card")},
    };
    return codes;
}

// A step's message as the card jobs write it: "Mag Encoder Open Error: 112",
// "Printing DrawImage Error: 204". Anything else (the stripe's "Encoded vs. Read") has no code.
struct StepFailure {
    QString step; // "Open", "WriteMag", "DrawImage", ...
    // Means something only when hasCode is set; otherwise it is 0.
    int code = 0;
    bool hasCode = false;
};

StepFailure ParseStepMessage(const QString& message) {
    // The anchors make the whole message fit the form, so a longer sentence that merely contains
    // such words yields no code. "Mag Encoder Open Error: 112" gives the step "Open" and the code
    // 112; the code may be negative.
    static const QRegularExpression form(
        QStringLiteral("^(?:Mag Encoder|Printing) (\\w+) Error: (-?\\d+)$"));
    const QRegularExpressionMatch match = form.match(message);
    StepFailure failure;
    if (match.hasMatch()) {
        failure.step = match.captured(1);
        // toInt clears hasCode when the digits do not fit an int, so such a message counts as one
        // without a code.
        failure.code = match.captured(2).toInt(&failure.hasCode);
    }
    return failure;
}

// Which of the maker's libraries a step calls.
QString MakersLibrary(const QString& step) {
    // Open and names ending in Mag, such as WriteMag, belong to QDXPrinter; DrawImage and any
    // other name fall to QDXGraphics.
    return step == QLatin1String("Open") || step.endsWith(QLatin1String("Mag"))
               ? QStringLiteral("QDXPrinter")
               : QStringLiteral("QDXGraphics");
}

QString Line(const QString& text) {
    return QStringLiteral("qdx-test-bench: ") + text;
}

// The text with %1 and %2 replaced in one pass, so that a name holding "%2" stays as it is.
QString Filled(const QString& text, const QString& first, const QString& second) {
    QString filled;
    for (int i = 0; i < text.size(); ++i) {
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        // Only the given text is scanned, never what was inserted: with "a%2" as first, "queue %1"
        // becomes "queue a%2", where chained arg calls would go on to replace the %2. Other
        // percent signs are copied, and one at the very end is paired with a null character, so
        // nothing is read past the text.
        if (text[i] == QLatin1Char('%') && (next == QLatin1Char('1') || next == QLatin1Char('2'))) {
            filled += next == QLatin1Char('1') ? first : second;
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

// The entry of QDX_SIM_FAIL ("Function=code" or "Function=code@n") that asks for this code, or
// empty.
QString InjectedEntry(int code, const QString& injected) {
    // The match is by code alone: the first entry with this code is returned, whichever function
    // it names and whatever n follows the @.
    for (const QString& entry : injected.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool number = false;
        // From "DrawImage=204@2" the first section leaves "204@2" and the second "204". An entry
        // without "=" leaves an empty text, which toInt rejects, so the entry is passed over.
        const int asked = entry.section(QLatin1Char('='), 1)
                              .section(QLatin1Char('@'), 0, 0)
                              .trimmed()
                              .toInt(&number);
        if (number && asked == code)
            return entry.trimmed();
    }
    return {};
}

// "; its job 8 on queue Held may still print: ...": the job a spooled card's failure leaves, and
// how to remove it.
QString MayStillPrintWords(const SpooledJob& job) {
    // Both names go in through one arg call, so a "%3" inside the queue's name is not taken for a
    // place to fill. Queue and number are joined before quoting, so that the shell sees one word:
    // job 8 on queue Held gives "cancel Held-8".
    return QStringLiteral("; its job %1 on queue %2 may still print: the scheduler never confirmed "
                          "its cancel (cancel %3 removes it)")
        .arg(job.job)
        .arg(ShellWord(job.queue),
             ShellWord(job.queue + QLatin1Char('-') + QString::number(job.job)));
}

// The program's own stop, told once: what stopped the wait, and what became of the card's job.
QString StopLine(const FailureContext& context, const QList<SpooledJob>& mayStillPrint) {
    // Unlike the table's text for this code, this one names what stopped the wait. stoppedBy is
    // filled in last, so a percent sign in it stays as it is.
    const QString stopped = QStringLiteral("code %1: %2 stopped the wait for the spooled card")
                                .arg(kStoppedWaiting)
                                .arg(context.stoppedBy);
    return Line(stopped + (mayStillPrint.isEmpty() ? QStringLiteral(", and its job is cancelled")
                                                   : MayStillPrintWords(mayStillPrint.last())));
}

// The order of the checks decides the line. A code that QDX_SIM_FAIL asks for tells nothing about
// the printer, so that comes before the tables. The program's own stop is next, as the table's
// text for 124 cannot name what stopped it. A job that may still print comes before the ordinary
// text, which may say that the job was cancelled.
QString VirtualPrinterLine(int code, const FailureContext& context,
                           const QList<SpooledJob>& mayStillPrint = {}) {
    if (const QString entry = InjectedEntry(code, context.injected); !entry.isEmpty())
        return Line(QStringLiteral("code %1 was asked for by the setting QDX_SIM_FAIL (%2): the "
                                   "virtual printer failed the call on purpose; take that entry "
                                   "out of QDX_SIM_FAIL, or unset it")
                        .arg(code)
                        .arg(entry));
    if (code == kStoppedWaiting && !context.stoppedBy.isEmpty())
        return StopLine(context, mayStillPrint);
    if (!mayStillPrint.isEmpty()) {
        // The text without the cancel is preferred, then the usual one. A code in neither table
        // still gets a line, because the operator has to hear of the job left behind. count() is
        // asked before at(), which throws on a missing key.
        const auto unconfirmed = UnconfirmedCancelCodes().find(code);
        const QString what = unconfirmed != UnconfirmedCancelCodes().end() ? unconfirmed->second
                             : VirtualPrinterCodes().count(code) != 0
                                 ? VirtualPrinterCodes().at(code)
                                 : QStringLiteral("the card failed");
        return Line(QStringLiteral("code %1: ").arg(code) +
                    Filled(what, ShellWord(context.printer), context.pictureFolder) +
                    MayStillPrintWords(mayStillPrint.last()));
    }
    // An unknown code gets this far only when no entry in context.injected asks for it; the first
    // check has answered the others.
    const auto known = VirtualPrinterCodes().find(code);
    if (known == VirtualPrinterCodes().end())
        return Line(QStringLiteral("code %1 is not one of the virtual printer's own; "
                                   "QDX_SIM_FAIL can make a call fail with any code")
                        .arg(code));
    return Line(QStringLiteral("code %1: ").arg(code) +
                Filled(known->second, ShellWord(context.printer), context.pictureFolder));
}

// The maker's codes are the maker's to explain: only which call failed, and what the bench knows
// about that call, is said.
QString MakersLine(const StepFailure& failure, const FailureContext& context) {
    QString text = QStringLiteral("code %1 came from the maker's %2 library at %3; what it means "
                                  "is the maker's to say (the printer's documentation)")
                       .arg(failure.code)
                       .arg(MakersLibrary(failure.step), failure.step == QLatin1String("Open")
                                                             ? QStringLiteral("the open check")
                                                             : failure.step);
    // Advice is added for the open check and the picture alone; the line of any other step ends
    // with the pointer to the printer's documentation.
    if (failure.step == QLatin1String("Open"))
        text += QStringLiteral("; check that the printer is switched on, connected and ready, "
                               "and its driver installed");
    else if (failure.step == QLatin1String("DrawImage"))
        text += QStringLiteral("; the picture it was handed is Pelko.bmp in %1")
                    .arg(context.pictureFolder);
    return Line(text);
}

// Words a step message that carries no code, which is taken for the compare of the stripe written
// with the stripe read. The maker's case is settled first, because context.spooled comes from a
// setting of the virtual printer and can be set while the maker's libraries are in use.
QString StripeMismatchLine(const FailureContext& context) {
    if (context.libraries == CardLibraries::Makers)
        return Line(QStringLiteral("the stripe read back differs from what was written, and the "
                                   "maker's library reported no error; try another card, and "
                                   "check the encoder"));
    // On a spooled printer each stripe call failed with 116, and the compare came last.
    if (context.spooled)
        return VirtualPrinterLine(116, context);
    return Line(QStringLiteral("the stripe read back differs from what was written; on the virtual "
                               "printer QDX_SIM_STRIPE makes a track read back corrupt or blank"));
}

QString StepLine(const QString& message, const FailureContext& context,
                 const QList<SpooledJob>& mayStillPrint = {}) {
    const StepFailure failure = ParseStepMessage(message);
    // Tested before the libraries are told apart, as a mismatch has no code with either. Print
    // messages pass here too, so they have to keep the form ParseStepMessage knows; otherwise the
    // operator would read about the stripe.
    if (!failure.hasCode)
        return StripeMismatchLine(context);
    if (context.libraries == CardLibraries::Makers)
        return MakersLine(failure, context);
    return VirtualPrinterLine(failure.code, context, mayStillPrint);
}

} // namespace

// Reads the environment at the time of the call, so a setting changed later needs a new context.
// stoppedBy is not set here: it has to be filled in before WaysOut or SaysTheStop can tell a stop.
FailureContext CurrentFailureContext(CardLibraries libraries, const QString& printer) {
    FailureContext context;
    context.libraries = libraries;
    context.printer = printer;
    // Only the exact value 1 counts as spooled; unset, empty or "true" does not.
    context.spooled = qEnvironmentVariable("QDX_SIM_SPOOL") == QLatin1String("1");
    context.pictureFolder = QString::fromStdU16String(PictureFolder());
    context.injected = qEnvironmentVariable("QDX_SIM_FAIL");
    return context;
}

// The checks run from the widest cause to the narrowest, and the first one met returns alone, so
// an exception hides a failed step. Only the stripe and the print can each add a line: the list
// holds two at most, and is empty when there is nothing to explain.
QStringList WaysOut(const RequestOutcome& outcome, const FailureContext& context,
                    const QList<SpooledJob>& mayStillPrint) {
    if (!outcome.exception.isEmpty())
        return {Line(QStringLiteral("the request broke off (%1) after what it had opened was "
                                    "closed; the next request starts afresh, and if it repeats, "
                                    "please report it")
                         .arg(outcome.exception))};
    // The refusal's first word decides the advice: a text starting with "Printer" is about the
    // queue's name, any other about the program's folder. Rewording the refusal where it is made
    // would change the choice.
    if (!outcome.refused.isEmpty())
        return {Line(outcome.refused.startsWith(QLatin1String("Printer"))
                         ? QStringLiteral("the card libraries take one byte per character "
                                          "(Latin-1); give the queue a name in those characters")
                         : QStringLiteral("the card libraries take one byte per character "
                                          "(Latin-1); install the program in a folder whose "
                                          "path has only those characters"))};
    if (!outcome.printerPicked || outcome.Succeeded())
        return {};
    if (!outcome.opened) {
        // The open check leaves a bare number and no message to parse, so the failure is filled in
        // by hand to share MakersLine with the steps.
        StepFailure open;
        open.step = QStringLiteral("Open");
        open.code = outcome.openCode;
        open.hasCode = true;
        return {context.libraries == CardLibraries::Makers
                    ? MakersLine(open, context)
                    : VirtualPrinterLine(outcome.openCode, context)};
    }
    QStringList lines;
    // Passed without mayStillPrint: the job belongs to the print step, and naming it here as well
    // would tell the operator twice.
    if (outcome.stripe == Step::Failed)
        lines << StepLine(outcome.stripeMessage, context);
    if (outcome.print == Step::Failed)
        lines << StepLine(outcome.printMessage, context, mayStillPrint); // the card's job
    return lines;
}

// Tells whether WaysOut answers a failed open check or print with StopLine. The first test lists
// what leads it elsewhere: the maker's libraries, no known stop, no printer picked, an exception,
// a refusal, or a QDX_SIM_FAIL entry for 124, which VirtualPrinterLine puts before the stop.
bool SaysTheStop(const RequestOutcome& outcome, const FailureContext& context) {
    if (context.libraries != CardLibraries::VirtualPrinter || context.stoppedBy.isEmpty() ||
        !outcome.printerPicked || !outcome.exception.isEmpty() || !outcome.refused.isEmpty() ||
        !InjectedEntry(kStoppedWaiting, context.injected).isEmpty())
        return false;
    if (!outcome.opened)
        return outcome.openCode == kStoppedWaiting;
    // hasCode need not be looked at: a message without a code leaves 0, which is not 124.
    return outcome.print == Step::Failed &&
           ParseStepMessage(outcome.printMessage).code == kStoppedWaiting;
}

QString SpoolerWayOut(const QString& cupsServer) {
    // A CUPS_SERVER that is set is named as the cause, since the system's own scheduler may well
    // be running while the setting points elsewhere.
    if (!cupsServer.isEmpty())
        return Line(QStringLiteral("CUPS_SERVER=%1 names a scheduler that does not answer; start "
                                   "that one, or unset CUPS_SERVER for the system's own")
                        .arg(cupsServer));
    return Line(QStringLiteral("no CUPS scheduler answers; start the system's (systemctl start "
                               "cups), or in the source tree a private one: scripts/spooler start "
                               "DIR Virtual_Card_Printer, then export CUPS_SERVER=DIR/sock"));
}

QString NoSuchPrinterWayOut(const QString& nearName) {
    // The name stands as it is in the question and goes through ShellWord in the option, which can
    // then be pasted: My Printer becomes --printer 'My Printer'. One arg call fills both places,
    // so a "%2" in the name stays.
    if (!nearName.isEmpty())
        return Line(
            QStringLiteral("did you mean %1? (--printer %2)").arg(nearName, ShellWord(nearName)));
    return Line(QStringLiteral("give one of those names to --printer (--list-printers lists "
                               "them), or make a queue (lpadmin -p NAME -E -v DEVICE-URI)"));
}

QString NoPrintersWayOut() {
    return Line(QStringLiteral("requests run on the spooler's printers; make a queue (lpadmin -p "
                               "NAME -E -v DEVICE-URI), or in the source tree run scripts/run, "
                               "which starts a private scheduler with Virtual_Card_Printer"));
}

QString ShellWord(const QString& word) {
    // An empty word does not match, as + asks for at least one character, and comes out as two
    // quotes; left bare it would vanish from the command. Letters beyond ASCII are quoted too.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.,:+=/@%^-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    // Within single quotes a shell treats nothing as special but the closing quote. Each quote in
    // the word therefore closes the string, adds an escaped quote and opens the string again: it's
    // becomes 'it'\''s'.
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

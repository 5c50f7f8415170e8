// One operator request, apart from any window: the selection check, the open check, the stripe job
// and the print job, with every status text in the order the operator sees them. The window and the
// command line are two faces of it.
#ifndef CARD_REQUEST_H
#define CARD_REQUEST_H

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

class TQDXPrinter;

// What the operator ticked; combined with |, as in Ticked::Front | Ticked::Check.
enum class Ticked : unsigned { None = 0, Front = 1, Back = 2, Check = 4 };

constexpr Ticked operator|(Ticked a, Ticked b) {
    return static_cast<Ticked>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool Has(Ticked set, Ticked one) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(one)) != 0;
}
constexpr Ticked TickedFrom(bool front, bool back, bool check) {
    return (front ? Ticked::Front : Ticked::None) | (back ? Ticked::Back : Ticked::None) |
           (check ? Ticked::Check : Ticked::None);
}

struct RequestOptions {
    QString printer; // the picked printer's driver name; empty when nothing is picked
    Ticked ticked = Ticked::None;
};

// NotRun: ticked, but the request ended before the step (nothing picked, the open check failed, a
// name refused).
enum class Step { NotAsked, NotRun, Succeeded, Failed };

struct RequestOutcome {
    QString finalLine; // the status line the request ends with
    bool printerPicked = false;
    bool opened = false;  // the open check passed
    int32_t openCode = 0; // the open check's error code when it failed
    Step stripe = Step::NotAsked;
    QString stripeMessage; // the stripe job's message when it failed
    Step print = Step::NotAsked;
    QString printMessage; // the print job's message when it failed
    QString exception;    // why the request broke off, when something threw
    QString refused;      // what the libraries could not be handed (printer name, picture folder)

    // No step failed: a printer was picked and opened, and each step that was asked succeeded.
    bool Succeeded() const {
        return printerPicked && opened && stripe != Step::Failed && print != Step::Failed &&
               exception.isEmpty() && refused.isEmpty();
    }
};

class CardRequest {
public:
    using StatusSink = std::function<void(const QString&)>;

    // The request works on the window's printer wrapper; status texts go to the sink as they are
    // written (the empty text clears the line).
    CardRequest(TQDXPrinter& printer, StatusSink status);

    // Never throws: an exception from the libraries or from memory ends the request with
    // "Request failed: " and its reason, after the jobs closed what they opened.
    RequestOutcome Run(const RequestOptions& options);

    // Where the sample picture is read from: the executable's folder unless set.
    void SetPictureFolder(std::u16string folder) { _pictureFolder = std::move(folder); }

    // A request that could not start, because getting it ready threw: the outcome of one that
    // broke off at once, with its status text written to the sink.
    static RequestOutcome BrokenOff(const std::exception_ptr& error, const StatusSink& status);

private:
    void RunSteps(const RequestOptions& options, RequestOutcome& outcome);
    static bool IsPrinterSelected(const RequestOptions& options);
    bool CanHandOver(const QString& name, Ticked ticked, RequestOutcome& outcome);
    bool OpenHandleToPrinter(const QString& name, RequestOutcome& outcome);
    bool EncodeMagStripe(const QString& name, Ticked ticked, RequestOutcome& outcome);
    bool PrintCard(const QString& name, Ticked ticked, RequestOutcome& outcome);
    QString PrintFrontOnly(const QString& name, RequestOutcome& outcome);
    QString PrintFrontAndBack(const QString& name, RequestOutcome& outcome);
    QString PrintResult(const std::u16string& msg, RequestOutcome& outcome);
    void SetStatus(const QString& text);

    TQDXPrinter& m_prn;
    StatusSink _status;
    QString _statusText;           // what the status line shows now
    std::u16string _pictureFolder; // as the libraries are handed it
};

#endif

// TMainForm: the operator's window. Start-up fills the printer list and shows the card libraries'
// versions; Submit hands one request to the request runner and shows each status text as it is
// written. Every call into the card libraries runs on the runner's library thread, so the window
// keeps painting while a printer works.
#ifndef TMAIN_FORM_H
#define TMAIN_FORM_H

#include "request/RequestRunner.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class BusyRequest;
class PrinterComboBox;
class QTimer;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    using PrinterSource = std::function<QStringList()>;

    // Printer names come from the platform's print spooler unless a source is given (tests), and
    // printer wrappers from the runner's default unless a factory is given (tests).
    explicit TMainForm(PrinterSource printerNames = {},
                       RequestRunner::PrinterFactory makePrinter = {}, QWidget* parent = nullptr);
    // Finishes the library work already asked for (it never abandons a card half printed) and
    // closes a handle still open.
    ~TMainForm() override;

    // Library work asked for and not yet shown: start-up's versions, a request, the close.
    bool IsWorking() const { return _runner.IsWorking(); }

    // The session ends under the window (the desktop logs out): it goes as if closed twice. A card
    // in progress stops waiting for a print scheduler and its job is cancelled; then the handle is
    // closed and the window goes.
    void EndSession();

    static QString FinishingCardText();
    // The status line once the window is closed a second time during a request.
    static QString StoppedWaitingText();

signals:
    // The request wrote a status text (the status line shows the latest of a frame).
    void statusWritten(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void PlaceOnScreen();
    void InitializeForm();
    void FillPrinterList();
    void ShowReadinessWhenRead();
    void ShowVersions(const LibraryVersions& versions);

    void btnSubmitClick();
    void btnExitClick();
    bool IsPrinterSelected() const;
    void RequestEnded();
    void SetStatus(const QString& text);

    bool _spoolerList; // the spooler's printers, with their readiness as tooltips
    PrinterSource _printerNames;
    QString _graphicsSDKVersion;
    QString _prnSDKVersion;
    bool _shownOnce = false;
    bool _activatedOnce = false;
    bool _handleClosed = false;   // the runner closed the handle: the window may go
    bool _stoppedWaiting = false; // closed a second time during a request
    std::unique_ptr<BusyRequest> _busy;
    bool _readinessAsked = false;
    QTimer* _readinessPoll = nullptr; // until the printers' readiness is read

    QGroupBox* GroupBox1 = nullptr;
    QLabel* lblVersions = nullptr;
    QLabel* lblVersions1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    PrinterComboBox* cboPrn = nullptr;
    QGroupBox* gbPrint = nullptr;
    QCheckBox* chkboxFront = nullptr;
    QCheckBox* chkboxBack = nullptr;
    QGroupBox* gbMag = nullptr;
    QCheckBox* chkboxMagEncoder = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnSubmit = nullptr;
    QPushButton* btnExit = nullptr;

    // Last: finished first on destruction, while the window still exists. It owns the printer
    // wrapper (m_prn) and the library thread.
    RequestRunner _runner;
};

#endif

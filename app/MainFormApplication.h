// TMainForm: the operator's window. Start-up fills the printer list and shows the card libraries'
// versions; Submit runs one request (CardRequest) and shows each status text as it is written.
// Every call into the card libraries runs on the window's library thread, so the window keeps
// painting while a printer works.
#ifndef MAIN_FORM_APPLICATION_H
#define MAIN_FORM_APPLICATION_H

#include "CardRequest.h"
#include "LibraryThread.h"
#include "LibraryVersions.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class BusyRequest;
class PrinterComboBox;
class TQDXPrinter;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    using PrinterSource = std::function<QStringList()>;

    // Printer names come from the platform's print spooler unless a source is given (tests).
    explicit TMainForm(PrinterSource printerNames = {}, QWidget* parent = nullptr);
    // Finishes the library work already asked for (it never abandons a card half printed).
    ~TMainForm() override;

    // Library work asked for and not yet shown: start-up's versions, a request, the close.
    bool IsWorking() const { return _libraryWork > 0; }

    static QString FinishingCardText();

signals:
    // The request wrote a status text; the status line shows it (a text replaced within the same
    // screen frame is never painted).
    void statusWritten(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void InitializeForm();
    void FillPrinterList();
    LibraryVersions GetSDKVersions(); // on the library thread
    void ShowVersions();
    void FormClose(); // on the library thread
    void CloseHandleToPrinter();

    void btnSubmitClick();
    void btnExitClick();
    bool IsPrinterSelected() const;
    void RequestEnded(const RequestOutcome& outcome);
    void SetStatus(const QString& text);
    // A status text from the running request: shown at once, or at the next frame when the last
    // one was shown less than a frame ago.
    void ShowRequestStatus(const QString& text);

    // Runs work on the library thread, then done on the window thread.
    void OnLibraryThread(std::function<void()> work, std::function<void()> done);

    PrinterSource _printerNames;
    QString _graphicsSDKVersion;
    QString _prnSDKVersion;
    std::unique_ptr<TQDXPrinter> m_prn; // used on the library thread only
    bool _shownOnce = false;
    bool _activatedOnce = false;
    bool _inRequest = false;
    bool _closeAsked = false;   // Exit or the close box, waiting for the card and the close
    bool _handleClosed = false; // the close ran: the window may go
    int _libraryWork = 0;
    std::unique_ptr<BusyRequest> _busy;
    QTimer* _statusFrame = nullptr; // runs for a frame after a request's status text is shown
    QString _nextStatus;            // the latest text that came within that frame
    bool _statusWaiting = false;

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

    // Last: stopped first on destruction, while everything its work touches still exists.
    LibraryThread _library;
};

#endif

// TMainForm: the operator's window. Start-up fills the printer list and shows the card libraries'
// versions; Submit runs one request (selection check, open check, stripe job, print job) and shows
// its outcome in the status line.
#ifndef MAIN_FORM_APPLICATION_H
#define MAIN_FORM_APPLICATION_H

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class PrinterComboBox;
class TQDXPrinter;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    using PrinterSource = std::function<QStringList()>;

    // Printer names come from the platform's print spooler unless a source is given (tests).
    explicit TMainForm(PrinterSource printerNames = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The spooler's printer names (CUPS here, the Windows spooler there), read once per run.
    static QStringList SpoolerPrinterNames();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void InitializeForm();
    void FillPrinterList();
    void GetSDKVersions();
    void ShowVersions();
    void FormClose();
    void CloseHandleToPrinter();

    void btnSubmitClick();
    void btnExitClick();
    bool IsPrinterSelected() const;
    bool OpenHandleToPrinter(const QString& name);
    bool EncodeMagStripe(const QString& name);
    bool PrintCard(const QString& name);
    QString PrintFrontOnly(const QString& name);
    QString PrintFrontAndBack(const QString& name);
    void SetStatus(const QString& text);

    PrinterSource _printerNames;
    QString _graphicsSDKVersion;
    QString _prnSDKVersion;
    std::unique_ptr<TQDXPrinter> m_prn;
    QString _magMessage; // what the stripe job reported in the current request
    bool _shownOnce = false;
    bool _activatedOnce = false;
    bool _inRequest = false;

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
};

#endif

#include "MainFormApplication.h"

#include "BusyRequest.h"
#include "CQDXGraphics.h"
#include "CQDXPrinter.h"
#include "PictureFolder.h"
#include "PrinterComboBox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>

namespace {

const std::u16string kTrack1 = u"ABCDEFGH";
const std::u16string kTrack2 = u"12345678";
const std::u16string kTrack3 = u"87654321";
const std::u16string kFrontText = u"Front Side Text";
const std::u16string kBackText = u"Back Side Text";

QString VersionText(int32_t major, int32_t minor, int32_t engLevel) {
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(engLevel);
}

// A print job's outcome as the status line shows it.
QString PrintStatus(const std::u16string& msg) {
    return msg.empty() ? QStringLiteral("Printing Successfully completed")
                       : QString::fromStdU16String(msg);
}

// Labels size themselves to their caption.
void SetCaption(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

} // namespace

TMainForm::TMainForm(PrinterSource printerNames, QWidget* parent)
    : QWidget(parent),
      _printerNames(printerNames ? std::move(printerNames) : &TMainForm::SpoolerPrinterNames) {
    CreateControls();
}

TMainForm::~TMainForm() = default;

QStringList TMainForm::SpoolerPrinterNames() {
    // Read once, at first use, and kept for the run, as the platform's printer list always was:
    // printers added or removed while the program runs are not shown.
    static const QStringList names = QPrinterInfo::availablePrinterNames();
    return names;
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_shownOnce)
        return;
    _shownOnce = true;
    if (QScreen* screen = this->screen()) { // centred on the screen
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    InitializeForm();
}

bool TMainForm::event(QEvent* event) {
    // Only the first activation initialises: coming back from another program or from the task
    // bar leaves the list, the versions and the operator's pick as they are.
    if (event->type() == QEvent::WindowActivate && !_activatedOnce) {
        _activatedOnce = true;
        InitializeForm();
    }
    return QWidget::event(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}

void TMainForm::InitializeForm() {
    FillPrinterList();
    GetSDKVersions();
    ShowVersions();
}

void TMainForm::FillPrinterList() {
    cboPrn->SetSortedItems(_printerNames()); // sorted, nothing selected
    cboPrn->setFocus();
}

void TMainForm::GetSDKVersions() {
    m_prn = std::make_unique<TQDXPrinter>();
    TQDXGraphics graphics;
    int32_t major = 0;
    int32_t minor = 0;
    int32_t engLevel = 0;
    m_prn->GetSDKVer(major, minor, engLevel);
    _prnSDKVersion = VersionText(major, minor, engLevel);
    graphics.GetSDKVer(major, minor, engLevel);
    _graphicsSDKVersion = VersionText(major, minor, engLevel);
}

void TMainForm::ShowVersions() {
    SetCaption(lblVersions, QString());
    SetCaption(lblVersions1, QString());
    QString text;
    if (!_graphicsSDKVersion.isEmpty()) {
        gbPrint->setEnabled(true);
        text = QStringLiteral("Graphics: ") + _graphicsSDKVersion + QStringLiteral("; ");
    }
    if (!_prnSDKVersion.isEmpty()) {
        gbMag->setEnabled(true);
        text += QStringLiteral("Printer: ") + _prnSDKVersion + QStringLiteral("; ");
        for (QCheckBox* box : {chkboxFront, chkboxBack, chkboxMagEncoder})
            box->setEnabled(true);
    }
    SetCaption(lblVersions, text);
    SetCaption(lblVersions1, QString());
}

void TMainForm::FormClose() {
    CloseHandleToPrinter();
}

void TMainForm::CloseHandleToPrinter() {
    if (!m_prn)
        return;
    int32_t errValue = 0;
    m_prn->Close(errValue);
}

void TMainForm::btnExitClick() {
    close();
}

void TMainForm::SetStatus(const QString& text) {
    SetCaption(lblStatus, text);
}

void TMainForm::btnSubmitClick() {
    if (_inRequest)
        return;
    _inRequest = true;
    {
        BusyRequest busy;
        _magMessage.clear();
        SetStatus(QString());
        if (!IsPrinterSelected()) {
            SetStatus(QStringLiteral("No Printer Selected"));
        } else {
            const QString name = cboPrn->itemText(cboPrn->currentIndex());
            if (OpenHandleToPrinter(name)) {
                EncodeMagStripe(name);
                PrintCard(name);
                if (!_magMessage.isEmpty())
                    SetStatus(_magMessage + QStringLiteral("; ") + lblStatus->text());
            }
        }
    }
    _inRequest = false;
}

bool TMainForm::IsPrinterSelected() const {
    return cboPrn->currentIndex() >= 0;
}

bool TMainForm::OpenHandleToPrinter(const QString& name) {
    int32_t errValue = -1;
    TQDXPrinter::ArrayReturnTypeFromFunction bytes;
    qdx::StrToByteArray(name.toStdU16String(), bytes);
    const int32_t result = m_prn->Open(bytes.data(), errValue);
    if (result != 1 || errValue != 0) {
        SetStatus(QStringLiteral("Mag Encoder Open Error: ") + QString::number(errValue));
        return false;
    }
    SetStatus(QStringLiteral("Got handle to driver"));
    return true;
}

bool TMainForm::EncodeMagStripe(const QString& name) {
    if (!chkboxMagEncoder->isChecked())
        return false;
    const bool eject = !chkboxFront->isChecked(); // no print follows: the card leaves now
    std::u16string msg;
    m_prn->MagCode(name.toStdU16String(), kTrack1, kTrack2, kTrack3, eject, msg);
    if (msg.empty()) {
        SetStatus(QStringLiteral("Magnetic Encoding : No Errors"));
        return true;
    }
    _magMessage = QString::fromStdU16String(msg);
    return false;
}

bool TMainForm::PrintCard(const QString& name) {
    if (!chkboxFront->isChecked()) {
        SetStatus(QStringLiteral("Front must be checked for printing"));
        return false;
    }
    if (chkboxBack->isChecked()) {
        SetStatus(QStringLiteral("Printing Front & back "));
        SetStatus(PrintFrontAndBack(name));
    } else {
        SetStatus(QStringLiteral("Printing front only"));
        SetStatus(PrintFrontOnly(name));
    }
    return true;
}

QString TMainForm::PrintFrontOnly(const QString& name) {
    std::u16string msg;
    m_prn->PrintFrontSideOnly(name.toStdU16String(), kFrontText, PictureFolder(), msg);
    return PrintStatus(msg);
}

QString TMainForm::PrintFrontAndBack(const QString& name) {
    std::u16string msg;
    m_prn->PrintBothSides(name.toStdU16String(), kFrontText, PictureFolder(), kBackText, msg);
    return PrintStatus(msg);
}

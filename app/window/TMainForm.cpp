#include "window/TMainForm.h"

#include "request/PrinterNames.h"
#include "request/PrinterReadiness.h"
#include "window/BusyRequest.h"
#include "window/PrinterComboBox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// Labels size themselves to their caption.
void SetCaption(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

} // namespace

TMainForm::TMainForm(PrinterSource printerNames, RequestRunner::PrinterFactory makePrinter,
                     QWidget* parent)
    : QWidget(parent), _spoolerList(!printerNames),
      _printerNames(printerNames ? std::move(printerNames) : &SpoolerPrinterNames),
      _runner(std::move(makePrinter)) {
    CreateControls();
    PlaceOnScreen();
    connect(&_runner, &RequestRunner::statusWritten, this, &TMainForm::statusWritten);
    connect(&_runner, &RequestRunner::statusShown, this, &TMainForm::SetStatus);
    connect(&_runner, &RequestRunner::versionsRead, this, &TMainForm::ShowVersions);
    connect(&_runner, &RequestRunner::requestEnded, this, &TMainForm::RequestEnded);
    connect(&_runner, &RequestRunner::closed, this, [this] {
        _handleClosed = true;
        close();
    });
}

TMainForm::~TMainForm() = default;

QString TMainForm::FinishingCardText() {
    return QStringLiteral("Finishing the current card before closing... (close again to stop "
                          "waiting for the printer)");
}

QString TMainForm::StoppedWaitingText() {
    return QStringLiteral("Stopped waiting for the printer: cancelling the card's job before "
                          "closing...");
}

// Centred on the screen before the window is first shown, so it never appears elsewhere first.
void TMainForm::PlaceOnScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect area = geometry();
    area.moveCenter(screen->availableGeometry().center());
    move(area.topLeft());
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_shownOnce)
        return;
    _shownOnce = true;
    InitializeForm();
}

bool TMainForm::event(QEvent* event) {
    // The first activation initialises a second time, as at every start-up; later activations
    // (coming back from another program or from the task bar) leave the list, the versions and the
    // operator's pick as they are.
    if (event->type() == QEvent::WindowActivate && !_activatedOnce) {
        _activatedOnce = true;
        InitializeForm();
    }
    return QWidget::event(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (_handleClosed) {
        QWidget::closeEvent(event);
        return;
    }
    // The window stays until the card in progress is finished and the handle is closed. Closed
    // again, it stops waiting for a print scheduler: the card's job is cancelled, and it goes.
    event->ignore();
    if (_runner.IsClosing()) {
        if (_runner.IsRunning() && !_stoppedWaiting) {
            _stoppedWaiting = true;
            _runner.StopWaiting();
            SetStatus(StoppedWaitingText());
        }
        return;
    }
    if (_runner.IsRunning())
        SetStatus(FinishingCardText()); // and it stays until the window goes
    _runner.Close();
}

void TMainForm::EndSession() {
    close();
    close();
}

void TMainForm::InitializeForm() {
    FillPrinterList();
    _runner.ReadVersions();
}

void TMainForm::FillPrinterList() {
    cboPrn->SetSortedItems(_printerNames()); // sorted, nothing selected
    if (_readinessAsked)
        ShowReadinessWhenRead(); // the tooltips of the list filled again
    cboPrn->setFocus();
}

// The printers are asked on a thread of their own, each within its bound: the list is there at
// once, and each entry's tooltip once the reading is.
void TMainForm::ShowReadinessWhenRead() {
    const auto showTips = [this] {
        const std::vector<spooler::Readiness>& readings = ReadPrinterReadiness();
        cboPrn->SetItemTips([&readings](const QString& name) {
            const spooler::Readiness* reading = ReadinessOf(readings, name);
            return reading ? ReadinessTip(*reading) : QString();
        });
    };
    if (PrinterReadinessRead()) {
        showTips();
        return;
    }
    if (!_readinessPoll) {
        _readinessPoll = new QTimer(this);
        _readinessPoll->setInterval(50);
        connect(_readinessPoll, &QTimer::timeout, this, [this, showTips] {
            if (!PrinterReadinessRead())
                return;
            _readinessPoll->stop();
            showTips();
        });
    }
    _readinessPoll->start();
}

void TMainForm::ShowVersions(const LibraryVersions& versions) {
    _prnSDKVersion = versions.printer;
    _graphicsSDKVersion = versions.graphics;
    SetCaption(lblVersions, QString());
    SetCaption(lblVersions1, QString());
    if (!_graphicsSDKVersion.isEmpty())
        gbPrint->setEnabled(true);
    if (!_prnSDKVersion.isEmpty()) {
        gbMag->setEnabled(true);
        for (QCheckBox* box : {chkboxFront, chkboxBack, chkboxMagEncoder})
            box->setEnabled(true);
    }
    SetCaption(lblVersions, VersionLabelText({_prnSDKVersion, _graphicsSDKVersion}));
    SetCaption(lblVersions1, QString());
    // The printers' readiness is asked once the window has started: it never delays the start.
    if (_spoolerList && !_readinessAsked) {
        _readinessAsked = true;
        ShowReadinessWhenRead();
    }
}

void TMainForm::btnExitClick() {
    close();
}

void TMainForm::SetStatus(const QString& text) {
    SetCaption(lblStatus, text);
}

void TMainForm::btnSubmitClick() {
    RequestOptions options;
    if (IsPrinterSelected())
        options.printer = cboPrn->itemText(cboPrn->currentIndex());
    options.ticked = TickedFrom(chkboxFront->isChecked(), chkboxBack->isChecked(),
                                chkboxMagEncoder->isChecked());
    if (!_runner.Submit(options))
        return; // one request at a time, and none once the window closes
    _busy = std::make_unique<BusyRequest>(std::vector<QWidget*>{btnSubmit, gbPrint, gbMag});
}

void TMainForm::RequestEnded() {
    _busy.reset();
}

bool TMainForm::IsPrinterSelected() const {
    return cboPrn->currentIndex() >= 0;
}

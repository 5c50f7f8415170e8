#include "MainFormApplication.h"

#include "BusyRequest.h"
#include "CQDXPrinter.h"
#include "PrinterComboBox.h"
#include "PrinterNames.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

// A screen frame: texts that replace each other faster than this could never be seen, so the status
// line paints the latest one once per frame.
constexpr int kStatusFrameMs = 16;

// Labels size themselves to their caption.
void SetCaption(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

} // namespace

TMainForm::TMainForm(PrinterSource printerNames, QWidget* parent)
    : QWidget(parent),
      _printerNames(printerNames ? std::move(printerNames) : &SpoolerPrinterNames) {
    CreateControls();
    _statusFrame = new QTimer(this);
    _statusFrame->setSingleShot(true);
    _statusFrame->setInterval(kStatusFrameMs);
    connect(_statusFrame, &QTimer::timeout, this, [this] {
        if (_statusWaiting) {
            _statusWaiting = false;
            SetStatus(_nextStatus);
            _statusFrame->start();
        }
    });
}

TMainForm::~TMainForm() {
    _library.Stop();
}

QString TMainForm::FinishingCardText() {
    return QStringLiteral("Finishing the current card before closing...");
}

void TMainForm::OnLibraryThread(std::function<void()> work, std::function<void()> done) {
    ++_libraryWork;
    _library.Post([this, work = std::move(work), done = std::move(done)] {
        work();
        // Back on the window thread; dropped if the window is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, done] {
                --_libraryWork;
                done();
            },
            Qt::QueuedConnection);
    });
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
    // The window stays until the card in progress is finished and the handle is closed.
    event->ignore();
    if (_closeAsked)
        return;
    _closeAsked = true;
    if (_inRequest)
        SetStatus(FinishingCardText());
    OnLibraryThread([this] { FormClose(); },
                    [this] {
                        _handleClosed = true;
                        close();
                    });
}

void TMainForm::InitializeForm() {
    FillPrinterList();
    auto versions = std::make_shared<LibraryVersions>();
    OnLibraryThread([this, versions] { *versions = GetSDKVersions(); },
                    [this, versions] {
                        _prnSDKVersion = versions->printer;
                        _graphicsSDKVersion = versions->graphics;
                        ShowVersions();
                    });
}

void TMainForm::FillPrinterList() {
    cboPrn->SetSortedItems(_printerNames()); // sorted, nothing selected
    cboPrn->setFocus();
}

LibraryVersions TMainForm::GetSDKVersions() {
    m_prn = std::make_unique<TQDXPrinter>();
    try {
        return ReadLibraryVersions(*m_prn);
    } catch (...) {
        return {}; // version reading reports nothing on failure
    }
}

void TMainForm::ShowVersions() {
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
}

void TMainForm::FormClose() {
    CloseHandleToPrinter();
}

void TMainForm::CloseHandleToPrinter() {
    if (!m_prn)
        return;
    int32_t errValue = 0;
    try {
        m_prn->Close(errValue);
    } catch (...) {
        // Closing reports nothing, and the program ends either way.
    }
}

void TMainForm::btnExitClick() {
    close();
}

void TMainForm::SetStatus(const QString& text) {
    SetCaption(lblStatus, text);
}

void TMainForm::ShowRequestStatus(const QString& text) {
    emit statusWritten(text);
    if (_statusFrame->isActive()) {
        _nextStatus = text;
        _statusWaiting = true;
        return;
    }
    SetStatus(text);
    _statusFrame->start();
}

void TMainForm::btnSubmitClick() {
    if (_inRequest || _closeAsked)
        return;
    _inRequest = true;
    _busy = std::make_unique<BusyRequest>(std::vector<QWidget*>{btnSubmit, gbPrint, gbMag});
    RequestOptions options;
    if (IsPrinterSelected())
        options.printer = cboPrn->itemText(cboPrn->currentIndex());
    options.ticked = TickedFrom(chkboxFront->isChecked(), chkboxBack->isChecked(),
                                chkboxMagEncoder->isChecked());

    auto outcome = std::make_shared<RequestOutcome>();
    OnLibraryThread(
        [this, options, outcome] {
            if (!m_prn)
                m_prn = std::make_unique<TQDXPrinter>();
            CardRequest request(*m_prn, [this](const QString& text) {
                QMetaObject::invokeMethod(
                    this,
                    [this, text] {
                        // While the window waits to close, that stays the line; the final one
                        // still shows.
                        if (!_closeAsked)
                            ShowRequestStatus(text);
                    },
                    Qt::QueuedConnection);
            });
            *outcome = request.Run(options);
        },
        [this, outcome] { RequestEnded(*outcome); });
}

void TMainForm::RequestEnded(const RequestOutcome& outcome) {
    _statusWaiting = false; // the final line replaces whatever waits for the next frame
    if (lblStatus->text() != outcome.finalLine)
        SetStatus(outcome.finalLine);
    _busy.reset();
    _inRequest = false;
}

bool TMainForm::IsPrinterSelected() const {
    return cboPrn->currentIndex() >= 0;
}

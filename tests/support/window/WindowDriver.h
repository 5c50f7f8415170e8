// Drives the operator window as an operator would: the one driver of every window test.
#ifndef WINDOW_DRIVER_H
#define WINDOW_DRIVER_H

#include "window/TMainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// Holds back a window's activation while held, as focus-stealing prevention does.
class HeldActivation : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        return held && event->type() == QEvent::WindowActivate;
    }
    bool held = true;
};

// Until the window has shown what it asked the library thread for.
inline bool WaitForLibrary(TMainForm& form) {
    return QTest::qWaitFor([&] { return !form.IsWorking(); }, 60000);
}

// Shows and activates the window, as at start-up, and waits for the versions.
inline bool StartUp(TMainForm& form) {
    form.show();
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form) && WaitForLibrary(form);
}

// Picks a printer from the list (an empty name picks nothing).
inline void Pick(TMainForm& form, const QString& printer) {
    auto* printers = form.findChild<QComboBox*>("cboPrn");
    printers->setCurrentIndex(printers->findText(printer));
}

inline void Tick(TMainForm& form, Ticked ticked) {
    form.findChild<QCheckBox*>("chkboxFront")->setChecked(Has(ticked, Ticked::Front));
    form.findChild<QCheckBox*>("chkboxBack")->setChecked(Has(ticked, Ticked::Back));
    form.findChild<QCheckBox*>("chkboxMagEncoder")->setChecked(Has(ticked, Ticked::Check));
}

// Starts the window, picks the printer and ticks the boxes.
inline bool PrepareRequest(TMainForm& form, const QString& printer, Ticked ticked) {
    if (!StartUp(form))
        return false;
    Pick(form, printer);
    Tick(form, ticked);
    return true;
}

inline QString StatusLine(TMainForm& form) {
    return form.findChild<QLabel*>("lblStatus")->text();
}

// Presses Submit and returns the request's final line.
inline QString Submit(TMainForm& form) {
    QTest::mouseClick(form.findChild<QPushButton*>("btnSubmit"), Qt::LeftButton);
    WaitForLibrary(form);
    return StatusLine(form);
}

// Presses Exit and waits until the window has closed the handle and gone.
inline bool Exit(TMainForm& form) {
    QTest::mouseClick(form.findChild<QPushButton*>("btnExit"), Qt::LeftButton);
    return QTest::qWaitFor([&] { return !form.isVisible(); }, 60000);
}

#endif

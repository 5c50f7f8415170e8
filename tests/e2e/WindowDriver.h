// Drives the operator window as an operator would, for the end-to-end tests.
#ifndef WINDOW_DRIVER_H
#define WINDOW_DRIVER_H

#include "MainFormApplication.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// Until the window has shown what it asked the library thread for.
inline bool WaitForLibrary(TMainForm& form) {
    return QTest::qWaitFor([&] { return !form.IsWorking(); }, 60000);
}

// Shows and activates the window, picks the printer and ticks the boxes.
inline bool PrepareRequest(TMainForm& form, const QString& printer, Ticked ticked) {
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form) || !WaitForLibrary(form))
        return false;
    auto* printers = form.findChild<QComboBox*>("cboPrn");
    printers->setCurrentIndex(printers->findText(printer));
    form.findChild<QCheckBox*>("chkboxFront")->setChecked(Has(ticked, Ticked::Front));
    form.findChild<QCheckBox*>("chkboxBack")->setChecked(Has(ticked, Ticked::Back));
    form.findChild<QCheckBox*>("chkboxMagEncoder")->setChecked(Has(ticked, Ticked::Check));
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

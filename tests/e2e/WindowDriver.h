// Drives the operator window as an operator would, for the end-to-end tests.
#ifndef WINDOW_DRIVER_H
#define WINDOW_DRIVER_H

#include "MainFormApplication.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// Shows and activates the window, picks the printer and ticks the boxes.
inline bool PrepareRequest(TMainForm& form, const QString& printer, bool front, bool back,
                           bool check) {
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        return false;
    auto* printers = form.findChild<QComboBox*>("cboPrn");
    printers->setCurrentIndex(printers->findText(printer));
    form.findChild<QCheckBox*>("chkboxFront")->setChecked(front);
    form.findChild<QCheckBox*>("chkboxBack")->setChecked(back);
    form.findChild<QCheckBox*>("chkboxMagEncoder")->setChecked(check);
    return true;
}

// Presses Submit and returns the status line.
inline QString Submit(TMainForm& form) {
    QTest::mouseClick(form.findChild<QPushButton*>("btnSubmit"), Qt::LeftButton);
    return form.findChild<QLabel*>("lblStatus")->text();
}

#endif

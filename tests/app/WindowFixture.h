// Starts the operator window on the recording fakes of the card libraries.
#ifndef WINDOW_FIXTURE_H
#define WINDOW_FIXTURE_H

#include "FakeQdx.h"
#include "MainFormApplication.h"
#include "QtPrinting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        fakeqdx::Reset();
        fakeqdx::Response graphics;
        graphics.version = {1, 2, 3};
        fakeqdx::Script("QDXGDIGetSDKVer", graphics);
        fakeqdx::Response printer;
        printer.version = {4, 5, 6};
        fakeqdx::Script("QDXPRNGetSDKVer", printer);
    }

    // A window shown and activated, as at start-up, with the versions shown.
    void Start(const QStringList& printers = {"Card B", "Card A"}) {
        form = std::make_unique<TMainForm>([printers] { return printers; });
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        WaitForLibrary();
    }

    // Until the window has shown what it asked the library thread for.
    void WaitForLibrary() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !form->IsWorking(); }, 20000));
    }

    template <typename Control> Control* Get(const char* name) const {
        auto* control = form->findChild<Control*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QComboBox* Printers() const { return Get<QComboBox>("cboPrn"); }
    QString Status() const { return Get<QLabel>("lblStatus")->text(); }

    void Pick(const QString& printer) {
        Printers()->setCurrentIndex(Printers()->findText(printer));
    }
    void Tick(Ticked ticked) {
        Get<QCheckBox>("chkboxFront")->setChecked(Has(ticked, Ticked::Front));
        Get<QCheckBox>("chkboxBack")->setChecked(Has(ticked, Ticked::Back));
        Get<QCheckBox>("chkboxMagEncoder")->setChecked(Has(ticked, Ticked::Check));
    }
    // Presses Submit and waits for the request's final line.
    void Submit() {
        QTest::mouseClick(Get<QPushButton>("btnSubmit"), Qt::LeftButton);
        WaitForLibrary();
    }
    // Presses Exit and waits for the window to go.
    void Exit() {
        QTest::mouseClick(Get<QPushButton>("btnExit"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 20000));
    }

    std::unique_ptr<TMainForm> form;
};

#endif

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

    // A window shown and activated, as at start-up.
    void Start(const QStringList& printers = {"Card B", "Card A"}) {
        form = std::make_unique<TMainForm>([printers] { return printers; });
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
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
    void Tick(bool front, bool back, bool check) {
        Get<QCheckBox>("chkboxFront")->setChecked(front);
        Get<QCheckBox>("chkboxBack")->setChecked(back);
        Get<QCheckBox>("chkboxMagEncoder")->setChecked(check);
    }
    void Submit() { QTest::mouseClick(Get<QPushButton>("btnSubmit"), Qt::LeftButton); }

    std::unique_ptr<TMainForm> form;
};

#endif

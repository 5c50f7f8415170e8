// Starts the operator window on the recording fakes of the card libraries.
#ifndef WINDOW_FIXTURE_H
#define WINDOW_FIXTURE_H

#include "FakeQdx.h"
#include "QtPrinting.h"
#include "WindowDriver.h"
#include "window/TMainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <future>
#include <gtest/gtest.h>
#include <memory>

// A response that keeps the printer working inside its call until `done` is set: the test plays the
// printer finishing.
inline fakeqdx::Response WorkingUntil(std::promise<void>& done) {
    fakeqdx::Response working;
    std::shared_future<void> release = done.get_future().share();
    working.during = [release] { release.wait(); };
    return working;
}

class Window : public ::testing::Test {
protected:
    void SetUp() override { Restart(); }

    // An empty call log and the libraries' versions, as for a newly started program.
    static void Restart() {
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
        ASSERT_TRUE(StartUp(*form));
    }

    template <typename Control> Control* Get(const char* name) const {
        auto* control = form->findChild<Control*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QComboBox* Printers() const { return Get<QComboBox>("cboPrn"); }
    QString Status() const { return StatusLine(*form); }

    void Pick(const QString& printer) { ::Pick(*form, printer); }
    void Tick(Ticked ticked) { ::Tick(*form, ticked); }
    void Submit() { ::Submit(*form); }
    void Exit() { EXPECT_TRUE(::Exit(*form)); }
    void WaitForLibrary() { EXPECT_TRUE(::WaitForLibrary(*form)); }

    std::unique_ptr<TMainForm> form;
};

#endif

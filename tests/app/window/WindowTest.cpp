// The window's layout, start-up, printer list and closing.
#include "FakeScripts.h"
#include "WindowFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <set>

using fakeqdx::CallNames;
using Names = std::vector<std::string>;

// The form is only constructed here, neither shown nor activated, so this pins the state before
// initialisation: the versions label still says "No Dlls Found" and the three check boxes are
// disabled. StartUpListsPrintersAndShowsVersions checks what changes after that.
TEST_F(Window, ControlsAsDesigned) {
    form = std::make_unique<TMainForm>([] { return QStringList{}; });
    EXPECT_EQ(form->windowTitle(), "Tamsel Sample Code - Printing and Magnetic Encoding");
    EXPECT_EQ(form->size(), QSize(616, 478));
    EXPECT_EQ(form->font().family(), "Tahoma");
    EXPECT_EQ(form->font().pixelSize(), 11);

    // An empty parent name means that the widget holding the control has no object name. Geometry
    // is relative to the parent: chkboxFront at x 32 inside gbPrint at x 24 lies 56 from the left
    // edge of whatever holds gbPrint.
    const struct {
        const char* name;
        const char* parent;
        QRect geometry;
        QString caption;
        bool enabled;
    } controls[] = {
        {"GroupBox1", "", {24, 16, 569, 81}, "DLL Versions:", true},
        {"lblVersions", "GroupBox1", {24, 32, 111, 19}, "No Dlls Found", true},
        {"lblVersions1", "GroupBox1", {24, 63, 5, 19}, "", true},
        {"GroupBox2", "", {24, 104, 569, 73}, "Printers :", true},
        {"cboPrn", "GroupBox2", {24, 24, 449, 27}, "", true},
        {"gbPrint", "", {24, 183, 569, 73}, "Printer Selections:", true},
        {"chkboxFront", "gbPrint", {32, 24, 81, 25}, "Front", false},
        {"chkboxBack", "gbPrint", {160, 24, 81, 25}, "Back", false},
        {"gbMag", "", {24, 262, 569, 73}, "Magnetic Encoder:", true},
        {"chkboxMagEncoder", "gbMag", {32, 24, 81, 25}, "Check", false},
        {"GroupBox5", "", {24, 341, 569, 69}, "Status:", true},
        {"lblStatus", "GroupBox5", {32, 32, 5, 19}, "", true},
        {"btnSubmit", "", {417, 434, 80, 33}, "Submit", true},
        {"btnExit", "", {512, 434, 81, 33}, "Exit", true},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        auto* control = Get<QWidget>(c.name);
        // Get only records a failure for a missing control and still returns null, so the test has
        // to stop here before the pointer is used.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget()->objectName(), c.parent);
        EXPECT_EQ(control->geometry(), c.geometry);
        EXPECT_EQ(control->isEnabled(), c.enabled);
        QString caption;
        // The caption is read differently for each kind of control. QAbstractButton covers the
        // check boxes as well as the push buttons, and a control of no listed kind would compare
        // as an empty caption.
        if (auto* group = qobject_cast<QGroupBox*>(control))
            caption = group->title();
        else if (auto* label = qobject_cast<QLabel*>(control))
            caption = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            caption = button->text();
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            caption = combo->currentText();
        EXPECT_EQ(caption, c.caption);
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            EXPECT_FALSE(box->isChecked());
        }
        // Groups are bold 16, buttons bold 11; everything else takes its group's font.
        const bool button = qobject_cast<QPushButton*>(control) != nullptr;
        const QFont font = control->font();
        EXPECT_EQ(font.family(), "Tahoma");
        EXPECT_EQ(font.pixelSize(), button ? 11 : 16);
        EXPECT_TRUE(font.bold());
    }
    // QFont repeats what was asked for, while QFontInfo tells what the font system matched. The
    // loop above would still pass if another family or a regular face stood in for bold Tahoma;
    // these two lines would not.
    EXPECT_EQ(QFontInfo(Get<QGroupBox>("GroupBox1")->font()).family(), "Tahoma");
    EXPECT_TRUE(QFontInfo(Get<QGroupBox>("GroupBox1")->font()).bold());
}

TEST_F(Window, TabOrderRunsThroughTheControls) {
    Start();
    Printers()->setFocus();
    QStringList order;
    // Seven rounds for six stops: each notes the focus before pressing Tab, so the seventh name
    // shows that the order wraps round to cboPrn.
    for (int i = 0; i < 7; ++i) {
        QWidget* focus = QApplication::focusWidget();
        while (focus && focus->objectName().isEmpty()) // the combo box's own edit field
            focus = focus->parentWidget();
        order << (focus ? focus->objectName() : QString());
        // The key goes to the widget that really has the focus, which for the combo box is its
        // unnamed edit field and not the named parent found above.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, (QStringList{"cboPrn", "chkboxFront", "chkboxBack", "chkboxMagEncoder",
                                  "btnSubmit", "btnExit", "cboPrn"}));
}

TEST_F(Window, StartUpListsPrintersAndShowsVersions) {
    // The mixed case matters: a plain character-code sort would give Beta, Gamma, alpha, zeta, so
    // the expected order holds only if case is ignored.
    Start({"zeta", "Beta", "alpha", "Gamma"});
    QStringList items;
    for (int i = 0; i < Printers()->count(); ++i)
        items << Printers()->itemText(i);
    EXPECT_EQ(items, (QStringList{"alpha", "Beta", "Gamma", "zeta"}));
    // Nothing is preselected although printers exist, so a card cannot go to a printer that nobody
    // picked.
    EXPECT_EQ(Printers()->currentIndex(), -1);
    EXPECT_EQ(Printers()->currentText(), "");
    // The numbers are the ones Restart scripted in SetUp: 1.2.3 for QDXGDIGetSDKVer and 4.5.6 for
    // QDXPRNGetSDKVer.
    EXPECT_EQ(Get<QLabel>("lblVersions")->text(), "Graphics: 1.2.3; Printer: 4.5.6; ");
    EXPECT_EQ(Get<QLabel>("lblVersions1")->text(), "");
    EXPECT_GT(Get<QLabel>("lblVersions")->width(), 111) << "the label grew with its text";
    for (const char* name : {"gbPrint", "gbMag", "chkboxFront", "chkboxBack", "chkboxMagEncoder"})
        EXPECT_TRUE(Get<QWidget>(name)->isEnabled()) << name;
    // Shown, then activated: initialised twice, as the window always has been.
    EXPECT_EQ(fakeqdx::Count("QDXPRNGetSDKVer"), 2);
    EXPECT_EQ(fakeqdx::Count("QDXGDIGetSDKVer"), 2);
    // The printer library is asked first in both rounds, although the label names the graphics
    // version first.
    EXPECT_EQ(CallNames(),
              (Names{"QDXPRNGetSDKVer", "QDXGDIGetSDKVer", "QDXPRNGetSDKVer", "QDXGDIGetSDKVer"}));
}

TEST_F(Window, NoPrintersInstalled) {
    // The empty braces pass an empty list; leaving the argument out would give the fixture's two
    // default printers.
    Start({});
    EXPECT_EQ(Printers()->count(), 0);
    EXPECT_EQ(Printers()->currentIndex(), -1);
    Submit();
    EXPECT_EQ(Status(), "No Printer Selected");
}

TEST_F(Window, ComingBackToTheWindowKeepsListAndPick) {
    Start();
    Pick("Card B");
    // The events are sent by hand, so the test does not hang on how a window manager passes
    // activation around.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(form.get(), &deactivate);
    form->showMinimized();
    form->showNormal();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(form.get(), &activate);
    QApplication::processEvents();
    EXPECT_EQ(Printers()->currentText(), "Card B");
    EXPECT_EQ(Printers()->count(), 2);
    // Both calls date from Start. Another initialisation on coming back would raise the count, and
    // could also refill the list or drop the pick.
    EXPECT_EQ(fakeqdx::Count("QDXPRNGetSDKVer"), 2);
}

TEST_F(Window, TypedTextSelectsTheFirstPrinterItBegins) {
    // The order given here is not the order searched: the window sorts its list without regard to
    // case, so "card p" finds "card printer 1" although "Card Printer 2" is passed in first.
    Start({"Office Laser", "Card Printer 2", "card printer 1", "Card Front"});
    QLineEdit* edit = Printers()->lineEdit();
    const struct {
        const char* typed;
        QString selected; // empty: nothing selected
        QString shown;
    } cases[] = {
        {"card p", "card printer 1", "card printer 1"},
        {"CARD F", "Card Front", "Card Front"},
        {"Card Printer 2", "Card Printer 2", "Card Printer 2"},
        {"o", "Office Laser", "Office Laser"},
        {"Cardx", "", "Cardx"},
        {"zzz", "", "zzz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Pick("Office Laser"); // an earlier pick never survives text that names nothing
        edit->clear();
        QTest::keyClicks(edit, c.typed);
        // In an editable combo box currentText() returns the edit field's text even when no item
        // is selected. The index is therefore tested first; otherwise "zzz" would look like a
        // selected printer.
        EXPECT_EQ(Printers()->currentIndex() >= 0 ? Printers()->currentText() : QString(),
                  c.selected);
        EXPECT_EQ(edit->text(), c.shown);
        if (!c.selected.isEmpty()) { // the completed tail is selected, ready to be typed over
            // For "card p", six characters long, the selected tail is "rinter 1". A name typed
            // whole, such as "Card Printer 2", leaves an empty tail and so no selection.
            EXPECT_EQ(edit->selectedText(), c.shown.mid(static_cast<int>(strlen(c.typed))));
        }
    }
    // Every key completes again, as long as the text begins a name.
    edit->clear();
    // Only the last character of each entry is typed, on top of what the round before left. For
    // "off" the key "f" replaces the selected "fice Laser" after "Of", and the completion then
    // selects "ice Laser".
    for (const QString typed : {"o", "of", "off", "offi"}) {
        QTest::keyClicks(edit, typed.right(1));
        EXPECT_EQ(edit->text(), "Office Laser") << typed.toStdString();
        EXPECT_EQ(edit->selectedText(), QString("Office Laser").mid(typed.size()));
    }
    // A key typed in the middle edits the text in place: nothing is completed, the cursor stays
    // after the key, and the pick follows the text as for any key.
    const struct {
        const char* before;
        int cursor;
        const char* key;
        QString after;
        QString selected; // empty: nothing selected
    } middle[] = {
        {"Crd Front", 1, "a", "Card Front", "Card Front"},
        {"ard printer", 0, "c", "card printer", "card printer 1"},
        {"Ofice", 1, "f", "Office", "Office Laser"},
        {"Card Pinter 9", 6, "r", "Card Printer 9", ""},
    };
    for (const auto& c : middle) {
        SCOPED_TRACE(c.before);
        Pick("Office Laser");
        edit->setText(c.before);
        // setText leaves the cursor at the end, so it is moved afterwards. With "Card Pinter 9"
        // and cursor 6, the "r" lands after "Card P" and gives "Card Printer 9", which begins no
        // name.
        edit->setCursorPosition(c.cursor);
        QTest::keyClicks(edit, c.key);
        EXPECT_EQ(edit->text(), c.after);
        EXPECT_EQ(edit->cursorPosition(), c.cursor + 1);
        EXPECT_FALSE(edit->hasSelectedText());
        // The item's own text is read because it can differ from the edit field: "card printer"
        // stays as typed while "card printer 1" is picked. Index -1 yields an empty string, which
        // matches the cases that select nothing.
        EXPECT_EQ(Printers()->itemText(Printers()->currentIndex()), c.selected);
    }
    // Backspace removes the completion without completing again, and what is left picks nothing
    // unless it names a printer whole.
    edit->clear();
    // Typing "Off" leaves "ice Laser" selected as the completion. The first Backspace deletes just
    // that tail, and the second deletes a typed letter.
    QTest::keyClicks(edit, "Off");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "Off");
    EXPECT_EQ(Printers()->currentIndex(), -1);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "Of");
    EXPECT_EQ(Printers()->currentIndex(), -1);
    // Typed text never becomes an item.
    edit->clear();
    QTest::keyClicks(edit, "New Printer");
    // Return is the key to test, since an editable combo box by default adds the entered text to
    // its list.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Printers()->count(), 4);
    EXPECT_EQ(Printers()->currentIndex(), -1);
}

TEST_F(Window, ClosingClosesTheHandleOnlyWhenOneIsOpen) {
    const struct {
        const char* what;
        int submits;
        bool check;
        int closes; // QDXCloseHandle calls in all
    } cases[] = {
        {"no request", 0, false, 0},
        {"one request without the stripe", 1, false, 1},
        {"two requests without the stripe", 2, false, 2},
        {"one request with the stripe", 1, true, 2},
    };
    // A request's printing handle stays open when the request is done, and it is the one left for
    // closing the window. The stripe has a handle of its own, hence two closes for a single
    // request with the stripe.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is emptied before Start replaces the previous round's window, so a stray close
        // while that window is destroyed would count in this round.
        Restart();
        Start();
        Pick("Card A");
        Tick(c.check ? Ticked::Front | Ticked::Check : Ticked::Front);
        for (int i = 0; i < c.submits; ++i)
            Submit();
        Exit();
        EXPECT_EQ(fakeqdx::Count("QDXCloseHandle"), c.closes);
        EXPECT_EQ(fakeqdx::Count("QDXCloseHandle"), fakeqdx::Count("QDXGetHandle"));
        // Equal totals could still hide one handle closed twice and another left open. Inserting
        // into the set fails for a number already seen, which shows up the repeat.
        const auto closes = fakeqdx::CallsTo("QDXCloseHandle");
        std::set<int64_t> closed;
        for (const auto& close : closes)
            EXPECT_TRUE(closed.insert(close["handle"].number).second) << "closed twice";
    }
}

TEST_F(Window, EveryWayOutClosesTheRequestsHandleExactlyOnce) {
    enum class Way { Exit, LateActivationThenExit, Quit, LateActivationThenQuit };
    const struct {
        const char* what;
        Way way;
    } cases[] = {
        {"Exit", Way::Exit},
        {"the first activation after a request, then Exit", Way::LateActivationThenExit},
        {"the application quits without a close event", Way::Quit},
        {"a late activation, then quit", Way::LateActivationThenQuit},
    };
    // A close that throws is tried all the same, and the window still goes.
    for (const bool closeThrows : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (closeThrows ? ", the close throws" : ""));
            Restart();
            if (closeThrows)
                fakeqdx::Script("QDXCloseHandle", fakeqdx::Throws());
            // Start is not used because it also activates the window. The late cases need a window
            // that is shown and has run a request before its first activation arrives.
            const bool late =
                c.way == Way::LateActivationThenExit || c.way == Way::LateActivationThenQuit;
            form = std::make_unique<TMainForm>([] { return QStringList{"Card A"}; });
            HeldActivation activation;
            activation.held = late;
            form->installEventFilter(&activation);
            form->show();
            if (!late) {
                form->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
            }
            // Showing the window already sets the library to work, so that has to finish before a
            // printer is picked and a request submitted.
            WaitForLibrary();
            Pick("Card A");
            Tick(Ticked::Front);
            Submit();
            ASSERT_EQ(Status(), "Printing Successfully completed");
            if (late) {
                activation.held = false;
                // This initialises the window again while the request's handle is open. The handle
                // must neither be forgotten nor closed a second time on the way out.
                QEvent activate(QEvent::WindowActivate);
                QCoreApplication::sendEvent(form.get(), &activate); // the versions are read again
                WaitForLibrary();
            }
            if (c.way == Way::Exit || c.way == Way::LateActivationThenExit)
                Exit();   // the window goes
            form.reset(); // quit: the window goes with the program, no close event
            // Compared only after the form is destroyed, so for the Exit ways this also proves
            // that the destructor does not repeat the close. A close that throws counts as tried
            // and must not be tried again.
            EXPECT_EQ(fakeqdx::ClosedHandles(), fakeqdx::HandedOutHandles());
        }
    }
}

TEST_F(Window, TheWindowHasItsPlaceBeforeItIsShown) {
    form = std::make_unique<TMainForm>([] { return QStringList{}; });
    const QPoint before = form->pos();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centres are whole pixels, so halves get rounded. The Manhattan length adds both axes, which
    // allows one pixel off in each.
    EXPECT_LE((form->geometry().center() - screen.center()).manhattanLength(), 2);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->pos(), before) << "the window moved after it was shown";
}

namespace {

// Where a group box or a button draws its caption.
QRect CaptionArea(QWidget* widget) {
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        // The option is filled by hand because the widget's own initStyleOption is protected.
        // initFrom takes the font metrics from the widget, so the area returned holds for the font
        // set at the time of the call.
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        option.lineWidth = 1;
        return group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                              QStyle::SC_GroupBoxLabel, group);
    }
    // Anything that is not a group box has to be a push button here; the cast is not checked.
    auto* button = qobject_cast<QPushButton*>(widget);
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

// Dark pixels (grey below the middle) where the widget draws its caption.
int CaptionInk(QWidget* widget, const QRect& area) {
    // On a scaled screen the grabbed image has more pixels than the widget has units. At a scale
    // of 1.5, a caption top of 10 starts at image row 15.
    const QImage image = widget->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    int dark = 0;
    // QRect's bottom and right are the last row and column inside the area, so both loops include
    // them. valid() is asked before pixel() because the area may reach past the image.
    for (int y = int(area.top() * scale); y <= int(area.bottom() * scale); ++y)
        for (int x = int(area.left() * scale); x <= int(area.right() * scale); ++x)
            dark += image.valid(x, y) && qGray(image.pixel(x, y)) < 128;
    return dark;
}

} // namespace

TEST_F(Window, BoldCaptionsCarryClearlyMoreInkThanTheRegularFace) {
    Start();
    for (const char* name :
         {"GroupBox1", "GroupBox2", "gbPrint", "gbMag", "GroupBox5", "btnSubmit", "btnExit"}) {
        SCOPED_TRACE(name);
        QWidget* control = Get<QWidget>(name);
        const QFont bold = control->font();
        QFont regular = bold;
        regular.setBold(false);
        // The area is measured with each font and the two are united, so both counts cover the
        // same pixels. Bold text is usually wider, and counting it within the regular area alone
        // could cut off its end.
        control->setFont(regular);
        const QRect regularArea = CaptionArea(control);
        control->setFont(bold);
        const QRect area = CaptionArea(control).united(regularArea);
        const int boldInk = CaptionInk(control, area);
        control->setFont(regular);
        const int regularInk = CaptionInk(control, area);
        control->setFont(bold);
        // Without this, a caption that drew nothing would pass the next check as 0 against 0.
        ASSERT_GT(regularInk, 0);
        // Bold must have at least 15 % more dark pixels, in whole numbers rounded down: 200
        // regular pixels ask for 230 bold ones, and 101 ask for 116.
        EXPECT_GE(boldInk, regularInk * 115 / 100) << boldInk << " vs " << regularInk;
    }
}

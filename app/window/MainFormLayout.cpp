// The window's controls: positions, sizes, captions, fonts and tab order.
#include "window/PrinterComboBox.h"
#include "window/TMainForm.h"
#include "window/WindowFont.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Makes a control at a fixed place in its parent's coordinates; the parent owns and deletes it.
// The caption setter is picked at compile time, and the discarded branches are not instantiated,
// so a combo box, which has no setText, still compiles. Its caption is ignored.
template <typename Control>
Control* Make(QWidget* parent, const char* name, int left, int top, int width, int height,
              const QString& caption = {}) {
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left, top, width, height);
    if constexpr (std::is_base_of_v<QGroupBox, Control>)
        control->setTitle(caption);
    else if constexpr (!std::is_base_of_v<QComboBox, Control>)
        control->setText(caption);
    return control;
}

} // namespace

// Builds from the outside in: each group box must exist before the controls that take it as
// parent, and all controls before the fonts, tab order and connections that use their pointers.
void TMainForm::CreateControls() {
    setWindowTitle(QStringLiteral("Tamsel Sample Code - Printing and Magnetic Encoding"));
    setFont(Tahoma(11, false));
    setBackgroundRole(QPalette::Button); // the platform's button face
    setAutoFillBackground(true);
    // The group boxes end at 24 + 569 = 593, as does Exit at 512 + 81, which leaves 23 on the
    // right.
    resize(616, 478);

    const QFont groupFont = Tahoma(16, true);
    GroupBox1 =
        Make<QGroupBox>(this, "GroupBox1", 24, 16, 569, 81, QStringLiteral("DLL Versions:"));
    lblVersions =
        Make<QLabel>(GroupBox1, "lblVersions", 24, 32, 111, 19, QStringLiteral("No Dlls Found"));
    lblVersions1 = Make<QLabel>(GroupBox1, "lblVersions1", 24, 63, 5, 19);
    GroupBox2 = Make<QGroupBox>(this, "GroupBox2", 24, 104, 569, 73, QStringLiteral("Printers :"));
    // Relative to its group box: 24, 24 inside a box at 24, 104 lands at 48, 128 in the window.
    cboPrn = Make<PrinterComboBox>(GroupBox2, "cboPrn", 24, 24, 449, 27);
    gbPrint =
        Make<QGroupBox>(this, "gbPrint", 24, 183, 569, 73, QStringLiteral("Printer Selections:"));
    chkboxFront = Make<QCheckBox>(gbPrint, "chkboxFront", 32, 24, 81, 25, QStringLiteral("Front"));
    chkboxBack = Make<QCheckBox>(gbPrint, "chkboxBack", 160, 24, 81, 25, QStringLiteral("Back"));
    gbMag = Make<QGroupBox>(this, "gbMag", 24, 262, 569, 73, QStringLiteral("Magnetic Encoder:"));
    chkboxMagEncoder =
        Make<QCheckBox>(gbMag, "chkboxMagEncoder", 32, 24, 81, 25, QStringLiteral("Check"));
    GroupBox5 = Make<QGroupBox>(this, "GroupBox5", 24, 341, 569, 69, QStringLiteral("Status:"));
    // Five pixels show no readable text, so the label must be resized once it gets one.
    lblStatus = Make<QLabel>(GroupBox5, "lblStatus", 32, 32, 5, 19);
    btnSubmit = Make<QPushButton>(this, "btnSubmit", 417, 434, 80, 33, QStringLiteral("Submit"));
    btnExit = Make<QPushButton>(this, "btnExit", 512, 434, 81, 33, QStringLiteral("Exit"));

    for (QGroupBox* group : {GroupBox1, GroupBox2, gbPrint, gbMag, GroupBox5})
        group->setFont(groupFont); // its labels, box and check boxes take the same font
    for (QPushButton* button : {btnSubmit, btnExit}) {
        button->setFont(Tahoma(11, true));
        // In a dialog an auto-default button can answer Enter pressed in another control; this
        // closes that route to Submit.
        button->setAutoDefault(false);
    }
    // Tab skips disabled widgets, so until these are enabled it goes from the printer box straight
    // to Submit.
    for (QCheckBox* box : {chkboxFront, chkboxBack, chkboxMagEncoder})
        box->setEnabled(false);

    // Each call places its second widget right after its first, so the pairs must run in chain
    // order.
    setTabOrder(cboPrn, chkboxFront);
    setTabOrder(chkboxFront, chkboxBack);
    setTabOrder(chkboxBack, chkboxMagEncoder);
    setTabOrder(chkboxMagEncoder, btnSubmit);
    setTabOrder(btnSubmit, btnExit);

    connect(btnSubmit, &QPushButton::clicked, this, &TMainForm::btnSubmitClick);
    connect(btnExit, &QPushButton::clicked, this, &TMainForm::btnExitClick);
}

#include "window/PrinterComboBox.h"

#include "request/PrinterNames.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

PrinterComboBox::PrinterComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert); // typed text never becomes an item
    setCompleter(nullptr);                // completion is done here, selecting as it goes
    connect(lineEdit(), &QLineEdit::textEdited, this, &PrinterComboBox::OnTextEdited);
    lineEdit()->installEventFilter(this);
}

void PrinterComboBox::NoteKey(const QKeyEvent* event) {
    _deleting = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
}

void PrinterComboBox::keyPressEvent(QKeyEvent* event) {
    NoteKey(event);
    QComboBox::keyPressEvent(event);
}

bool PrinterComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::KeyPress)
        NoteKey(static_cast<QKeyEvent*>(event));
    return QComboBox::eventFilter(watched, event);
}

void PrinterComboBox::SetSortedItems(const QStringList& names) {
    clear();
    addItems(SortedPrinterNames(names));
    setCurrentIndex(-1);
}

void PrinterComboBox::SetItemTips(const std::function<QString(const QString&)>& tipFor) {
    for (int i = 0; i < count(); ++i)
        setItemData(i, tipFor(itemText(i)), Qt::ToolTipRole);
}

int PrinterComboBox::FindFirstBeginning(const QString& typed) const {
    if (typed.isEmpty())
        return -1;
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).startsWith(typed, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

int PrinterComboBox::FindWhole(const QString& text) const {
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void PrinterComboBox::OnTextEdited(const QString& typed) {
    // A deletion edits the text and never completes again: completing would only put back what the
    // operator just removed. What is left picks a printer only when it names one whole, so the box
    // and Submit always agree.
    const bool deleting = _deleting;
    _deleting = false;
    QLineEdit* edit = lineEdit();
    const int cursor = edit->cursorPosition();
    const int match = deleting ? FindWhole(typed) : FindFirstBeginning(typed);
    {
        // Qt would otherwise keep the last pick while the text no longer names it.
        const QSignalBlocker blocker(edit);
        setCurrentIndex(match);
        if (match >= 0 && !deleting && cursor == typed.size()) {
            const QString full = itemText(match);
            edit->setText(full);
            edit->setSelection(full.size(), typed.size() - full.size()); // the completed tail
        } else {
            edit->setText(typed);
            edit->setCursorPosition(cursor);
        }
    }
}

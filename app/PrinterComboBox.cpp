#include "PrinterComboBox.h"

#include "PrinterNames.h"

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

bool PrinterComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        _deleting = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    }
    return QComboBox::eventFilter(watched, event);
}

void PrinterComboBox::SetSortedItems(const QStringList& names) {
    clear();
    addItems(SortedPrinterNames(names));
    setCurrentIndex(-1);
}

void PrinterComboBox::OnTextEdited(const QString& typed) {
    // Completing again after Backspace would only put back what the operator just removed.
    const bool deleting = _deleting;
    _deleting = false;
    int match = -1;
    if (!typed.isEmpty()) {
        for (int i = 0; i < count() && match < 0; ++i)
            if (itemText(i).startsWith(typed, Qt::CaseInsensitive))
                match = i;
    }
    QLineEdit* edit = lineEdit();
    const int cursor = edit->cursorPosition();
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

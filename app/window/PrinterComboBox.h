// The printer drop-down: editable, sorted, completing typed text inline, as the platform's sorted
// auto-completing combo box does.
#ifndef PRINTER_COMBO_BOX_H
#define PRINTER_COMBO_BOX_H

#include <QComboBox>
#include <QStringList>
#include <functional>

class PrinterComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit PrinterComboBox(QWidget* parent = nullptr);

    // Replaces the items with the names, sorted case-insensitively in the user's locale, and
    // selects nothing.
    void SetSortedItems(const QStringList& names);
    // Gives each item the tooltip tipFor returns for its name (none for an empty one).
    void SetItemTips(const std::function<QString(const QString&)>& tipFor);

protected:
    // A real keyboard's keys reach the combo box, which hands them to its edit field directly;
    // keys sent to the edit field itself come through the event filter.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NoteKey(const QKeyEvent* event);
    void OnTextEdited(const QString& typed);
    int FindFirstBeginning(const QString& typed) const;
    int FindWhole(const QString& text) const;

    bool _deleting = false; // the edit in progress comes from Backspace or Delete
};

#endif

// A probe that tests/windows/check-window loads into the unchanged window program under Wine, as a
// Qt generic plugin (QT_QPA_GENERIC_PLUGINS=qdxwindowprobe): the program's widgets draw into one
// native window, so nothing outside the process can read them. Every 50 ms it writes what the
// program's windows show, and where on the screen, to the file named by QDX_WINDOW_PROBE (whole,
// under a temporary name renamed into place), a line per control:
//
//   name TAB class TAB visible TAB enabled TAB checked TAB x TAB y TAB width TAB height TAB text
//   TAB font
//
// (a top-level window's name is "window", its text the caption; a combo box's text is its current
// text, "-" when nothing is selected; the font is the face it resolved to, family/pixels/weight),
// then "status" lines: every status text the window wrote, in order, and "cursor" with the override
// cursor's shape (-1 for none).
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGenericPlugin>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

namespace {

QString Field(QString text) {
    return text.replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString TextOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentIndex() < 0 ? QStringLiteral("-") : combo->currentText();
    return widget->isWindow() ? widget->windowTitle() : QString();
}

// The face the widget's font resolved to: family, pixel size, weight (Qt's scale: 50 normal, 75
// bold).
QString FontOf(const QWidget* widget) {
    const QFontInfo info(widget->font());
    return QStringLiteral("%1/%2/%3").arg(info.family()).arg(info.pixelSize()).arg(info.weight());
}

QString Line(const QString& name, const QWidget* widget) {
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    const QRect frame = widget->isWindow()
                            ? widget->geometry()
                            : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return QStringList{name,
                       QString::fromLatin1(widget->metaObject()->className()),
                       QString::number(widget->isVisible() ? 1 : 0),
                       QString::number(widget->isEnabled() ? 1 : 0),
                       button && button->isCheckable()
                           ? QString::number(button->isChecked() ? 1 : 0)
                           : QStringLiteral("-"),
                       QString::number(frame.x()),
                       QString::number(frame.y()),
                       QString::number(frame.width()),
                       QString::number(frame.height()),
                       Field(TextOf(widget)),
                       FontOf(widget)}
        .join(QLatin1Char('\t'));
}

class WindowProbe : public QObject {
    Q_OBJECT
public:
    explicit WindowProbe(QString path) : _path(std::move(path)) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &WindowProbe::Look);
        timer->start(50);
    }

private slots:
    void StatusWritten(const QString& text) { _statuses << text; }

private:
    void Look() {
        QStringList lines;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            // Every status text, also one replaced before the next look: the probe knows the window
            // only by what Qt's meta-object system tells, so it connects by the signal's signature.
            if (!_connected.contains(window) &&
                window->metaObject()->indexOfSignal("statusWritten(QString)") >= 0) {
                _connected << window;
                connect(window, SIGNAL(statusWritten(QString)), this, SLOT(StatusWritten(QString)));
            }
            lines << Line(QStringLiteral("window"), window);
            for (QWidget* child : window->findChildren<QWidget*>()) {
                const QString name = child->objectName();
                if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
                    lines << Line(name, child);
            }
        }
        for (const QString& status : _statuses)
            lines << QStringLiteral("status\t") + Field(status);
        const QCursor* cursor = QApplication::overrideCursor();
        lines << QStringLiteral("cursor\t") + QString::number(cursor ? cursor->shape() : -1);
        if (lines == _written)
            return;
        QSaveFile file(_path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        if (file.commit())
            _written = lines;
    }

    QString _path;
    QStringList _written;
    QStringList _statuses;
    QList<QPointer<QWidget>> _connected;
};

} // namespace

class WindowProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "WindowProbe.json")
public:
    QObject* create(const QString& /*key*/, const QString& /*parameters*/) override {
        const QString path = qEnvironmentVariable("QDX_WINDOW_PROBE");
        return path.isEmpty() ? nullptr : new WindowProbe(path);
    }
};

#include "WindowProbe.moc"

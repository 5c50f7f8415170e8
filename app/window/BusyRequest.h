// While a request runs: the busy cursor, and clicks and keys aimed at the controls that would start
// or change a request are dropped. Everything else goes on: the window paints, and Exit and the
// close box still answer.
#ifndef BUSY_REQUEST_H
#define BUSY_REQUEST_H

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

class BusyRequest : public QObject {
public:
    explicit BusyRequest(const std::vector<QWidget*>& guarded);
    ~BusyRequest() override;
    BusyRequest(const BusyRequest&) = delete;
    BusyRequest& operator=(const BusyRequest&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsGuarded(QObject* watched) const;

    std::vector<QPointer<QWidget>> _guarded;
};

#endif

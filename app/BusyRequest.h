// While an operator request blocks the window: a busy cursor, and input made meanwhile (clicks,
// keys) is dropped instead of starting another request once this one ends.
#ifndef BUSY_REQUEST_H
#define BUSY_REQUEST_H

#include <QObject>

class BusyRequest : public QObject {
public:
    BusyRequest();
    ~BusyRequest() override;
    BusyRequest(const BusyRequest&) = delete;
    BusyRequest& operator=(const BusyRequest&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

#endif

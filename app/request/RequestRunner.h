// Runs the operator's requests for a face (the window): owns the printer wrapper and the library
// thread that every call into the card libraries goes through, one at a time and in order, so the
// face's thread never waits on a printer. It takes one request at a time and closes once: the
// current card is finished, the handle closed, then `closed` says the face may go.
#ifndef REQUEST_RUNNER_H
#define REQUEST_RUNNER_H

#include "request/CardRequest.h"
#include "request/LibraryThread.h"
#include "request/LibraryVersions.h"
#include "request/QueuedCalls.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class TQDXPrinter;

class RequestRunner : public QObject {
    Q_OBJECT
public:
    using PrinterFactory = std::function<std::unique_ptr<TQDXPrinter>()>;

    // makePrinter makes each printer wrapper (tests inject failures); by default a plain one.
    explicit RequestRunner(PrinterFactory makePrinter = {}, QObject* parent = nullptr);
    // Finishes the work already asked for and closes a handle still open; it never abandons a card
    // half printed.
    ~RequestRunner() override;
    RequestRunner(const RequestRunner&) = delete;
    RequestRunner& operator=(const RequestRunner&) = delete;

    // Reads both libraries' versions through a new printer wrapper, as every initialisation does;
    // versionsRead follows (empty texts when the libraries could not be asked).
    void ReadVersions();
    // Starts a request; false, and nothing happens, while one runs or once Close was asked.
    bool Submit(const RequestOptions& options);
    // Finishes the current card, closes the handle, then emits closed. Asked again, nothing more
    // happens.
    void Close();
    // Stops the current card's wait for a print scheduler (the virtual printer's spooled card: its
    // job is cancelled and the card fails); nothing while no request runs.
    void StopWaiting();

    bool IsRunning() const { return _running; }
    bool IsClosing() const { return _closeAsked; }
    // Library work asked for whose result has not been handed back yet.
    bool IsWorking() const { return _libraryWork > 0; }

signals:
    // Every status text, as the request writes it.
    void statusWritten(const QString& text);
    // What a status line shows: a text replaced within the same screen frame is never shown, the
    // request's final line always is; nothing once Close was asked, so its own text stays.
    void statusShown(const QString& text);
    void versionsRead(const LibraryVersions& versions);
    void requestEnded(const RequestOutcome& outcome);
    void closed();

private:
    // Runs work on the library thread, then done on this object's thread, whatever work did.
    void OnLibraryThread(std::function<void()> work, std::function<void()> done);
    void RunRequest(const RequestOptions& options, RequestOutcome& outcome); // library thread
    void WriteStatus(const QString& text);
    void ShowStatus(const QString& text);
    void EndRequest(const RequestOutcome& outcome);

    PrinterFactory _makePrinter;
    std::unique_ptr<TQDXPrinter> m_prn; // used on the library thread only
    bool _running = false;
    bool _closeAsked = false;
    int _libraryWork = 0;

    QTimer _statusFrame; // runs for a frame after a status text is shown
    QString _shown;      // the last text shown
    QString _nextStatus; // the latest text that came within that frame
    bool _statusWaiting = false;
    QueuedCalls _toThisThread; // what the library thread hands back

    // Last: stopped first on destruction, while everything its work touches still exists.
    LibraryThread _library;
};

#endif

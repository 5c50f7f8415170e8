#include "request/RequestRunner.h"

#include "CQDXPrinter.h"
#include "request/QuietClose.h"
#include "request/StopWaiting.h"

namespace {

// A screen frame: texts that replace each other faster than this could never be seen.
constexpr int kStatusFrameMs = 16;

std::unique_ptr<TQDXPrinter> MakePlainPrinter() {
    return std::make_unique<TQDXPrinter>();
}

} // namespace

RequestRunner::RequestRunner(PrinterFactory makePrinter, QObject* parent)
    : QObject(parent), _makePrinter(makePrinter ? std::move(makePrinter) : &MakePlainPrinter) {
    StopWaitingFile::Instance(); // named for the virtual printer before its first card
    _statusFrame.setSingleShot(true);
    _statusFrame.setInterval(kStatusFrameMs);
    connect(&_statusFrame, &QTimer::timeout, this, [this] {
        if (_statusWaiting) {
            _statusWaiting = false;
            ShowStatus(_nextStatus);
        }
    });
}

RequestRunner::~RequestRunner() {
    // A way out that skipped Close (the application quit, the session ended) still closes the
    // handle, on the library thread like every other call; after Close the wrapper holds none.
    _library.Post([this] { m_prn.reset(); });
    _library.Stop();
}

void RequestRunner::OnLibraryThread(std::function<void()> work, std::function<void()> done) {
    ++_libraryWork;
    _library.Post([this, work = std::move(work), done = std::move(done)] {
        try {
            work();
        } catch (...) {
            // The work reports what it can; its completion must come back all the same, or the
            // face would wait for it forever.
        }
        _toThisThread.Post([this, done] {
            --_libraryWork;
            done();
        });
    });
}

void RequestRunner::ReadVersions() {
    auto versions = std::make_shared<LibraryVersions>();
    OnLibraryThread(
        [this, versions] {
            // The new wrapper replaces the old one, which closes a handle it still holds.
            m_prn = _makePrinter();
            *versions = ReadLibraryVersions(*m_prn); // reports nothing on failure
        },
        [this, versions] { emit versionsRead(*versions); });
}

bool RequestRunner::Submit(const RequestOptions& options) {
    if (_running || _closeAsked)
        return false;
    _running = true;
    StopWaitingFile::Instance().Reset();
    auto outcome = std::make_shared<RequestOutcome>();
    OnLibraryThread([this, options, outcome] { RunRequest(options, *outcome); },
                    [this, outcome] { EndRequest(*outcome); });
    return true;
}

void RequestRunner::RunRequest(const RequestOptions& options, RequestOutcome& outcome) {
    const auto status = [this](const QString& text) {
        _toThisThread.Post([this, text] { WriteStatus(text); });
    };
    try {
        if (!m_prn)
            m_prn = _makePrinter();
    } catch (...) {
        outcome = CardRequest::BrokenOff(std::current_exception(), status);
        return;
    }
    outcome = CardRequest(*m_prn, status).Run(options);
}

void RequestRunner::WriteStatus(const QString& text) {
    emit statusWritten(text);
    if (_statusFrame.isActive()) {
        _nextStatus = text;
        _statusWaiting = true;
        return;
    }
    ShowStatus(text);
}

void RequestRunner::ShowStatus(const QString& text) {
    if (_closeAsked)
        return;
    _shown = text;
    emit statusShown(text);
    _statusFrame.start();
}

void RequestRunner::EndRequest(const RequestOutcome& outcome) {
    _statusWaiting = false; // the final line replaces whatever waits for the next frame
    if (_shown != outcome.finalLine)
        ShowStatus(outcome.finalLine);
    _running = false;
    emit requestEnded(outcome);
}

void RequestRunner::StopWaiting() {
    if (_running)
        StopWaitingFile::Instance().Stop();
}

void RequestRunner::Close() {
    if (_closeAsked)
        return;
    _closeAsked = true;
    _statusWaiting = false;
    OnLibraryThread(
        [this] {
            if (m_prn)
                ClosePrinterQuietly(*m_prn);
        },
        [this] { emit closed(); });
}

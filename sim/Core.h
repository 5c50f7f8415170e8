// The one state behind both virtual libraries: printers by name, handles, graphics contexts and
// the cards in the printers. Every entry point takes its lock.
#ifndef QDXSIM_CORE_H
#define QDXSIM_CORE_H

#include "CardCanvas.h"
#include "CardOutput.h"
#include "CardSpool.h"
#include "Errors.h"
#include "Settings.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qdxsim {

// Handles are handed out in sequence and never reused, so a closed one is told from an unknown one
// without keeping a record of every handle ever closed.
template <typename Entry> class HandleTable {
public:
    HandleTable(uint32_t first, int32_t unknownError, int32_t closedError)
        : _first(first), _next(first), _unknownError(unknownError), _closedError(closedError) {}

    uint32_t Open(Entry entry) {
        const uint32_t handle = _next++;
        _open.emplace(handle, std::move(entry));
        return handle;
    }
    // kOk with the handle's entry, or why there is none.
    int32_t Find(uint32_t handle, Entry*& entry) {
        auto it = _open.find(handle);
        if (it != _open.end()) {
            entry = &it->second;
            return kOk;
        }
        return handle >= _first && handle < _next ? _closedError : _unknownError;
    }
    void Close(uint32_t handle) { _open.erase(handle); }
    // Every open handle counts as closed from now on.
    void CloseAll() { _open.clear(); }
    size_t OpenCount() const { return _open.size(); }

private:
    uint32_t _first;
    uint32_t _next;
    int32_t _unknownError;
    int32_t _closedError;
    std::map<uint32_t, Entry> _open;
};

class Core {
public:
    static Core& Instance();
    ~Core();

    // Applies the settings to a call about to run: waits the configured delay, then returns the
    // error code the call must fail with, if any.
    std::optional<int32_t> BeginCall(const char* function);
    // Records the error code a call ended with.
    void EndCall(const char* function, int32_t code);

    int32_t GetHandle(const char* name, uint32_t* handle, int32_t* prnType);
    int32_t CloseHandle(uint32_t handle);
    int32_t EjectCard(uint32_t handle);
    int32_t ReadMag(uint32_t handle, int32_t mask, char* const buffers[3],
                    int32_t* const lengths[3]);
    int32_t WriteMag(uint32_t handle, int32_t mask, const char* const tracks[3]);

    int32_t InitGraphics(const char* name, uint32_t* hDC);
    // Runs a drawing call on the open graphics context.
    template <typename Draw> int32_t OnCanvas(Draw&& draw) {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_openOrder.empty())
            return kNoGraphicsContext;
        GraphicsContext* context = nullptr;
        _contexts.Find(_openOrder.back(), context);
        context->canvas->SetSpooled(CurrentSettings().spool);
        return draw(*context->canvas);
    }
    int32_t PrintGraphics(uint32_t hDC);
    int32_t ClearGraphics();
    int32_t CloseGraphics(uint32_t hDC);
    int32_t IsPrinterReady(const char* name);

    // For tests: a fresh virtual printer, as a new process has. Every handle and context counts as
    // closed, the cards in the printers are taken away unwritten, the counts start again and the
    // settings are read anew.
    void Reset();

    // For tests and diagnostics: what is still open.
    size_t OpenHandleCount();
    size_t OpenGraphicsCount();
    bool HasCard(const std::string& printer);
    // How often a library function has been called in this process.
    int CallCount(const std::string& function);
    // How many calls to a function ended with an error code (kOk for the successful ones).
    int CallsEndedWith(const std::string& function, int32_t code);

private:
    struct GraphicsContext {
        std::string printer;
        std::unique_ptr<CardCanvas> canvas;
    };

    Core() = default;
    const Settings& CurrentSettings(); // under the lock
    int32_t CheckPrinterName(const char* name);
    // The open check: the name, then on a spooled printer its queue. Takes the lock itself.
    int32_t CheckPrinter(const char* name);
    // Where a printer's cards go when spooling is on (under the lock).
    std::optional<SpoolTarget> SpoolTargetFor(const std::string& printer);
    // Runs a call on the printer a handle was opened on, or returns why there is none.
    template <typename Work> int32_t OnPrinter(uint32_t handle, Work&& work) {
        std::lock_guard<std::mutex> lock(_mutex);
        std::string* printer = nullptr;
        if (const int32_t error = _handles.Find(handle, printer); error != kOk)
            return error;
        return work(*printer);
    }
    Card& CardIn(const std::string& printer);
    // Writes the card out. With job, a card that leaves a spooled printer printed comes back as
    // the job to submit once the lock is released.
    int32_t Eject(const std::string& printer, std::optional<SpoolJob>* job = nullptr);
    // Ejects from a caller holding lock; a spooled card is submitted after the lock is released.
    int32_t EjectAndSpool(std::unique_lock<std::mutex>& lock, const std::string& printer);

    std::mutex _mutex;
    std::vector<std::string> _rawSettings;
    Settings _settings;
    bool _settingsRead = false;
    std::set<std::string> _reportedProblems;
    std::map<std::string, int> _callCounts; // since the fault list took effect
    std::map<std::string, int> _totalCalls;
    std::map<std::pair<std::string, int32_t>, int> _endings;

    HandleTable<std::string> _handles{0x1001, kUnknownHandle, kClosedHandle};
    HandleTable<GraphicsContext> _contexts{0x5001, kUnknownDeviceContext, kClosedDeviceContext};
    std::vector<uint32_t> _openOrder;   // open graphics contexts; drawing goes to the last
    std::map<std::string, Card> _cards; // the card in each printer that holds one
};

} // namespace qdxsim

#endif

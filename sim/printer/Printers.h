// The virtual printers behind both libraries: printers by name, handles, graphics contexts and the
// cards in the printers. Every entry point takes the printers' lock; none holds it while a card's
// delivery may ask the spooler.
#ifndef QDXSIM_PRINTERS_H
#define QDXSIM_PRINTERS_H

#include "base/Errors.h"
#include "delivery/Card.h"
#include "draw/CardCanvas.h"
#include "printer/HandleTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qdxsim {

class Control;
class Delivery;
struct Settings;

class Printers {
public:
    static Printers& Instance();
    ~Printers();
    Printers(const Printers&) = delete;
    Printers& operator=(const Printers&) = delete;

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
        CardCanvas* canvas = DrawingCanvas();
        return canvas ? draw(*canvas) : int32_t{kNoGraphicsContext};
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

private:
    struct GraphicsContext {
        std::string printer;
        std::unique_ptr<CardCanvas> canvas;
    };
    // A card on its way out of its printer, and the way it goes.
    struct LeavingCard {
        std::string printer;
        Card card;
        std::shared_ptr<const Delivery> way;
    };

    explicit Printers(Control& control) : _control(control) {}
    // The rest are called under the lock.
    // The delivery for the settings as they are now, chosen again only when they change.
    const std::shared_ptr<const Delivery>& WayOut();
    std::shared_ptr<const Settings> CurrentSettings();
    int32_t CheckPrinterName(const char* name);
    // The canvas that drawing calls go to, ready for them; nullptr when no context is open.
    CardCanvas* DrawingCanvas();
    // Runs a call on the printer a handle was opened on, or returns why there is none.
    template <typename Work> int32_t OnPrinter(uint32_t handle, Work&& work) {
        std::lock_guard<std::mutex> lock(_mutex);
        std::string* printer = nullptr;
        if (const int32_t error = _handles.Find(handle, printer); error != kOk)
            return error;
        return work(*printer);
    }
    Card& CardIn(const std::string& printer);
    // Takes the printer's card out, to leave once the lock is released; nothing when it holds none.
    std::optional<LeavingCard> TakeCardOut(const std::string& printer);

    // The open check: the name, then whatever the delivery asks. Takes the lock itself.
    int32_t CheckPrinter(const char* name);
    // Whether the stripe of the printer a handle was opened on can be reached. Takes the lock
    // itself.
    int32_t StripeReachable(uint32_t handle);

    Control& _control;
    std::mutex _mutex;
    std::shared_ptr<const Settings> _wayOutChosenFor;
    std::shared_ptr<const Delivery> _wayOut;
    HandleTable<std::string> _handles{0x1001, kUnknownHandle, kClosedHandle};
    HandleTable<GraphicsContext> _contexts{0x5001, kUnknownDeviceContext, kClosedDeviceContext};
    std::set<uint32_t> _stripeToldFor;  // handles whose unreachable stripe the operator was told of
    std::vector<uint32_t> _openOrder;   // open graphics contexts; drawing goes to the last
    std::map<std::string, Card> _cards; // the card in each printer that holds one
};

} // namespace qdxsim

#endif

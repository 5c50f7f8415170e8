/*
 * Keeps the virtual printers' shared state under one mutex: open handles, open graphics contexts
 * and at most one card for each printer name. A card comes in when a stripe or print call first
 * needs it, gathers tracks and up to two sides, and is delivered on eject, when a graphics context
 * closes or at unload. Questions to the delivery that may be slow, and the delivery itself, run
 * without the mutex: methods copy what they need, unlock, and only then call.
 */
#include "printer/Printers.h"

#include "base/Latin1.h"
#include "control/Control.h"
#include "delivery/Delivery.h"
#include "draw/PngEncoder.h"
#include "printer/MagStripe.h"

#include <algorithm>
#include <cstring>

namespace qdxsim {
namespace {

constexpr int32_t kVirtualPrinterType = 1;
constexpr size_t kMaxPrinterNameBytes = 255;

} // namespace

// Control is made first, so it is still there when the printers' cards leave at unload.
Printers& Printers::Instance() {
    static Printers printers(Control::Instance());
    return printers;
}

// Cards still in a printer when the library unloads are written out too, but not spooled: a
// process on its way out is no time to wait for a scheduler.
Printers::~Printers() {
    std::map<std::string, Card> cards;
    std::shared_ptr<const Delivery> way;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        cards.swap(_cards);
        // With no cards no delivery is chosen, and the loop below that would use it does not run.
        if (!cards.empty())
            way = WayOut();
    }
    for (const auto& [printer, card] : cards)
        way->Deliver(printer, card, Departure::ProcessEnding);
}

std::shared_ptr<const Settings> Printers::CurrentSettings() {
    return _control.CurrentSettings();
}

// Chooses a delivery again only when the settings object has changed, comparing pointers and not
// contents. Keeping the old settings in _wayOutChosenFor stops their address from being reused by
// new ones. The caller must hold _mutex, and must copy the pointer to use it after unlocking,
// since a later call may replace _wayOut.
const std::shared_ptr<const Delivery>& Printers::WayOut() {
    std::shared_ptr<const Settings> settings = CurrentSettings();
    if (settings != _wayOutChosenFor) {
        _wayOut = ChooseDelivery(*settings);
        _wayOutChosenFor = std::move(settings);
    }
    return _wayOut;
}

int32_t Printers::CheckPrinterName(const char* name) {
    if (!name)
        return kNullArgument;
    // Looks at no more than 256 bytes, so a name of 255 passes and a longer one is refused without
    // finding its end.
    const size_t length = strnlen(name, kMaxPrinterNameBytes + 1);
    if (length == 0 || length > kMaxPrinterNameBytes)
        return kBadPrinterName;
    const auto& offline = CurrentSettings()->offline;
    // The offline names are compared as UTF-8, so the caller's single-byte name is converted
    // first.
    if (std::find(offline.begin(), offline.end(), Latin1ToUtf8(name)) != offline.end())
        return kPrinterOffline;
    return kOk;
}

// Takes _mutex itself, so it must not be called with the lock held. The offline list is consulted
// first; the delivery is asked only about printers that pass it.
int32_t Printers::CheckPrinter(const char* name) {
    std::shared_ptr<const Delivery> way;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (const int32_t error = CheckPrinterName(name); error != kOk)
            return error;
        way = WayOut();
    }
    return way->MayOpen(name); // a slow scheduler holds up no other caller
}

// Gives the canvas of the context opened last among those still open, or null if none is. The
// result of Find needs no check because _openOrder and _contexts change together under the lock.
CardCanvas* Printers::DrawingCanvas() {
    if (_openOrder.empty())
        return nullptr;
    GraphicsContext* context = nullptr;
    _contexts.Find(_openOrder.back(), context);
    // Set again at each fetch, so changed settings also reach a canvas that is already open. The
    // check holds its own share of the delivery.
    context->canvas->SetPictureCheck(
        [way = WayOut()](int width, int height) { return way->EmbedsPicture(width, height); });
    return context->canvas.get();
}

// A printer takes a card in when an operation first needs one.
Card& Printers::CardIn(const std::string& printer) {
    return _cards[printer];
}

// Needs the lock. The delivery is chosen at the moment the card leaves, so settings changed
// afterwards do not redirect it.
std::optional<Printers::LeavingCard> Printers::TakeCardOut(const std::string& printer) {
    auto it = _cards.find(printer);
    if (it == _cards.end())
        return std::nullopt;
    LeavingCard leaving{printer, std::move(it->second), WayOut()};
    _cards.erase(it);
    return leaving;
}

int32_t Printers::GetHandle(const char* name, uint32_t* handle, int32_t* prnType) {
    if (!handle || !prnType)
        return kNullArgument;
    *handle = 0;
    *prnType = 0;
    if (const int32_t error = CheckPrinter(name); error != kOk)
        return error;
    // Locked only now, as CheckPrinter takes the same mutex and std::mutex cannot be locked twice
    // by one thread.
    std::lock_guard<std::mutex> lock(_mutex);
    *handle = _handles.Open(name);
    *prnType = kVirtualPrinterType;
    return kOk;
}

int32_t Printers::CloseHandle(uint32_t handle) {
    return OnPrinter(handle, [&](const std::string&) -> int32_t {
        _handles.Close(handle);
        // Handle numbers are not reused, so an entry left here would stay for nothing.
        _stripeToldFor.erase(handle);
        return kOk;
    });
}

// The card is out of the printer before its delivery starts, so other callers see a consistent
// printer while it is written and handed on.
int32_t Printers::EjectCard(uint32_t handle) {
    std::optional<LeavingCard> leaving;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        std::string* printer = nullptr;
        if (const int32_t error = _handles.Find(handle, printer); error != kOk)
            return error;
        leaving = TakeCardOut(*printer);
    }
    // An eject without a card is an error, whereas CloseGraphics accepts an empty printer.
    if (!leaving)
        return kNoCard;
    return leaving->way->Deliver(leaving->printer, leaving->card, Departure::Ordinary);
}

// Tells whether the card's way out can take stripe data; WriteMag and ReadMag ask this before they
// touch a card.
int32_t Printers::StripeReachable(uint32_t handle) {
    bool told = false;
    std::string printer;
    std::shared_ptr<const Delivery> way;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        std::string* opened = nullptr;
        if (const int32_t error = _handles.Find(handle, opened); error != kOk)
            return error;
        printer = *opened;
        way = WayOut();
        told = _stripeToldFor.count(handle) != 0;
    }
    // It may tell the operator: never under the lock; and once for the handle, not for each call.
    const int32_t answer = way->TakesStripe(printer, !told);
    // Only a refusal is remembered, so a handle that was accepted so far can still have the
    // operator told if the answer changes.
    if (answer != kOk && !told) {
        std::lock_guard<std::mutex> lock(_mutex);
        _stripeToldFor.insert(handle);
    }
    return answer;
}

int32_t Printers::WriteMag(uint32_t handle, int32_t mask, const char* const tracks[3]) {
    if (const int32_t error = StripeReachable(handle); error != kOk)
        return error;
    return OnPrinter(handle, [&](const std::string& printer) -> int32_t {
        // Bits 0 to 2 select the tracks: 5 means tracks 0 and 2. A mask of 0 is valid and writes
        // nothing, but still brings a card in.
        if (mask < 0 || mask > 7)
            return kBadTrackMask;
        std::array<std::string, kTrackCount> data;
        for (size_t t = 0; t < kTrackCount; ++t) { // every track is checked before any is written
            if (!(mask & (1 << t)))
                continue;
            if (!tracks[t])
                return kNullArgument;
            // Reads at most one byte past the longest valid track, which is enough for CheckTrack
            // to refuse it: on track 0, 77 bytes are taken and give kTrackTooLong.
            data[t].assign(tracks[t], strnlen(tracks[t], MaxTrackLength(t) + 1));
            if (const int32_t error = CheckTrack(t, data[t]); error != kOk)
                return error;
        }
        // The card comes in after all the checks, so a refused write leaves an empty printer
        // empty.
        Card& card = CardIn(printer);
        for (size_t t = 0; t < kTrackCount; ++t)
            if (mask & (1 << t))
                card.tracks[t] = data[t];
        return kOk;
    });
}

int32_t Printers::ReadMag(uint32_t handle, int32_t mask, char* const buffers[3],
                          int32_t* const lengths[3]) {
    if (const int32_t error = StripeReachable(handle); error != kOk)
        return error;
    return OnPrinter(handle, [&](const std::string& printer) -> int32_t {
        if (mask < 0 || mask > 7)
            return kBadTrackMask;
        // A read needs a card too and takes a blank one into an empty printer, even if a buffer is
        // then refused.
        const Card& card = CardIn(printer);
        const std::shared_ptr<const Settings> settings = CurrentSettings();
        std::array<std::string, kTrackCount> data;
        for (size_t t = 0; t < kTrackCount; ++t) { // every track must fit before any is copied
            if (!(mask & (1 << t)))
                continue;
            if (!buffers[t] || !lengths[t])
                return kNullArgument;
            data[t] = ReadBack(t, card.tracks[t], settings->stripe[t]);
            // The terminator counts: 5 characters need a size of 6. Negative sizes are ruled out
            // first, since the cast would turn them into huge ones.
            if (*lengths[t] < 0 || data[t].size() + 1 > static_cast<size_t>(*lengths[t]))
                return kReadBufferTooSmall;
        }
        for (size_t t = 0; t < kTrackCount; ++t) {
            if (!(mask & (1 << t)))
                continue;
            // Copies the terminator but reports the length without it. The caller's size is
            // overwritten, so it has to be set again before the next read.
            std::memcpy(buffers[t], data[t].c_str(), data[t].size() + 1);
            *lengths[t] = static_cast<int32_t>(data[t].size());
        }
        return kOk;
    });
}

int32_t Printers::InitGraphics(const char* name, uint32_t* hDC) {
    if (!hDC)
        return kNullArgument;
    *hDC = 0;
    if (const int32_t error = CheckPrinter(name); error != kOk)
        return error;
    std::lock_guard<std::mutex> lock(_mutex);
    GraphicsContext context;
    context.printer = name;
    context.canvas = std::make_unique<CardCanvas>();
    *hDC = _contexts.Open(std::move(context));
    // Being last in the order makes the new context the target of the drawing calls, until it
    // closes or another opens.
    _openOrder.push_back(*hDC);
    return kOk;
}

int32_t Printers::PrintGraphics(uint32_t hDC) {
    std::string printer;
    std::shared_ptr<const Delivery> way;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        GraphicsContext* context = nullptr;
        if (const int32_t error = _contexts.Find(hDC, context); error != kOk)
            return error;
        printer = context->printer;
        way = WayOut();
    }
    // The job goes where the card goes when it leaves; a way that would refuse it fails the print.
    if (const int32_t error = way->TakesJob(printer); error != kOk)
        return error;
    // The context may have been closed while the lock was free, so it is looked up again and the
    // earlier pointer is not used.
    std::lock_guard<std::mutex> lock(_mutex);
    GraphicsContext* context = nullptr;
    if (const int32_t error = _contexts.Find(hDC, context); error != kOk)
        return error;
    Card& card = CardIn(context->printer);
    if (card.sides.size() >= 2)
        return kNoSideLeft;
    // Encoded before the card is changed, so a failure adds neither pixels nor drawing.
    std::optional<PngBytes> side = EncodePng(context->canvas->Pixels());
    if (!side)
        return kInternalFailure;
    card.sides.push_back(std::move(*side));
    // sides and drawings grow together, one entry each for a printed side. The calls are copied,
    // so clearing the canvas later does not affect this side.
    card.drawings.push_back(context->canvas->Drawing());
    return kOk;
}

int32_t Printers::ClearGraphics() {
    return OnCanvas([](CardCanvas& canvas) {
        canvas.Clear();
        return int32_t{kOk};
    });
}

int32_t Printers::CloseGraphics(uint32_t hDC) {
    std::optional<LeavingCard> leaving;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        GraphicsContext* context = nullptr;
        if (const int32_t error = _contexts.Find(hDC, context); error != kOk)
            return error;
        // Copied because closing the context destroys the entry that holds the name.
        const std::string printer = context->printer;
        _contexts.Close(hDC);
        _openOrder.erase(std::remove(_openOrder.begin(), _openOrder.end(), hDC), _openOrder.end());
        // The print job ends here: a card in the printer leaves it, printed or not.
        leaving = TakeCardOut(printer);
    }
    // The card is found by printer name, so another context on that printer may already have sent
    // it out; that is no error.
    if (!leaving)
        return kOk;
    return leaving->way->Deliver(leaving->printer, leaving->card, Departure::Ordinary);
}

int32_t Printers::IsPrinterReady(const char* name) {
    return CheckPrinter(name);
}

size_t Printers::OpenHandleCount() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _handles.OpenCount();
}

size_t Printers::OpenGraphicsCount() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _contexts.OpenCount();
}

bool Printers::HasCard(const std::string& printer) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Counted rather than indexed, as indexing would put a card in.
    return _cards.count(printer) != 0;
}

// Drops the cards without delivering them. The tables keep counting upwards, so handles from
// before the reset are still reported as closed and not as unknown.
void Printers::Reset() {
    std::lock_guard<std::mutex> lock(_mutex);
    _handles.CloseAll();
    _stripeToldFor.clear();
    _contexts.CloseAll();
    _openOrder.clear();
    _cards.clear();
    _control.Reset();
}

} // namespace qdxsim

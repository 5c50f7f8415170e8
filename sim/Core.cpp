/*
 * Runs the virtual printers' calls against one shared state of cards, handles and graphics
 * contexts. Printing adds a canvas's pixels and drawing calls to the card in the printer, and
 * writing the stripe fills its tracks. Ejecting the card or closing a context writes it to disk
 * and, with spooling on, submits a printed one. One mutex guards the state; some helpers expect it
 * held and others take it themselves, so check which before calling one. Configured delays and
 * talks with the scheduler happen while it is released.
 */
#include "Core.h"

#include "Latin1.h"
#include "PngEncoder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

namespace qdxsim {
namespace {

constexpr int32_t kVirtualPrinterType = 1;
constexpr size_t kMaxPrinterNameBytes = 255;

const char* const kSettingVariables[] = {"QDX_SIM_OUTPUT", "QDX_SIM_OFFLINE",  "QDX_SIM_FAIL",
                                         "QDX_SIM_STRIPE", "QDX_SIM_DELAY_MS", "QDX_SIM_SPOOL",
                                         "CUPS_SERVER",    "XDG_STATE_HOME",   "HOME"};
// Index of QDX_SIM_FAIL in the list above; it must follow if the list is reordered.
constexpr size_t kFailVariable = 2;

// Gives one entry per variable in list order, so two readings compare as a whole: an unset
// variable becomes an empty string, one set to 1 becomes "=1".
std::vector<std::string> ReadRawSettings() {
    std::vector<std::string> raw;
    for (const char* name : kSettingVariables) {
        const char* value = std::getenv(name);
        raw.push_back(value ? std::string("=") + value : std::string()); // unset differs from ""
    }
    return raw;
}

} // namespace

Core& Core::Instance() {
    static Core core;
    return core;
}

// Cards still in a printer when the library unloads are written out too, but not spooled: a
// process on its way out is no time to wait for a scheduler.
Core::~Core() {
    std::lock_guard<std::mutex> lock(_mutex);
    // Eject removes the card even when it could not be written, so the loop comes to an end.
    while (!_cards.empty())
        Eject(_cards.begin()->first);
}

// Reads the environment at each call but parses it only after a change, so settings can change
// while the process runs. The reference is to the shared member: use it only while the lock is
// held.
const Settings& Core::CurrentSettings() {
    std::vector<std::string> raw = ReadRawSettings();
    if (_settingsRead && raw == _rawSettings)
        return _settings;
    // Before the first reading the saved list is empty, so _settingsRead must be tested before the
    // list is indexed.
    if (!_settingsRead || raw[kFailVariable] != _rawSettings[kFailVariable])
        _callCounts.clear(); // "@n" counts from when the fault list took effect
    std::vector<std::string> problems;
    _settings = ParseSettings([](const char* name) { return std::getenv(name); }, problems);
    for (const std::string& problem : problems) {
        // insert tells whether the text is new, so a problem is printed once however often the
        // settings are parsed.
        if (_reportedProblems.insert(problem).second)
            std::cerr << "qdx-virtual-printer: " << problem << std::endl;
    }
    _rawSettings = std::move(raw);
    _settingsRead = true;
    return _settings;
}

std::optional<int32_t> Core::BeginCall(const char* function) {
    int delayMs = 0;
    std::optional<int32_t> fault;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        const Settings& settings = CurrentSettings();
        delayMs = settings.delayMs;
        ++_totalCalls[function];
        const int n = ++_callCounts[function];
        // The loop does not stop at a match, so the last matching rule wins. A rule with number 3
        // hits the third call only, one with number 0 hits them all.
        for (const FaultRule& rule : settings.faults) {
            if (rule.function == function && (rule.callNumber == 0 || rule.callNumber == n))
                fault = rule.code;
        }
    }
    // The lock is released by now, so a delayed call does not hold up the others.
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    return fault;
}

int32_t Core::CheckPrinterName(const char* name) {
    if (!name)
        return kNullArgument;
    // Looks at 256 bytes at most, enough to tell a name of 255 from a longer one.
    const size_t length = strnlen(name, kMaxPrinterNameBytes + 1);
    if (length == 0 || length > kMaxPrinterNameBytes)
        return kBadPrinterName;
    const auto& offline = CurrentSettings().offline;
    if (std::find(offline.begin(), offline.end(), Latin1ToUtf8(name)) != offline.end())
        return kPrinterOffline;
    return kOk;
}

// Must be called without the lock, which a thread cannot take twice. The target holds its own copy
// of the names, so it can be used after the lock is released.
int32_t Core::CheckPrinter(const char* name) {
    std::optional<SpoolTarget> target;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (const int32_t error = CheckPrinterName(name); error != kOk)
            return error;
        target = SpoolTargetFor(name);
    }
    if (!target)
        return kOk;
    if (const int32_t error = CheckQueueName(target->queue); error != kOk)
        return error;
    return CheckQueue(*target); // a slow scheduler holds up no other caller
}

std::optional<SpoolTarget> Core::SpoolTargetFor(const std::string& printer) {
    const Settings& settings = CurrentSettings();
    if (!settings.spool)
        return std::nullopt;
    return SpoolTarget{settings.cupsServer, Latin1ToUtf8(printer)};
}

// A printer takes a card in when an operation first needs one.
Card& Core::CardIn(const std::string& printer) {
    return _cards[printer];
}

// Expects the lock held. The card is gone afterwards even if writing failed, so the eject cannot
// be repeated. A job is filled in only when the folder was written and a side was printed; a card
// with stripe data alone is not spooled.
int32_t Core::Eject(const std::string& printer, std::optional<SpoolJob>* job) {
    auto it = _cards.find(printer);
    if (it == _cards.end())
        return kNoCard;
    Card& card = it->second;
    const std::filesystem::path folder = WriteCard(CurrentSettings().outputDir, printer, card);
    if (job && !folder.empty() && !card.drawings.empty()) {
        if (std::optional<SpoolTarget> target = SpoolTargetFor(printer))
            *job = SpoolJob{std::move(*target), folder, std::move(card.drawings)};
    }
    // printer may refer to this entry's own key, as it does in the destructor, so it must not be
    // used after the erase.
    _cards.erase(it);
    return folder.empty() ? kOutputFailed : kOk;
}

// The card is out of the printer and its folder written before the scheduler is talked to, so
// other callers see a consistent printer meanwhile.
int32_t Core::EjectAndSpool(std::unique_lock<std::mutex>& lock, const std::string& printer) {
    std::optional<SpoolJob> job;
    const int32_t code = Eject(printer, &job);
    lock.unlock();
    // A job exists only when Eject returned kOk, so the result of SpoolCard hides no earlier
    // error.
    return job ? SpoolCard(*job) : code;
}

// Both results are set to 0 before the name is checked, so a refused name leaves no old handle
// behind.
int32_t Core::GetHandle(const char* name, uint32_t* handle, int32_t* prnType) {
    if (!handle || !prnType)
        return kNullArgument;
    *handle = 0;
    *prnType = 0;
    if (const int32_t error = CheckPrinter(name); error != kOk)
        return error;
    std::lock_guard<std::mutex> lock(_mutex);
    *handle = _handles.Open(name);
    *prnType = kVirtualPrinterType;
    return kOk;
}

int32_t Core::CloseHandle(uint32_t handle) {
    return OnPrinter(handle, [&](const std::string&) -> int32_t {
        _handles.Close(handle);
        return kOk;
    });
}

// Takes the lock itself instead of going through OnPrinter, because EjectAndSpool has to release
// it before the scheduler is called.
int32_t Core::EjectCard(uint32_t handle) {
    std::unique_lock<std::mutex> lock(_mutex);
    std::string* printer = nullptr;
    if (const int32_t error = _handles.Find(handle, printer); error != kOk)
        return error;
    return EjectAndSpool(lock, *printer);
}

int32_t Core::WriteMag(uint32_t handle, int32_t mask, const char* const tracks[3]) {
    return OnPrinter(handle, [&](const std::string& printer) -> int32_t {
        if (CurrentSettings().spool)
            return kNoEncoderOnSpooledPrinter; // a spooler has no way to a card printer's encoder
        if (mask < 0 || mask > 7)
            return kBadTrackMask;
        std::array<std::string, kTrackCount> data;
        for (size_t t = 0; t < kTrackCount; ++t) { // every track is checked before any is written
            // Bit t selects track t + 1: mask 5 means tracks 1 and 3.
            if (!(mask & (1 << t)))
                continue;
            if (!tracks[t])
                return kNullArgument;
            // Copies up to one character beyond the limit, so an overlong track reaches CheckTrack
            // overlong instead of cut to a length that fits.
            data[t].assign(tracks[t], strnlen(tracks[t], MaxTrackLength(t) + 1));
            if (const int32_t error = CheckTrack(t, data[t]); error != kOk)
                return error;
        }
        // Only now is a card taken in, so a refused write leaves an empty printer empty. Tracks
        // outside the mask keep their data.
        Card& card = CardIn(printer);
        for (size_t t = 0; t < kTrackCount; ++t)
            if (mask & (1 << t))
                card.tracks[t] = data[t];
        return kOk;
    });
}

int32_t Core::ReadMag(uint32_t handle, int32_t mask, char* const buffers[3],
                      int32_t* const lengths[3]) {
    return OnPrinter(handle, [&](const std::string& printer) -> int32_t {
        if (CurrentSettings().spool)
            return kNoEncoderOnSpooledPrinter; // a spooler has no way to a card printer's encoder
        if (mask < 0 || mask > 7)
            return kBadTrackMask;
        // A read takes a card in as well, and it stays there even if the read fails, so a later
        // EjectCard finds one.
        const Card& card = CardIn(printer);
        std::array<std::string, kTrackCount> data;
        for (size_t t = 0; t < kTrackCount; ++t) { // every track must fit before any is copied
            if (!(mask & (1 << t)))
                continue;
            if (!buffers[t] || !lengths[t])
                return kNullArgument;
            data[t] = ReadBack(t, card.tracks[t], CurrentSettings().stripe[t]);
            // The terminating zero needs room too: 10 characters need a length of 11, though 10 is
            // reported back. A negative length is caught before the cast would make it huge.
            if (*lengths[t] < 0 || data[t].size() + 1 > static_cast<size_t>(*lengths[t]))
                return kReadBufferTooSmall;
        }
        for (size_t t = 0; t < kTrackCount; ++t) {
            if (!(mask & (1 << t)))
                continue;
            std::memcpy(buffers[t], data[t].c_str(), data[t].size() + 1);
            *lengths[t] = static_cast<int32_t>(data[t].size());
        }
        return kOk;
    });
}

int32_t Core::InitGraphics(const char* name, uint32_t* hDC) {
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
    // The new context receives the drawing calls until it is closed; then they go to the one
    // opened before it that is still open.
    _openOrder.push_back(*hDC);
    return kOk;
}

int32_t Core::PrintGraphics(uint32_t hDC) {
    std::optional<SpoolTarget> target;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        GraphicsContext* context = nullptr;
        if (const int32_t error = _contexts.Find(hDC, context); error != kOk)
            return error;
        target = SpoolTargetFor(context->printer);
    }
    // The job goes to the queue when the card leaves; a queue that would refuse it fails the print.
    if (target) {
        if (const int32_t error = ValidateCardJob(*target, CardJobName("")); error != kOk)
            return error;
    }
    // Another thread may have closed the context during the queue check, so it is looked up again.
    std::lock_guard<std::mutex> lock(_mutex);
    GraphicsContext* context = nullptr;
    if (const int32_t error = _contexts.Find(hDC, context); error != kOk)
        return error;
    Card& card = CardIn(context->printer);
    if (card.sides.size() >= 2)
        return kNoSideLeft;
    std::optional<PngBytes> side = EncodePng(context->canvas->Pixels());
    if (!side)
        return kInternalFailure;
    // Sides and drawings grow together, so one index means the same side in both. The canvas is
    // not cleared: without ClearGraphics the next side starts with this one's content.
    card.sides.push_back(std::move(*side));
    card.drawings.push_back(context->canvas->Drawing());
    return kOk;
}

int32_t Core::ClearGraphics() {
    return OnCanvas([](CardCanvas& canvas) {
        canvas.Clear();
        return int32_t{kOk};
    });
}

int32_t Core::CloseGraphics(uint32_t hDC) {
    std::unique_lock<std::mutex> lock(_mutex);
    GraphicsContext* context = nullptr;
    if (const int32_t error = _contexts.Find(hDC, context); error != kOk)
        return error;
    // Copied because closing the context destroys the entry that holds the name.
    const std::string printer = context->printer;
    // Closing comes before the eject, so the context is gone even when the eject reports an error.
    _contexts.Close(hDC);
    _openOrder.erase(std::remove(_openOrder.begin(), _openOrder.end(), hDC), _openOrder.end());
    // The print job ends here: a card in the printer leaves it, printed or not.
    return _cards.count(printer) != 0 ? EjectAndSpool(lock, printer) : kOk;
}

int32_t Core::IsPrinterReady(const char* name) {
    return CheckPrinter(name);
}

size_t Core::OpenHandleCount() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _handles.OpenCount();
}

size_t Core::OpenGraphicsCount() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _contexts.OpenCount();
}

bool Core::HasCard(const std::string& printer) {
    std::lock_guard<std::mutex> lock(_mutex);
    return _cards.count(printer) != 0;
}

// The tables keep their next number, so handles from before count as closed, not unknown.
// _reportedProblems is kept too, so a problem already printed is not printed again.
void Core::Reset() {
    std::lock_guard<std::mutex> lock(_mutex);
    _handles.CloseAll();
    _contexts.CloseAll();
    _openOrder.clear();
    _cards.clear();
    _callCounts.clear();
    _totalCalls.clear();
    _endings.clear();
    _settingsRead = false;
}

void Core::EndCall(const char* function, int32_t code) {
    std::lock_guard<std::mutex> lock(_mutex);
    ++_endings[{function, code}];
}

int Core::CallsEndedWith(const std::string& function, int32_t code) {
    std::lock_guard<std::mutex> lock(_mutex);
    // find leaves the map as it is, where [] would add an entry for a pair that never occurred.
    auto it = _endings.find({function, code});
    return it == _endings.end() ? 0 : it->second;
}

int Core::CallCount(const std::string& function) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _totalCalls.find(function);
    return it == _totalCalls.end() ? 0 : it->second;
}

} // namespace qdxsim

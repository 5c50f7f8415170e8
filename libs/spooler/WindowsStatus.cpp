#include "spooler/WindowsStatus.h"

#ifdef _WIN32
#include <windows.h>
#include <winspool.h>
#endif

namespace spooler {

namespace {

using namespace windows_status;

#ifdef _WIN32
// The values are the system's (MinGW-w64's winspool.h lacks the two newest, SERVER_OFFLINE and
// DRIVER_UPDATE_NEEDED).
static_assert(kPaused == PRINTER_STATUS_PAUSED);
static_assert(kError == PRINTER_STATUS_ERROR);
static_assert(kPendingDeletion == PRINTER_STATUS_PENDING_DELETION);
static_assert(kPaperJam == PRINTER_STATUS_PAPER_JAM);
static_assert(kPaperOut == PRINTER_STATUS_PAPER_OUT);
static_assert(kManualFeed == PRINTER_STATUS_MANUAL_FEED);
static_assert(kPaperProblem == PRINTER_STATUS_PAPER_PROBLEM);
static_assert(kOffline == PRINTER_STATUS_OFFLINE);
static_assert(kIoActive == PRINTER_STATUS_IO_ACTIVE);
static_assert(kBusy == PRINTER_STATUS_BUSY);
static_assert(kPrinting == PRINTER_STATUS_PRINTING);
static_assert(kOutputBinFull == PRINTER_STATUS_OUTPUT_BIN_FULL);
static_assert(kNotAvailable == PRINTER_STATUS_NOT_AVAILABLE);
static_assert(kWaiting == PRINTER_STATUS_WAITING);
static_assert(kProcessing == PRINTER_STATUS_PROCESSING);
static_assert(kInitializing == PRINTER_STATUS_INITIALIZING);
static_assert(kWarmingUp == PRINTER_STATUS_WARMING_UP);
static_assert(kTonerLow == PRINTER_STATUS_TONER_LOW);
static_assert(kNoToner == PRINTER_STATUS_NO_TONER);
static_assert(kPagePunt == PRINTER_STATUS_PAGE_PUNT);
static_assert(kUserIntervention == PRINTER_STATUS_USER_INTERVENTION);
static_assert(kOutOfMemory == PRINTER_STATUS_OUT_OF_MEMORY);
static_assert(kDoorOpen == PRINTER_STATUS_DOOR_OPEN);
static_assert(kServerUnknown == PRINTER_STATUS_SERVER_UNKNOWN);
static_assert(kPowerSave == PRINTER_STATUS_POWER_SAVE);
static_assert(kAttributeWorkOffline == PRINTER_ATTRIBUTE_WORK_OFFLINE);
#endif

// A flag and the IPP keyword it means, in a card printer's sense (the driver's toner is the
// ribbon). Where IPP has no keyword for a flag, the keyword says the flag in IPP's way, with the
// severity its meaning has for a job, and words of its own.
struct FlagReason {
    uint32_t flag;
    const char* keyword;
    const char* words; // nullptr: the words every printer's reason has
};

const FlagReason kStatusReasons[] = {
    {kPaused, "paused", nullptr},
    {kError, "other-error", nullptr},
    {kPendingDeletion, "deactivated-warning", "the printer is being deleted"},
    {kPaperJam, "media-jam-error", nullptr},
    {kPaperOut, "media-empty-error", nullptr},
    {kManualFeed, "media-needed-error", nullptr},
    {kPaperProblem, "media-problem-error", "the cards cannot be fed"},
    {kOffline, "offline-report", nullptr},
    {kOutputBinFull, "output-area-full-error", nullptr},
    {kNotAvailable, "not-available-error", "the printer is not available"},
    {kInitializing, "initializing-report", "the printer is starting"},
    {kWarmingUp, "warming-up-report", "the printer is warming up"},
    {kTonerLow, "marker-supply-low-warning", nullptr},
    {kNoToner, "marker-supply-empty-error", nullptr},
    {kPagePunt, "page-punt-warning", "the printer could not print a side as it was sent"},
    {kUserIntervention, "user-intervention-required-error",
     "the printer waits for someone to act on it"},
    {kOutOfMemory, "interpreter-resource-unavailable-error", "the printer ran out of memory"},
    {kDoorOpen, "door-open-error", nullptr},
    {kServerUnknown, "server-unknown-error", "the print server is unknown"},
    {kPowerSave, "power-save-report", "the printer is saving power"},
    {kServerOffline, "server-offline-error", "the print server is offline"},
    {kDriverUpdateNeeded, "driver-update-needed-warning", "the printer's driver needs an update"},
};

Reason ReasonFor(const char* keyword, const char* words) {
    Reason reason = ReasonOf(keyword);
    if (words)
        reason.words = words;
    return reason;
}

constexpr uint32_t kBusyFlags = kIoActive | kBusy | kPrinting | kProcessing;

} // namespace

Readiness ReadinessFromWindowsStatus(const std::string& printer, uint32_t status,
                                     uint32_t attributes) {
    Readiness reading;
    reading.printer = printer;
    reading.source = Source::Spooler;
    reading.readAt = std::chrono::system_clock::now();
    reading.acceptingJobs = (status & kPendingDeletion) == 0;
    for (const FlagReason& flag : kStatusReasons) {
        if ((status & flag.flag) != 0)
            reading.reasons.push_back(ReasonFor(flag.keyword, flag.words));
    }
    // Working offline by the operator's choice holds jobs as a printer that went offline does.
    if ((attributes & kAttributeWorkOffline) != 0 && (status & kOffline) == 0)
        reading.reasons.push_back(ReasonFor("offline-report", nullptr));
    const bool busy = (status & kBusyFlags) != 0;
    // A printer in error that still works on a job is printing; one paused is stopped regardless.
    if ((status & kPaused) != 0 || ((status & kError) != 0 && !busy))
        reading.state = PrinterState::Stopped;
    else if (busy)
        reading.state = PrinterState::Printing;
    else
        reading.state = PrinterState::Idle;
    return reading;
}

} // namespace spooler

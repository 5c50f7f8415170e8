// The Windows spooler's account of a printer (PRINTER_INFO_2's Status and Attributes, as its
// driver last reported them) in the same reading as every other printer's: the flags become
// printer-state-reasons keywords, so an operator reads "the card hopper is empty" on every
// platform. The flags' values are Windows' own; the mapping is plain code, tested everywhere.
#ifndef SPOOLER_WINDOWS_STATUS_H
#define SPOOLER_WINDOWS_STATUS_H

#include "spooler/Readiness.h"

#include <cstdint>
#include <string>
#include <vector>

namespace spooler {

namespace windows_status {
// PRINTER_STATUS_* (winspool.h).
constexpr uint32_t kPaused = 0x00000001;
constexpr uint32_t kError = 0x00000002;
constexpr uint32_t kPendingDeletion = 0x00000004;
constexpr uint32_t kPaperJam = 0x00000008;
constexpr uint32_t kPaperOut = 0x00000010;
constexpr uint32_t kManualFeed = 0x00000020;
constexpr uint32_t kPaperProblem = 0x00000040;
constexpr uint32_t kOffline = 0x00000080;
constexpr uint32_t kIoActive = 0x00000100;
constexpr uint32_t kBusy = 0x00000200;
constexpr uint32_t kPrinting = 0x00000400;
constexpr uint32_t kOutputBinFull = 0x00000800;
constexpr uint32_t kNotAvailable = 0x00001000;
constexpr uint32_t kWaiting = 0x00002000;
constexpr uint32_t kProcessing = 0x00004000;
constexpr uint32_t kInitializing = 0x00008000;
constexpr uint32_t kWarmingUp = 0x00010000;
constexpr uint32_t kTonerLow = 0x00020000;
constexpr uint32_t kNoToner = 0x00040000;
constexpr uint32_t kPagePunt = 0x00080000;
constexpr uint32_t kUserIntervention = 0x00100000;
constexpr uint32_t kOutOfMemory = 0x00200000;
constexpr uint32_t kDoorOpen = 0x00400000;
constexpr uint32_t kServerUnknown = 0x00800000;
constexpr uint32_t kPowerSave = 0x01000000;
constexpr uint32_t kServerOffline = 0x02000000;
constexpr uint32_t kDriverUpdateNeeded = 0x04000000;
// PRINTER_ATTRIBUTE_WORK_OFFLINE: the operator set the printer to work offline.
constexpr uint32_t kAttributeWorkOffline = 0x00000400;
} // namespace windows_status

// The reading of one printer from its Windows spooler status: state, reasons (in the order of the
// flags' bits), source Spooler. The spooler keeps no supplies and no message.
Readiness ReadinessFromWindowsStatus(const std::string& printer, uint32_t status,
                                     uint32_t attributes);

#ifdef _WIN32
// Every printer the Windows spooler lists (local ones and connections), read in one question; empty
// when the spooler cannot be asked.
std::vector<Readiness> ReadWindowsSpooler();
#endif

} // namespace spooler

#endif

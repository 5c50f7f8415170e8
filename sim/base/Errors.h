// Error codes of the virtual card printer; sim/README.md lists them for integrators.
#ifndef QDXSIM_ERRORS_H
#define QDXSIM_ERRORS_H

#include <cstdint>

namespace qdxsim {

// Numbers the ways a call can fail, with kOk as 0 for success. The 100s cover printers, handles,
// output and spooling, the 200s graphics and barcodes, the 300s the magnetic stripe. The enum is
// unscoped over int32_t, so its values become the int32_t results of the calls without a cast.
enum Error : int32_t {
    kOk = 0,
    kNullArgument = 100,
    kBadPrinterName = 101,
    kPrinterOffline = 102,
    kUnknownHandle = 103,
    kClosedHandle = 104,
    kNoCard = 105,
    kOutputFailed = 106,
    kInternalFailure = 107,
    kSpoolerUnreachable = 110,
    kQueueNotListed = 111,
    kQueueStopped = 112,
    kQueueRejectsJobs = 113,
    kNotAQueueName = 114,
    kJobRefused = 115,
    kNoEncoderOnSpooledPrinter = 116,
    kQueueTakesNoPdf = 117,
    kJobAborted = 118,
    kJobCancelled = 119,
    kJobStopped = 120,
    kJobNotDoneInTime = 121,
    kJobEndedUnseen = 122,
    kLoginWanted = 123,
    kStoppedWaiting = 124,
    kPrinterCannotPrint = 125,
    kSchedulerRefuses = 126,
    kNoGraphicsContext = 200,
    kUnknownDeviceContext = 201,
    kClosedDeviceContext = 202,
    kBadGeometry = 203,
    kPictureUnreadable = 204,
    kUnsupportedBarcodeType = 205,
    kBarcodeDataInvalid = 206,
    kUnsupportedRotation = 207,
    kNoSideLeft = 208,
    kBadTrackMask = 300,
    kTrackCharacterInvalid = 301,
    kTrackTooLong = 302,
    kReadBufferTooSmall = 303,
};

} // namespace qdxsim

#endif

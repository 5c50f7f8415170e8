// Scripts for the recording fakes shared by the sdk and app tests: a failing call, and the call
// sequences of each job.
#ifndef FAKE_SCRIPTS_H
#define FAKE_SCRIPTS_H

#include "FakeQdx.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace fakeqdx {

using Names = std::vector<std::string>;

// A call that returns 0 with this error code.
inline Response Fails(int32_t err) {
    Response r;
    r.result = 0;
    r.err = err;
    return r;
}

// A call that returns 1 with this error code.
inline Response Reports(int32_t err) {
    Response r;
    r.err = err;
    return r;
}

// A call that throws FakeFailure.
inline Response Throws() {
    Response r;
    r.throwError = true;
    return r;
}

// The handles the fakes handed out, in order (0x101, 0x102, ... when QDXGetHandle is not scripted
// otherwise), and the handles closed, in order.
inline std::vector<int64_t> HandedOutHandles() {
    std::vector<int64_t> handles;
    for (int n = 1; n <= Count("QDXGetHandle"); ++n)
        handles.push_back(0x100 + n);
    return handles;
}
inline std::vector<int64_t> ClosedHandles() {
    std::vector<int64_t> handles;
    for (const Call& call : CallsTo("QDXCloseHandle"))
        handles.push_back(call["handle"].number);
    return handles;
}

inline Names Join(std::initializer_list<Names> parts) {
    Names all;
    for (const Names& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The window's open check.
const Names kOpen = {"QDXGetHandle"};
// The stripe job, which closes the handle the open check left before it opens its own.
const Names kMagNoEject = {"QDXCloseHandle", "QDXGetHandle", "QDXPRNWriteMag", "QDXPRNReadMag",
                           "QDXCloseHandle"};
const Names kMagEject = {"QDXCloseHandle", "QDXGetHandle",    "QDXPRNWriteMag",
                         "QDXPRNReadMag",  "QDXPRNEjectCard", "QDXCloseHandle"};
const Names kFront = {"QDXGDIInitGraphics",  "QDXGDIDrawText",    "QDXGDIDrawLine",
                      "QDXGDIDrawImageRect", "QDXGDIDrawBarCode", "QDXGDIPrintGraphics",
                      "QDXGDICloseGraphics"};
const Names kBoth = {"QDXGDIInitGraphics",  "QDXGDIDrawText",    "QDXGDIDrawLine",
                     "QDXGDIDrawImageRect", "QDXGDIDrawBarCode", "QDXGDIPrintGraphics",
                     "QDXGDIClearGraphics", "QDXGDIDrawText",    "QDXGDIPrintGraphics",
                     "QDXGDICloseGraphics"};

} // namespace fakeqdx

#endif

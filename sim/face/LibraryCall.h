// What every exported function of the virtual libraries does around its own work.
#ifndef QDXSIM_LIBRARY_CALL_H
#define QDXSIM_LIBRARY_CALL_H

#include "base/Errors.h"
#include "control/Control.h"
#include "printer/Printers.h"

#include <cstdint>

namespace qdxsim {

// What a configured fault does to a call: most calls fail without doing anything; the calls that
// release something (a handle, a graphics context, the card) release it and then report the fault,
// as a driver frees its handle even when it reports an error.
enum class OnFault { Skip, ReleaseAnyway };

// Applies the configured delay and fault, runs the call, writes its error code and turns it into
// the 1/0 result. No exception crosses into the caller's C code. function is the exported
// function's own name (__func__), one of LibraryFunctionNames().
template <typename Body>
int32_t LibraryCall(const char* function, int32_t* errValue, Body&& body,
                    OnFault onFault = OnFault::Skip) {
    if (!errValue)
        return 0; // nowhere to say why
    try {
        Control& control = Control::Instance();
        Printers& printers = Printers::Instance();
        if (const auto fault = control.BeginCall(function)) {
            if (onFault == OnFault::ReleaseAnyway)
                body(printers); // the release is whole, its delivery included, before the report
            *errValue = *fault;
            control.EndCall(function, *fault);
            return 0;
        }
        const int32_t code = body(printers);
        *errValue = code;
        control.EndCall(function, code);
        return code == kOk ? 1 : 0;
    } catch (...) {
        *errValue = kInternalFailure;
        return 0;
    }
}

// The version functions write three numbers and have no error code.
inline int32_t VersionCall(const char* function, int32_t* major, int32_t* minor,
                           int32_t* engLevel) {
    if (!major || !minor || !engLevel)
        return 0;
    *major = *minor = *engLevel = 0;
    try {
        if (Control::Instance().BeginCall(function))
            return 0;
    } catch (...) {
        return 0;
    }
    *major = QDX_VERSION_MAJOR;
    *minor = QDX_VERSION_MINOR;
    *engLevel = QDX_VERSION_PATCH;
    return 1;
}

} // namespace qdxsim

#endif

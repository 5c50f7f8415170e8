// Recording fakes of the card libraries: every call is recorded with its arguments, and each call's
// result, error code and written values can be scripted.
#ifndef FAKE_QDX_H
#define FAKE_QDX_H

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fakeqdx {

struct Arg {
    enum class Kind { Int, Float, Text, Address };
    std::string name; // the parameter's name in qdx_api.h
    Kind kind = Kind::Int;
    int64_t number = 0;            // Int
    double real = 0;               // Float
    std::string text;              // Text: the bytes up to the terminating 0
    const void* address = nullptr; // Text and Address: the pointer as passed
};

struct Call {
    std::string function;
    std::vector<Arg> args; // in the order the library received them
    // The argument passed for a parameter, by its name in qdx_api.h; throws for an unknown name.
    const Arg& operator[](const std::string& parameter) const;
    int32_t errOnEntry = 0;                 // what the error code held when the call came in
    std::array<int32_t, 3> readLengthsIn{}; // QDXPRNReadMag: the three lengths on entry
};

struct Response {
    int32_t result = 1;
    int32_t err = 0;
    std::optional<uint32_t> handle; // QDXGetHandle
    bool writesHandle = true;       // QDXGetHandle: false leaves the caller's handle untouched
    std::optional<int32_t> prnType; // QDXGetHandle
    std::optional<uint32_t> hDC;    // QDXGDIInitGraphics
    // QDXPRNReadMag: what each buffer receives; unset tracks echo the last QDXPRNWriteMag.
    std::array<std::optional<std::string>, 3> tracks;
    std::array<int32_t, 3> version{}; // the GetSDKVer functions
    bool throwError = false;          // the call throws FakeFailure instead of returning
    std::function<void()> during;     // runs inside the call, as if the printer were working
};

struct FakeFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void Reset();
// The response of every call to a function, unless a single call is scripted.
void Script(const std::string& function, const Response& response);
// The response of the n-th call (counted from 1 since Reset) to a function.
void ScriptCall(const std::string& function, int n, const Response& response);

const std::vector<Call>& Calls();
std::vector<std::string> CallNames();
int Count(const std::string& function);
// The calls to one function, in order.
std::vector<Call> CallsTo(const std::string& function);

} // namespace fakeqdx

#endif

// What the two fake libraries share: the call log and the scripted responses.
#ifndef FAKE_QDX_CORE_H
#define FAKE_QDX_CORE_H

#include "FakeQdx.h"

namespace fakeqdx {

Arg Int(const char* name, int64_t value);
Arg Float(const char* name, double value);
Arg Text(const char* name, const char* text);
Arg Address(const char* name, const void* address);

// An argument recorded under its parameter's own name: QDX_ARG(Int, handle).
#define QDX_ARG(kind, parameter) ::fakeqdx::kind(#parameter, parameter)

// Records the call and returns the response scripted for it.
Response Record(Call call, const int32_t* errValue);
// A version function: records the call and writes the scripted version.
int32_t RecordVersion(const char* function, int32_t* major, int32_t* minor, int32_t* engLevel);
// Applies the response's result and error code; throws when the response says so.
int32_t Finish(const Response& response, int32_t* errValue);

// What the last QDXPRNWriteMag wrote, per track, for the echoing QDXPRNReadMag.
std::array<std::string, 3>& LastWrittenTracks();

} // namespace fakeqdx

#endif

/*
 * Keeps the log of library calls and the scripted responses in one shared State. A fake first
 * calls Record, which counts and logs the call and picks its response, then writes its own outputs
 * and ends with Finish, which applies the error code, the result or the throw. Version calls go
 * through RecordVersion instead. Since everything outlives a single test, Reset must run between
 * tests that should not see each other's calls, scripts or tracks.
 */
#include "FakeQdxCore.h"

#include <map>
#include <mutex>
#include <utility>

namespace fakeqdx {
namespace {

struct State {
    std::vector<Call> calls;
    std::map<std::string, Response> byFunction;
    // Keyed by function name and call number, so one call can differ from the rest.
    std::map<std::pair<std::string, int>, Response> byCall;
    std::map<std::string, int> counts;
    std::array<std::string, 3> written;
};

State& state() {
    // Built on first use, so it is ready even for calls made while other static objects are being
    // set up.
    static State s;
    return s;
}

} // namespace

void Reset() {
    // Counting starts again at 1, and elements taken from Calls() before this no longer exist.
    state() = State{};
}

void Script(const std::string& function, const Response& response) {
    state().byFunction[function] = response;
}

void ScriptCall(const std::string& function, int n, const Response& response) {
    state().byCall[{function, n}] = response;
}

const std::vector<Call>& Calls() {
    return state().calls;
}

std::vector<std::string> CallNames() {
    std::vector<std::string> names;
    for (const Call& call : state().calls)
        names.push_back(call.function);
    return names;
}

int Count(const std::string& function) {
    auto it = state().counts.find(function);
    return it == state().counts.end() ? 0 : it->second;
}

std::vector<Call> CallsTo(const std::string& function) {
    std::vector<Call> matching;
    for (const Call& call : state().calls)
        if (call.function == function)
            matching.push_back(call);
    return matching;
}

Arg Int(const char* name, int64_t value) {
    Arg arg;
    arg.name = name;
    arg.kind = Arg::Kind::Int;
    arg.number = value;
    return arg;
}

Arg Float(const char* name, double value) {
    Arg arg;
    arg.name = name;
    arg.kind = Arg::Kind::Float;
    arg.real = value;
    return arg;
}

Arg Text(const char* name, const char* text) {
    Arg arg;
    arg.name = name;
    arg.kind = Arg::Kind::Text;
    // The pointer is kept beside the copied text so that null and "" can be told apart: both give
    // empty text, but only null gives a null address.
    arg.address = text;
    if (text)
        arg.text = text;
    return arg;
}

Arg Address(const char* name, const void* address) {
    Arg arg;
    arg.name = name;
    arg.kind = Arg::Kind::Address;
    arg.address = address;
    return arg;
}

const Arg& Call::operator[](const std::string& parameter) const {
    for (const Arg& arg : args)
        if (arg.name == parameter)
            return arg;
    throw std::out_of_range(function + " has no parameter " + parameter);
}

int32_t RecordVersion(const char* function, int32_t* major, int32_t* minor, int32_t* engLevel) {
    const Response r = Record(
        {function, {QDX_ARG(Address, major), QDX_ARG(Address, minor), QDX_ARG(Address, engLevel)}},
        nullptr);
    if (r.throwError)
        throw FakeFailure("scripted failure");
    *major = r.version[0];
    *minor = r.version[1];
    *engLevel = r.version[2];
    return r.result;
}

Response Record(Call call, const int32_t* errValue) {
    State& s = state();
    call.errOnEntry = errValue ? *errValue : 0;
    // The count goes up before the lookup, so n is 1 for the first call. A response for exactly
    // this call wins over the one for the function; with neither, the default of result 1 and
    // error 0 applies.
    const int n = ++s.counts[call.function];
    Response response;
    if (auto it = s.byCall.find({call.function, n}); it != s.byCall.end())
        response = it->second;
    else if (auto it = s.byFunction.find(call.function); it != s.byFunction.end())
        response = it->second;
    s.calls.push_back(std::move(call));
    return response;
}

int32_t Finish(const Response& response, int32_t* errValue) {
    // The hook runs before the error code is written. On a throw the caller's error code stays
    // untouched.
    if (response.during)
        response.during();
    if (response.throwError)
        throw FakeFailure("scripted failure");
    if (errValue)
        *errValue = response.err;
    return response.result;
}

std::array<std::string, 3>& LastWrittenTracks() {
    return state().written;
}

} // namespace fakeqdx

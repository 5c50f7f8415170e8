// Handles are handed out in sequence and never reused, so a closed one is told from an unknown one
// without keeping a record of every handle ever closed.
#ifndef QDXSIM_HANDLE_TABLE_H
#define QDXSIM_HANDLE_TABLE_H

#include "base/Errors.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace qdxsim {

template <typename Entry> class HandleTable {
public:
    HandleTable(uint32_t first, int32_t unknownError, int32_t closedError)
        : _first(first), _next(first), _unknownError(unknownError), _closedError(closedError) {}

    uint32_t Open(Entry entry) {
        const uint32_t handle = _next++;
        _open.emplace(handle, std::move(entry));
        return handle;
    }
    // kOk with the handle's entry, or why there is none.
    int32_t Find(uint32_t handle, Entry*& entry) {
        auto it = _open.find(handle);
        if (it != _open.end()) {
            entry = &it->second;
            return kOk;
        }
        return handle >= _first && handle < _next ? _closedError : _unknownError;
    }
    void Close(uint32_t handle) { _open.erase(handle); }
    // Every open handle counts as closed from now on.
    void CloseAll() { _open.clear(); }
    size_t OpenCount() const { return _open.size(); }

private:
    uint32_t _first;
    uint32_t _next;
    int32_t _unknownError;
    int32_t _closedError;
    std::map<uint32_t, Entry> _open;
};

} // namespace qdxsim

#endif

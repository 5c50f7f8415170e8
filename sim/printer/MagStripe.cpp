/*
 * Holds the rules of the three tracks, counted from 0: how long each may be, which characters it
 * takes, and what a read gives under a stripe fault. CheckTrack judges data before it is stored;
 * ReadBack works on a copy, so a fault leaves the stored track as it was.
 */
#include "printer/MagStripe.h"

#include "base/Errors.h"

namespace qdxsim {
namespace {

bool AllowedOnTrack(size_t track, unsigned char c) {
    if (track == 0) // alphanumeric, 6-bit: without its start and end sentinels
        return c >= 0x20 && c <= 0x5F && c != '%' && c != '?';
    return c >= 0x30 && c <= 0x3F && c != ';' && c != '?'; // numeric, 4-bit
}

} // namespace

// track must be 0, 1 or 2, as it indexes the table directly.
size_t MaxTrackLength(size_t track) {
    static const size_t lengths[kTrackCount] = {76, 37, 104};
    return lengths[track];
}

int32_t CheckTrack(size_t track, const std::string& data) {
    if (data.size() > MaxTrackLength(track))
        return kTrackTooLong;
    for (unsigned char c : data)
        if (!AllowedOnTrack(track, c))
            return kTrackCharacterInvalid;
    return kOk;
}

std::string ReadBack(size_t track, const std::string& data, StripeFault fault) {
    switch (fault) {
    case StripeFault::Blank:
        return {};
    case StripeFault::Corrupt: {
        const char replacement = track == 0 ? 'X' : '0';
        const char other = track == 0 ? 'Y' : '1';
        std::string corrupted = data.empty() ? std::string(1, replacement) : data;
        // The first character has to change even if it already is the replacement: on track 0 "A1"
        // reads "X1", "X1" reads "Y1" and an empty track "Y".
        corrupted[0] = corrupted[0] == replacement ? other : replacement;
        return corrupted;
    }
    case StripeFault::None:
        break;
    }
    return data;
}

} // namespace qdxsim

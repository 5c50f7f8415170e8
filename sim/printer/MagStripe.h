// The magnetic stripe's three tracks (ISO/IEC 7811 character sets and lengths).
#ifndef QDXSIM_MAG_STRIPE_H
#define QDXSIM_MAG_STRIPE_H

#include "control/Settings.h"
#include "delivery/Card.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qdxsim {

size_t MaxTrackLength(size_t track);
// kOk, or the error that the track's data breaks (tracks counted from 0).
int32_t CheckTrack(size_t track, const std::string& data);
// What a read returns of a track that holds data, under the configured stripe fault.
std::string ReadBack(size_t track, const std::string& data, StripeFault fault);

} // namespace qdxsim

#endif

// MagCode: encode the stripe, read it back and compare.
#include "CQDXPrinter.h"
#include "FinishOnExit.h"
#include "JobMessage.h"

#include <array>

namespace {

// A written track matches when its read-back holds the same bytes over the track's own length; a
// track longer than the read buffer cannot have been read back whole.
bool TrackMatches(const qdx::ByteArray& written, const qdx::ByteArray& read) {
    const size_t length = written.size() - 1; // without the terminating 0
    if (length > read.size())
        return false;
    bool same = true;
    for (size_t i = 0; i < length; ++i)
        same = same && written[i] == read[i];
    return same;
}

} // namespace

bool TQDXPrinter::MagCode(const std::u16string& drvName, const std::u16string& track1,
                          const std::u16string& track2, const std::u16string& track3, bool eject,
                          std::u16string& msg) {
    msg.clear();
    int32_t errValue = 0;
    // Ejects when asked and closes the handle however the job leaves; an eject that throws still
    // closes.
    qdx::FinishOnExit finish([this, eject, &errValue] {
        if (eject) {
            try {
                EjectCard(errValue);
            } catch (...) {
                try {
                    Close(errValue);
                } catch (...) {
                }
                throw;
            }
        }
        Close(errValue);
    });

    ArrayReturnTypeFromFunction name;
    StrToByteArray(drvName, name);
    qdx::ReportFailure(Open(name.data(), errValue), u"Mag Encoder Open Error: ", errValue, msg);

    const std::array<const std::u16string*, 3> tracks = {&track1, &track2, &track3};
    int32_t mask = 0;
    std::array<ArrayReturnTypeFromFunction, 3> written;
    for (size_t t = 0; t < tracks.size(); ++t) {
        if (!tracks[t]->empty())
            mask |= 1 << t;
        StrToByteArray(*tracks[t], written[t]);
    }
    qdx::ReportFailure(
        WriteMag(mask, written[0].data(), written[1].data(), written[2].data(), errValue),
        u"Mag Encoder WriteMag Error: ", errValue, msg);

    std::array<ArrayReturnTypeFromFunction, 3> read;
    for (auto& buffer : read)
        buffer.assign(MAG_BUFFER_SIZE, 0);
    qdx::ReportFailure(ReadMag(7, read[0].data(), read[1].data(), read[2].data(), errValue),
                       u"Mag Encoder ReadMag Error: ", errValue, msg);

    bool mismatch = false;
    for (size_t t = 0; t < tracks.size(); ++t) {
        if (!tracks[t]->empty() && !TrackMatches(written[t], read[t]))
            mismatch = true;
    }
    if (mismatch) {
        msg = u"Mag Error: Encoded vs. Read";
        errValue = 1;
    }
    finish.Finish();
    return true;
}

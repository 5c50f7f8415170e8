// TQDXPrinter: object face of the printer control library QDXPrinter, and the card jobs that run
// through it (printing the sample card, encoding and verifying the magnetic stripe).
#ifndef CQDX_PRINTER_H
#define CQDX_PRINTER_H

#include "ByteString.h"

#include <cstdint>
#include <string>

class TQDXGraphics;

class TQDXPrinter {
public:
    using ArrayReturnTypeFromFunction = qdx::ByteArray;

    // Bytes of each magnetic read buffer; ReadMag tells the library this capacity for every track.
    static constexpr int32_t MAG_BUFFER_SIZE = 32;

    TQDXPrinter() = default;

    uint32_t GetHandle() const { return _handle; }
    void GetSDKVer(int32_t& major, int32_t& minor, int32_t& engLevel);

    // Closes the handle of an earlier Open first, so a replaced handle never leaks, and forgets it
    // before anything else is called, so no handle is closed twice.
    int32_t Open(const uint8_t* drvName, int32_t& errValue);
    // Without an Open since the last Close there is nothing to close: no library call, result 1.
    int32_t Close(int32_t& errValue);
    // The caller's code is copied in; whatever the library writes back is dropped.
    int32_t EjectCard(int32_t errValue);
    // Each buffer must hold MAG_BUFFER_SIZE bytes.
    int32_t ReadMag(int32_t trksToRead, uint8_t* trkBuf1, uint8_t* trkBuf2, uint8_t* trkBuf3,
                    int32_t& errValue);
    int32_t WriteMag(int32_t trksToWrite, const uint8_t* trkBuf1, const uint8_t* trkBuf2,
                     const uint8_t* trkBuf3, int32_t& errValue);

    // Card jobs: every step runs whatever failed before it; msg ends empty on success, otherwise it
    // holds the last failing step's message. They always return true.
    bool PrintFrontSideOnly(const std::u16string& drvName, const std::u16string& text,
                            const std::u16string& imgPath, std::u16string& msg);
    bool PrintBothSides(const std::u16string& drvName, const std::u16string& frontText,
                        const std::u16string& imgPath, const std::u16string& backText,
                        std::u16string& msg);
    bool MagCode(const std::u16string& drvName, const std::u16string& track1,
                 const std::u16string& track2, const std::u16string& track3, bool eject,
                 std::u16string& msg);

    const int32_t FONT_BOLD = 1;
    const int32_t FONT_ITALIC = 2;
    const int32_t FONT_UNDERLINE = 4;
    const int32_t FONT_STRIKETHRU = 8;

private:
    static void StrToByteArray(const std::u16string& text, ArrayReturnTypeFromFunction& out) {
        qdx::StrToByteArray(text, out);
    }
    int32_t AllStyles() const { return FONT_BOLD | FONT_ITALIC | FONT_UNDERLINE | FONT_STRIKETHRU; }
    // Opens the graphics context, composes the sample front and prints it.
    void PrintFront(TQDXGraphics& graphics, const std::u16string& drvName,
                    const std::u16string& text, const std::u16string& imgPath, int32_t& errValue,
                    std::u16string& msg) const;

    uint32_t _handle = 0;
    int32_t _prnType = 0;
    // An Open has happened since the last Close, so _handle must be closed before it is replaced.
    bool _handleOpen = false;
};

#endif

// TQDXPrinter: object face of the printer control library QDXPrinter, and the card jobs that run
// through it (printing the sample card, encoding and verifying the magnetic stripe).
#ifndef CQDX_PRINTER_H
#define CQDX_PRINTER_H

#include "ByteString.h"
#include "qdx_api.h"

#include <cstdint>
#include <string>

class TQDXGraphics;

// Holds the printer handle and printer type the library hands out on Open, and forwards every call
// with them. Every call returns the library's result unchanged (1 success, 0 failure) and leaves
// the library's error code in errValue, except where said. Texts are zero-terminated byte strings
// (see qdx::StrToByteArray), owned by the caller and only read during the call. Not for two threads
// at once: the libraries take one call at a time.
class TQDXPrinter {
public:
    using ArrayReturnTypeFromFunction = qdx::ByteArray;

    // Bytes of each magnetic read buffer; ReadMag tells the library this capacity for every track.
    static constexpr int32_t MAG_BUFFER_SIZE = 32;

    TQDXPrinter() = default;
    // Closes a handle still held (never one already closed), quietly: a wrapper that is replaced or
    // dropped without Close never leaves its handle open.
    ~TQDXPrinter();
    // One owner for a handle: a copy would close it a second time.
    TQDXPrinter(const TQDXPrinter&) = delete;
    TQDXPrinter& operator=(const TQDXPrinter&) = delete;

    // The handle of the last Open (0 before the first).
    uint32_t GetHandle() const { return _handle; }
    // The library's version: major, minor and engineering level.
    void GetSDKVer(int32_t& major, int32_t& minor, int32_t& engLevel);

    // Opens the printer with this driver name. Closes the handle of an earlier Open first, so a
    // replaced handle never leaks, and forgets it before anything else is called, so no handle is
    // closed twice. errValue is 0 after a successful open.
    int32_t Open(const uint8_t* drvName, int32_t& errValue);
    // Closes the handle and resets the printer type. Without an Open since the last Close there is
    // nothing to close: no library call, result 1.
    int32_t Close(int32_t& errValue);
    // Ejects the card. The caller's code is copied in; whatever the library writes back is dropped.
    int32_t EjectCard(int32_t errValue);
    // Reads the tracks in the mask (1 track 1, 2 track 2, 4 track 3) into the caller's buffers;
    // each must hold MAG_BUFFER_SIZE bytes.
    int32_t ReadMag(int32_t trksToRead, uint8_t* trkBuf1, uint8_t* trkBuf2, uint8_t* trkBuf3,
                    int32_t& errValue);
    // Writes the tracks in the mask from the three byte strings.
    int32_t WriteMag(int32_t trksToWrite, const uint8_t* trkBuf1, const uint8_t* trkBuf2,
                     const uint8_t* trkBuf3, int32_t& errValue);

    // Card jobs: every step runs, whatever failed before it; msg ends empty on success, otherwise
    // it holds the last failing step's message ("Printing DrawImage Error: 204"). They always
    // return true. Each closes what it opened however it leaves, also when an exception passes
    // through.
    //
    // PrintFrontSideOnly prints the sample front (the text, a line, imgPath's Pelko.bmp and a
    // barcode) through a graphics context of its own; PrintBothSides adds the back text.
    bool PrintFrontSideOnly(const std::u16string& drvName, const std::u16string& text,
                            const std::u16string& imgPath, std::u16string& msg);
    bool PrintBothSides(const std::u16string& drvName, const std::u16string& frontText,
                        const std::u16string& imgPath, const std::u16string& backText,
                        std::u16string& msg);
    // Opens the printer, writes the three tracks (an empty one is skipped), reads them back and
    // compares; ejects when asked and closes. A mismatch gives "Mag Error: Encoded vs. Read".
    bool MagCode(const std::u16string& drvName, const std::u16string& track1,
                 const std::u16string& track2, const std::u16string& track3, bool eject,
                 std::u16string& msg);

    // Font style bits for the graphics library's DrawText.
    const int32_t FONT_BOLD = QDX_FONT_BOLD;
    const int32_t FONT_ITALIC = QDX_FONT_ITALIC;
    const int32_t FONT_UNDERLINE = QDX_FONT_UNDERLINE;
    const int32_t FONT_STRIKETHRU = QDX_FONT_STRIKETHRU;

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
    // _handle was handed out by the library and has not been closed: it must be closed before it
    // is replaced, and only then.
    bool _handleOpen = false;
};

#endif

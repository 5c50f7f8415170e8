// C interface of the card printer maker's two libraries, QDXPrinter and QDXGraphics.
//
// Every function returns 1 for success and 0 for failure and writes an error code through its last
// argument; the two version functions write three integers instead. Every argument is 32 bits wide
// on the maker's 32-bit Windows libraries, which export these functions by plain name with the
// __stdcall convention.
#ifndef QDX_API_H
#define QDX_API_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define QDX_CALL __stdcall
#else
#define QDX_CALL
#endif

#if defined(_WIN32)
#if defined(QDX_BUILDING_LIBRARY)
#define QDX_EXPORT __declspec(dllexport)
#else
#define QDX_EXPORT __declspec(dllimport)
#endif
#else
#define QDX_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* QDXPrinter: printer control and magnetic stripe. */
QDX_EXPORT int32_t QDX_CALL QDXGetHandle(uint32_t* handle, const char* drvName, int32_t* prnType,
                                         int32_t* errValue);
QDX_EXPORT int32_t QDX_CALL QDXCloseHandle(uint32_t handle, int32_t* errValue);
QDX_EXPORT int32_t QDX_CALL QDXPRNEjectCard(uint32_t handle, int32_t prnType, int32_t* errValue);
QDX_EXPORT int32_t QDX_CALL QDXPRNReadMag(uint32_t handle, int32_t prnType, int32_t trksToRead,
                                          char* trkBuf1, int32_t* trkLen1, char* trkBuf2,
                                          int32_t* trkLen2, char* trkBuf3, int32_t* trkLen3,
                                          int32_t* errValue);
QDX_EXPORT int32_t QDX_CALL QDXPRNWriteMag(uint32_t handle, int32_t prnType, int32_t trksToWrite,
                                           const char* trkBuf1, const char* trkBuf2,
                                           const char* trkBuf3, int32_t* errValue);
QDX_EXPORT int32_t QDX_CALL QDXPRNGetSDKVer(int32_t* major, int32_t* minor, int32_t* engLevel);

/* QDXGraphics: composing and printing card sides. */

/* QDXGDIDrawText's fontStyle: these bits, combined. */
enum { QDX_FONT_BOLD = 1, QDX_FONT_ITALIC = 2, QDX_FONT_UNDERLINE = 4, QDX_FONT_STRIKETHRU = 8 };

QDX_EXPORT int32_t QDX_CALL QDXGDIInitGraphics(const char* drvName, uint32_t* hDC,
                                               int32_t* errValue);
QDX_EXPORT int32_t QDX_CALL QDXGDIDrawText(int32_t x, int32_t y, const char* text, const char* font,
                                           int32_t fontSize, int32_t fontStyle, uint32_t color,
                                           int32_t* errValue);
QDX_EXPORT int32_t QDX_CALL QDXGDIDrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                           uint32_t color, float thickness, int32_t* errValue);
QDX_EXPORT int32_t QDX_CALL QDXGDIDrawImageRect(const char* path, int32_t x, int32_t y,
                                                int32_t width, int32_t height, int32_t* errValue);
QDX_EXPORT int32_t QDX_CALL QDXGDIDrawBarCode(int32_t x, int32_t y, int32_t rotation,
                                              int32_t barcodeType, int32_t widthRatio,
                                              int32_t multiplier, int32_t height, int32_t textUnder,
                                              const char* barcodeData, int32_t* errValue);
QDX_EXPORT int32_t QDX_CALL QDXGDIPrintGraphics(uint32_t hDC, int32_t* errValue);
QDX_EXPORT int32_t QDX_CALL QDXGDIClearGraphics(int32_t* errValue);
QDX_EXPORT int32_t QDX_CALL QDXGDICloseGraphics(uint32_t hDC, int32_t* errValue);
QDX_EXPORT int32_t QDX_CALL QDXGDIIsPrinterReady(const char* drvName, int32_t* errValue);
QDX_EXPORT int32_t QDX_CALL QDXGDIGetSDKVer(int32_t* major, int32_t* minor, int32_t* engLevel);

#ifdef __cplusplus
}
#endif

#endif

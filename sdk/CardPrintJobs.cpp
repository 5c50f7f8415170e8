// The sample card: PrintFrontSideOnly and PrintBothSides.
#include "CQDXGraphics.h"
#include "CQDXPrinter.h"
#include "JobMessage.h"

namespace {

#ifdef _WIN32
constexpr char16_t kPathSeparator = u'\\';
#else
constexpr char16_t kPathSeparator = u'/';
#endif

const std::u16string kPictureFile = u"Pelko.bmp";
const std::u16string kFontFace = u"Arial";
constexpr int32_t kFontSize = 12;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlack = 0;

// Ends the graphics context however the job leaves. On the normal path Close() reports like any
// other step; when an exception passes through, the destructor still closes the context and
// swallows whatever the close throws, so the first exception is the one the caller sees.
class CloseGraphicsOnExit {
public:
    CloseGraphicsOnExit(TQDXGraphics& graphics, int32_t& errValue, std::u16string& msg)
        : _graphics(graphics), _errValue(errValue), _msg(msg) {}
    CloseGraphicsOnExit(const CloseGraphicsOnExit&) = delete;
    CloseGraphicsOnExit& operator=(const CloseGraphicsOnExit&) = delete;
    ~CloseGraphicsOnExit() {
        if (_closed)
            return;
        try {
            _graphics.CloseGraphics(_errValue);
        } catch (...) {
        }
    }
    void Close() {
        _closed = true;
        qdx::ReportFailure(_graphics.CloseGraphics(_errValue), u"Printing CloseGraphics Error: ",
                           _errValue, _msg);
    }

private:
    TQDXGraphics& _graphics;
    int32_t& _errValue;
    std::u16string& _msg;
    bool _closed = false;
};

} // namespace

void TQDXPrinter::PrintFront(TQDXGraphics& graphics, const std::u16string& drvName,
                             const std::u16string& text, const std::u16string& imgPath,
                             int32_t& errValue, std::u16string& msg) const {
    {
        ArrayReturnTypeFromFunction name;
        StrToByteArray(drvName, name);
        qdx::ReportFailure(graphics.InitGraphics(name.data(), errValue),
                           u"Printing InitGraphics Error: ", errValue, msg);
    }
    ArrayReturnTypeFromFunction font;
    StrToByteArray(kFontFace, font);
    {
        ArrayReturnTypeFromFunction bytes;
        StrToByteArray(text, bytes);
        qdx::ReportFailure(graphics.DrawText(35, 575, bytes.data(), font.data(), kFontSize,
                                             AllStyles(), kRed, errValue),
                           u"Printing DrawText Error: ", errValue, msg);
    }
    qdx::ReportFailure(graphics.DrawLine(35, 300, 300, 300, kRed, 5.0f, errValue),
                       u"Printing DrawLine Error: ", errValue, msg);
    {
        ArrayReturnTypeFromFunction path;
        StrToByteArray(imgPath + kPathSeparator + kPictureFile, path);
        qdx::ReportFailure(graphics.DrawImageRect(path.data(), 30, 30, 200, 150, errValue),
                           u"Printing DrawImage Error: ", errValue, msg);
    }
    {
        ArrayReturnTypeFromFunction data;
        StrToByteArray(u"123456789", data);
        qdx::ReportFailure(graphics.DrawBarcode(35, 500, 0, 0, 1, 3, 30, 1, data.data(), errValue),
                           u"Printing DrawBarcode Error: ", errValue, msg);
    }
    qdx::ReportFailure(graphics.PrintGraphics(errValue), u"Printing PrintGraphics Error: ",
                       errValue, msg);
}

bool TQDXPrinter::PrintFrontSideOnly(const std::u16string& drvName, const std::u16string& text,
                                     const std::u16string& imgPath, std::u16string& msg) {
    msg.clear();
    int32_t errValue = 0;
    TQDXGraphics graphics;
    CloseGraphicsOnExit closeGraphics(graphics, errValue, msg);
    PrintFront(graphics, drvName, text, imgPath, errValue, msg);
    closeGraphics.Close();
    return true;
}

bool TQDXPrinter::PrintBothSides(const std::u16string& drvName, const std::u16string& frontText,
                                 const std::u16string& imgPath, const std::u16string& backText,
                                 std::u16string& msg) {
    msg.clear();
    int32_t errValue = -1;
    TQDXGraphics graphics;
    CloseGraphicsOnExit closeGraphics(graphics, errValue, msg);
    PrintFront(graphics, drvName, frontText, imgPath, errValue, msg);
    qdx::ReportFailure(graphics.ClearGraphics(errValue), u"Printing ClearGraphics Error: ",
                       errValue, msg);
    {
        ArrayReturnTypeFromFunction font;
        ArrayReturnTypeFromFunction text;
        StrToByteArray(kFontFace, font);
        StrToByteArray(backText, text);
        qdx::ReportFailure(graphics.DrawText(30, 575, text.data(), font.data(), kFontSize,
                                             AllStyles(), kBlack, errValue),
                           u"Printing DrawText Error: ", errValue, msg);
    }
    qdx::ReportFailure(graphics.PrintGraphics(errValue), u"Printing PrintGraphics Error: ",
                       errValue, msg);
    closeGraphics.Close();
    return true;
}

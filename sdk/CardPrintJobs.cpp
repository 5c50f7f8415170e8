// The sample card: PrintFrontSideOnly and PrintBothSides.
#include "CQDXGraphics.h"
#include "CQDXPrinter.h"
#include "FinishOnExit.h"
#include "JobMessage.h"

namespace {

#ifdef _WIN32
// Used only to join the picture's file name to the caller's folder.
constexpr char16_t kPathSeparator = u'\\';
#else
constexpr char16_t kPathSeparator = u'/';
#endif

const std::u16string kPictureFile = u"Pelko.bmp";
const std::u16string kFontFace = u"Arial";
constexpr int32_t kFontSize = 12;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlack = 0;

// Ends the graphics context however the job leaves, reporting like any other step.
auto CloseGraphicsStep(TQDXGraphics& graphics, int32_t& errValue, std::u16string& msg) {
    // Captures references only, so graphics, errValue and msg must outlive the returned step.
    return [&graphics, &errValue, &msg] {
        qdx::ReportFailure(graphics.CloseGraphics(errValue), u"Printing CloseGraphics Error: ",
                           errValue, msg);
    };
}

} // namespace

// Returns nothing: a failure shows only in msg, where a later failing step overwrites an earlier
// one. The context stays open on return, so that the caller can go on to the back side; closing it
// is the caller's job.
void TQDXPrinter::PrintFront(TQDXGraphics& graphics, const std::u16string& drvName,
                             const std::u16string& text, const std::u16string& imgPath,
                             int32_t& errValue, std::u16string& msg) const {
    {
        // The block frees the converted name as soon as the call is over, since the library reads
        // it only during the call.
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
        // At 300 dpi, 12 points are 12 * 300 / 72 = 50 dots, so text starting at y 575 ends near
        // 625, inside the side's 638.
        qdx::ReportFailure(graphics.DrawText(35, 575, bytes.data(), font.data(), kFontSize,
                                             AllStyles(), kRed, errValue),
                           u"Printing DrawText Error: ", errValue, msg);
    }
    qdx::ReportFailure(graphics.DrawLine(35, 300, 300, 300, kRed, 5.0f, errValue),
                       u"Printing DrawLine Error: ", errValue, msg);
    {
        ArrayReturnTypeFromFunction path;
        // The separator is added unconditionally: folder "/cards" gives "/cards/Pelko.bmp", and an
        // empty imgPath gives a path that starts at the root.
        StrToByteArray(imgPath + kPathSeparator + kPictureFile, path);
        qdx::ReportFailure(graphics.DrawImageRect(path.data(), 30, 30, 200, 150, errValue),
                           u"Printing DrawImage Error: ", errValue, msg);
    }
    {
        ArrayReturnTypeFromFunction data;
        StrToByteArray(u"123456789", data);
        // After the position come rotation 0, type 0 (Code 39), width ratio 1, multiplier 3,
        // height 30 and 1 for the text under the bars.
        qdx::ReportFailure(graphics.DrawBarcode(35, 500, 0, 0, 1, 3, 30, 1, data.data(), errValue),
                           u"Printing DrawBarcode Error: ", errValue, msg);
    }
    // Reached even when a drawing step failed, so printing is still requested without that
    // element.
    qdx::ReportFailure(graphics.PrintGraphics(errValue), u"Printing PrintGraphics Error: ",
                       errValue, msg);
}

bool TQDXPrinter::PrintFrontSideOnly(const std::u16string& drvName, const std::u16string& text,
                                     const std::u16string& imgPath, std::u16string& msg) {
    // ReportFailure writes only on failure; without this, a message from an earlier job would look
    // like a failure of this one.
    msg.clear();
    int32_t errValue = 0;
    TQDXGraphics graphics;
    // Declared after graphics and errValue so that it is destroyed before them: its step still
    // uses both when an exception unwinds the job.
    qdx::FinishOnExit closeGraphics(CloseGraphicsStep(graphics, errValue, msg));
    PrintFront(graphics, drvName, text, imgPath, errValue, msg);
    // Marks the step as done before running it, so the destructor does not close again. A failing
    // close replaces an earlier message such as "Printing DrawImage Error: 204".
    closeGraphics.Finish();
    return true;
}

bool TQDXPrinter::PrintBothSides(const std::u16string& drvName, const std::u16string& frontText,
                                 const std::u16string& imgPath, const std::u16string& backText,
                                 std::u16string& msg) {
    msg.clear();
    // This value would appear in the message if a call failed before any call had written a code.
    int32_t errValue = -1;
    TQDXGraphics graphics;
    qdx::FinishOnExit closeGraphics(CloseGraphicsStep(graphics, errValue, msg));
    PrintFront(graphics, drvName, frontText, imgPath, errValue, msg);
    // Has to stand between the two prints: earlier it would empty the front before printing, later
    // the back text would be drawn over the front.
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
    closeGraphics.Finish();
    return true;
}

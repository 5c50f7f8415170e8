// What the virtual printer draws, and the drawing calls it refuses.
#include "SimTestSupport.h"
#include "base/Errors.h"
#include "printer/Printers.h"
#include "qdx_api.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace qdxsim;
using namespace simtest;
namespace fs = std::filesystem;

namespace {

// Opens a graphics context on its own printer; Print() prints the side and ejects the card.
class Drawing : public ::testing::Test {
protected:
    // Printers::Instance() is shared by the whole process, so it is reset before each test. The
    // assertion is fatal: if no context opens, Google Test skips the test body instead of drawing
    // without one.
    void SetUp() override {
        qdxsim::Printers::Instance().Reset();
        int32_t err = -1;
        ASSERT_EQ(QDXGDIInitGraphics(printer.c_str(), &hDC, &err), 1);
    }
    // Printing has to come before closing, as a closed context can no longer be printed. Print()
    // therefore works once per context, and a test that goes on drawing must open another. A
    // missing card or unreadable PNG fails the test and gives an empty Image. The checks are
    // EXPECTs because a fatal assertion cannot be used in a function that returns a value.
    Image Print() {
        int32_t err = -1;
        EXPECT_EQ(QDXGDIPrintGraphics(hDC, &err), 1);
        EXPECT_EQ(QDXGDICloseGraphics(hDC, &err), 1);
        const auto folders = CardFolders(out.path() / printer);
        EXPECT_EQ(folders.size(), 1u);
        auto image = folders.empty() ? std::nullopt : LoadPng(folders[0] / "front.png");
        EXPECT_TRUE(image);
        return image ? *image : Image{};
    }

    TempDir out;
    // Must stay below out: members are built in order of declaration, and this one needs the
    // directory's path. Destruction runs the other way, so the variable goes before the directory
    // does.
    ScopedEnv output{"QDX_SIM_OUTPUT", out.path().c_str()};
    const std::string printer = "Drawing printer";
    uint32_t hDC = 0;
};

} // namespace

TEST_F(Drawing, RefusedCallsReturnTheirCodeAndDrawNothing) {
    const fs::path garbage = out.path() / "garbage.bmp";
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before a drawing call reads it.
    std::ofstream(garbage) << "not a picture";
    const fs::path truncated = out.path() / "truncated.png";
    WritePng(truncated, 50, 50, {1, 2, 3});
    // Half the file keeps the PNG signature but loses its end, so unlike garbage.bmp it looks like
    // a picture at first.
    fs::resize_file(truncated, fs::file_size(truncated) / 2);
    // Used in two cases. With a 10 x 10 rectangle the missing file gives kPictureUnreadable; with
    // width 0 the same path must give kBadGeometry, so the rectangle has to be checked before the
    // file is looked at.
    const std::string missing = (out.path() / "missing.bmp").string();
    // Every ordered comparison with NaN is false, so a check written as thickness <= 0 would let
    // it through. It needs a case apart from thickness 0.
    const float nan = std::nanf("");
    const struct {
        const char* what;
        int32_t error;
        std::function<int32_t(int32_t*)> call;
    } cases[] = {
        {"missing picture", kPictureUnreadable,
         [&](int32_t* e) { return QDXGDIDrawImageRect(missing.c_str(), 0, 0, 10, 10, e); }},
        {"undecodable picture", kPictureUnreadable,
         [&](int32_t* e) { return QDXGDIDrawImageRect(garbage.c_str(), 0, 0, 10, 10, e); }},
        {"truncated picture", kPictureUnreadable,
         [&](int32_t* e) { return QDXGDIDrawImageRect(truncated.c_str(), 0, 0, 10, 10, e); }},
        {"empty picture rectangle", kBadGeometry,
         [&](int32_t* e) { return QDXGDIDrawImageRect(missing.c_str(), 0, 0, 0, 10, e); }},
        {"null picture path", kNullArgument,
         [](int32_t* e) { return QDXGDIDrawImageRect(nullptr, 0, 0, 10, 10, e); }},
        {"unknown barcode type", kUnsupportedBarcodeType,
         [](int32_t* e) { return QDXGDIDrawBarCode(0, 0, 0, 99, 1, 3, 30, 1, "1", e); }},
        {"Code 39 has no tilde", kBarcodeDataInvalid,
         [](int32_t* e) { return QDXGDIDrawBarCode(0, 0, 0, 0, 1, 3, 30, 1, "AB~", e); }},
        {"EAN-13 takes digits only", kBarcodeDataInvalid,
         [](int32_t* e) { return QDXGDIDrawBarCode(0, 0, 0, 2, 1, 3, 30, 1, "12AB", e); }},
        {"empty barcode", kBarcodeDataInvalid,
         [](int32_t* e) { return QDXGDIDrawBarCode(0, 0, 0, 0, 1, 3, 30, 1, "", e); }},
        {"rotation 45", kUnsupportedRotation,
         [](int32_t* e) { return QDXGDIDrawBarCode(0, 0, 45, 0, 1, 3, 30, 1, "1", e); }},
        {"module width 0", kBadGeometry,
         [](int32_t* e) { return QDXGDIDrawBarCode(0, 0, 0, 0, 1, 0, 30, 1, "1", e); }},
        {"bar height 0", kBadGeometry,
         [](int32_t* e) { return QDXGDIDrawBarCode(0, 0, 0, 0, 1, 3, 0, 1, "1", e); }},
        {"font size 0", kBadGeometry,
         [](int32_t* e) { return QDXGDIDrawText(0, 0, "x", "Arial", 0, 0, 0, e); }},
        {"null text", kNullArgument,
         [](int32_t* e) { return QDXGDIDrawText(0, 0, nullptr, "Arial", 12, 0, 0, e); }},
        {"line of thickness 0", kBadGeometry,
         [](int32_t* e) { return QDXGDIDrawLine(0, 0, 9, 9, 0, 0.0f, e); }},
        {"line of thickness NaN", kBadGeometry,
         [&](int32_t* e) { return QDXGDIDrawLine(0, 0, 9, 9, 0, nan, e); }},
        {"far off the card", kBadGeometry,
         [](int32_t* e) { return QDXGDIDrawLine(0, 0, INT32_MAX, 9, 0, 1.0f, e); }},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after one fails, and the trace names
    // the case. err starts at -1 so that a call which writes no code is noticed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t err = -1;
        EXPECT_EQ(c.call(&err), 0);
        EXPECT_EQ(err, c.error);
    }
    // The context must survive all the refusals and still print. One count over the whole 1012 x
    // 638 side covers every case, as nothing here clears the side in between.
    EXPECT_EQ(Print().InkIn(0, 0, 1012, 638), 0);
}

namespace {

// How often a file is opened while a call runs, as inotify sees it. Its closes are watched too, as
// inotify merges an event into an unread one just like it.
template <typename Call> int OpensDuring(const fs::path& file, Call call) {
    // Without IN_NONBLOCK the read loop below would wait forever once the queue is empty; with it,
    // read returns -1 and the loop ends.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The watch has to be in place before the call runs, and the file must already exist. Events
    // then queue up in the kernel until they are read after the call.
    EXPECT_GE(inotify_add_watch(watch, file.c_str(), IN_OPEN | IN_CLOSE), 0);
    call();
    int opens = 0;
    // The kernel writes whole inotify_event records into this buffer, and they are read in place,
    // hence the alignment.
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
        // One read can return several records. Each is a fixed header followed by len bytes of
        // name, so the step must add both; stepping by the header alone would misread the next
        // record whenever a name is present.
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            opens += (event->mask & IN_OPEN) ? 1 : 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    return opens;
}

} // namespace

// A picture is refused by the size its header states, before it is decoded: past 64 Mpixels it
// would take hundreds of megabytes, and past 32 bits of pixels gigabytes, to decode.
TEST_F(Drawing, APictureIsRefusedByTheSizeItsHeaderStates) {
    // width and height go into the header, while rows is how many rows of pixels the file really
    // holds. In the last case the product matters: 65536 x 65537 is 4,295,032,832, which wraps to
    // 65,536 in 32 bits and would pass for a small picture.
    const struct {
        uint32_t width, height, rows;
        bool taken;
    } cases[] = {
        {8192, 8192, 8192, true},  // 64 Mpixels, the most taken
        {8193, 8192, 8192, false}, // one column more; whole, it would decode
        {65536, 65537, 4, false},  // 2^32 + 65536 pixels, only its first rows there
    };
    // Set by the case that is taken, so that case must stay first. With a refused case ahead of
    // it, the comparison would be against 0 and could not hold.
    int opensToDecode = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const fs::path picture = out.path() / "black.png";
        WriteBlackPng(picture, c.width, c.height, c.rows);
        int32_t err = -1;
        int32_t drawn = -1;
        // The helper returns the number of opens, so the drawing call's own result comes out
        // through the captured variable.
        const int opens = OpensDuring(
            picture, [&] { drawn = QDXGDIDrawImageRect(picture.c_str(), 100, 100, 50, 40, &err); });
        EXPECT_EQ(drawn, c.taken ? 1 : 0);
        EXPECT_EQ(err, c.taken ? kOk : kPictureUnreadable);
        // The header is read and the picture opened again to decode it; a refused one is not.
        if (c.taken)
            opensToDecode = opens;
        else
            EXPECT_LT(opens, opensToDecode) << "opened to decode it";
    }
    const Image image = Print();
    // The picture is black throughout, so its 50 x 40 rectangle holds exactly 2000 inked dots. The
    // same count over the whole side then shows that nothing was drawn outside the rectangle.
    EXPECT_EQ(image.InkIn(100, 100, 150, 140), 50 * 40) << "the one taken is drawn";
    EXPECT_EQ(image.InkIn(0, 0, 1012, 638), 50 * 40);
}

TEST_F(Drawing, BarcodesInEveryTypeAndRotationReadBack) {
    // Type 0 is Code 39, which has no lower-case letters, hence the capitals. Type 2 is EAN-13,
    // given as 12 digits so that the check digit has to be worked out: 20 from the odd places plus
    // 3 x 23 from the even ones is 89, and 1 more makes 90.
    const struct {
        int32_t type;
        const char* data;
    } codes[] = {{0, "CARD-42"}, {1, "Card 42"}, {2, "400638133393"}, {3, "12345678"}};
    for (const auto& code : codes) {
        for (int32_t rotation : {0, 90, 180, 270}) {
            SCOPED_TRACE("type " + std::to_string(code.type) + " rotation " +
                         std::to_string(rotation));
            int32_t err = -1;
            ASSERT_EQ(QDXGDIClearGraphics(&err), 1);
            // The symbol is placed by its top left corner at (300, 100) whatever the rotation,
            // with modules 3 dots wide, bars 90 dots high and the text switched on.
            ASSERT_EQ(
                QDXGDIDrawBarCode(300, 100, rotation, code.type, 1, 3, 90, 1, code.data, &err), 1);
            EXPECT_EQ(err, 0);
            int32_t next = -1;
            ASSERT_EQ(QDXGDIPrintGraphics(hDC, &next), 1);
            ASSERT_EQ(QDXGDICloseGraphics(hDC, &next), 1);
            const auto folders = CardFolders(out.path() / printer);
            ASSERT_EQ(folders.size(), 1u);
            const auto image = LoadPng(folders[0] / "front.png");
            // The card's folder is removed once its image is in memory, so that the next round
            // again finds exactly one.
            fs::remove_all(folders[0]);
            ASSERT_TRUE(image);
            const auto decoded = DecodeBarcodes(*image);
            ASSERT_EQ(decoded.size(), 1u);
            // EAN-13 reads back with its check digit.
            EXPECT_EQ(decoded[0], code.type == 2 ? std::string(code.data) + "1" : code.data);
            // Turned about its corner, the symbol still starts at (300, 100).
            EXPECT_EQ(image->InkIn(0, 0, 300, 638), 0);
            EXPECT_EQ(image->InkIn(0, 0, 1012, 100), 0);
            // Ink close to the corner shows that the symbol really begins there, and was not
            // merely moved well clear of the two empty margins.
            EXPECT_GT(image->InkIn(300, 100, 450, 400), 0);
            // The round closed its context, so the next one needs a new context, and hDC must
            // follow it.
            ASSERT_EQ(QDXGDIInitGraphics(printer.c_str(), &hDC, &next), 1);
        }
    }
}

TEST_F(Drawing, ModuleWidthAndBarHeightAreInDots) {
    int32_t err = -1;
    ASSERT_EQ(QDXGDIDrawBarCode(100, 100, 0, 0, 1, 4, 80, 0, "1", &err), 1);
    const Image image = Print();
    // Code 39 starts with a narrow bar: 4 dots wide, 80 dots high, and no text under it.
    for (int y = 100; y < 180; ++y)
        for (int x = 100; x < 104; ++x)
            ASSERT_EQ(image.At(x, y), (Rgb{0, 0, 0})) << x << "," << y;
    // The narrow bar covers columns 100 to 103, so 104 is the first column of the gap after it. A
    // wider module would ink it.
    EXPECT_TRUE(image.At(104, 120).IsWhite());
    EXPECT_EQ(image.InkIn(0, 180, 1012, 638), 0);
}

TEST_F(Drawing, TextStylesChangeHowTheTextLooks) {
    // Filled in the order of the style list, so the index is not the style: ink[3] belongs to
    // style 4 and ink[4] to style 8.
    std::vector<int> ink;
    for (int32_t style : {0, 1, 2, 4, 8}) {
        int32_t err = -1;
        // Each style has a band of 60 dots to itself, starting at 10 + style * 60: 10, 70, 130,
        // 250 and 490. They share one side, so one print serves all the measurements.
        ASSERT_EQ(QDXGDIDrawText(10, 10 + style * 60, "Hello", "Liberation Sans", 12, style,
                                 0x00FF00, &err),
                  1);
    }
    const Image image = Print();
    for (int32_t style : {0, 1, 2, 4, 8}) {
        const int top = 10 + style * 60;
        ink.push_back(image.InkIn(0, top, 1012, top + 60));
        EXPECT_EQ(image.At(0, top), (Rgb{255, 255, 255}));
    }
    // Bold must gain over a tenth: 1000 dots of plain text would call for more than 1100.
    EXPECT_GT(ink[1], ink[0] * 11 / 10) << "bold has more ink";
    EXPECT_NE(ink[2], ink[0]) << "italic differs";
    EXPECT_GT(ink[3], ink[0]) << "underline adds a line";
    EXPECT_GT(ink[4], ink[0]) << "strike-through adds a line";
    // Where each line runs: the row that gains the most ink over the plain text lies below the
    // letters for an underline, and between their top and bottom for a strike-through.
    const auto rowInk = [&image](int top, int row) {
        return image.InkIn(0, top + row, 1012, top + row + 1);
    };
    // First and last inked rows of the plain text, counted from the top of its band. "Hello" has
    // no letter that hangs below the baseline, so an underline can be expected under the last row.
    int first = -1;
    int last = -1;
    for (int row = 0; row < 60; ++row) {
        if (rowInk(10, row) > 0) {
            first = first < 0 ? row : first;
            last = row;
        }
    }
    ASSERT_GE(first, 0);
    // Compares a styled band with the plain one row by row and returns the row with the largest
    // gain, the upper one on a tie. If no row gains, it returns -1, which fails the checks that
    // the row lies below a given one.
    const auto lineRow = [&](int32_t style) {
        int best = -1;
        int gain = 0;
        for (int row = 0; row < 60; ++row) {
            const int more = rowInk(10 + style * 60, row) - rowInk(10, row);
            if (more > gain) {
                gain = more;
                best = row;
            }
        }
        return best;
    };
    EXPECT_GT(lineRow(4), last) << "the underline runs below the letters";
    // The strike-through must fall in the middle half of the letters. With first 10 and last 50, a
    // quarter is 10, so rows 21 to 39 pass.
    EXPECT_GT(lineRow(8), first + (last - first) / 4) << "the strike-through runs through them";
    EXPECT_LT(lineRow(8), last - (last - first) / 4) << "the strike-through runs through them";
    // One dot of the exact colour is enough, since smoothed edges of the letters are mixed with
    // white.
    bool green = false;
    for (int y = 10; y < 70; ++y)
        for (int x = 10; x < 300; ++x)
            green = green || image.At(x, y) == Rgb{0, 255, 0};
    EXPECT_TRUE(green) << "COLORREF 0x00FF00 is green";
}

TEST_F(Drawing, ClearEmptiesTheSide) {
    int32_t err = -1;
    // The line must be accepted first, or an empty side would prove nothing about clearing.
    ASSERT_EQ(QDXGDIDrawLine(10, 10, 500, 500, 0, 9.0f, &err), 1);
    ASSERT_EQ(QDXGDIClearGraphics(&err), 1);
    EXPECT_EQ(Print().InkIn(0, 0, 1012, 638), 0);
}

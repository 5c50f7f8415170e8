// The sample card, printed through the binding onto the virtual card printer, checked in the PNGs.
#include "CQDXPrinter.h"
#include "SimTestSupport.h"
#include "printer/Printers.h"

#include <gtest/gtest.h>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

// One flat colour, so scaling the picture up five times each way has nothing to blend and every
// dot can be compared exactly.
const Rgb kPictureColour{200, 30, 30};
// A COLORREF keeps blue in its high byte and red in its low one, so reading it as RGB would give
// red here.
const Rgb kBlue{0, 0, 255}; // COLORREF 0xFF0000

// An empty msg means the binding reported no error. The images stay empty when their PNG cannot be
// loaded, as with the back of a card printed on the front only, and folder is set only if exactly
// one card was found.
struct PrintedCard {
    std::u16string msg;
    fs::path folder;
    std::optional<Image> front;
    std::optional<Image> back;
};

class SampleCard : public ::testing::Test {
protected:
    void SetUp() override { qdxsim::Printers::Instance().Reset(); }

    // Prints one card through the binding, then looks it up in the folder named after the printer.
    // Each test uses a fresh output directory, so more than one folder means an extra card.
    PrintedCard Print(bool bothSides, const std::u16string& printer) {
        const fs::path pictures = out.path() / "pictures";
        fs::create_directories(pictures);
        WriteBmp(pictures / "Pelko.bmp", 40, 30, kPictureColour); // scaled up to 200 x 150
        const std::string path = pictures.string();
        // Widens the path one char at a time, which is right only for ASCII. The printer name is
        // narrowed the same way below, so it must be ASCII too.
        const std::u16string folder(path.begin(), path.end());
        TQDXPrinter printer_;
        PrintedCard card;
        if (bothSides)
            printer_.PrintBothSides(printer, u"Front Side Text", folder, u"Back Side Text",
                                    card.msg);
        else
            printer_.PrintFrontSideOnly(printer, u"Front Side Text", folder, card.msg);
        const auto folders = CardFolders(out.path() / std::string(printer.begin(), printer.end()));
        EXPECT_EQ(folders.size(), 1u);
        if (folders.size() == 1) {
            card.folder = folders[0];
            card.front = LoadPng(card.folder / "front.png");
            card.back = LoadPng(card.folder / "back.png");
        }
        return card;
    }

    TempDir out;
    // Declared after out because it needs its path, and undone before the directory is removed.
    ScopedEnv output{"QDX_SIM_OUTPUT", out.path().c_str()};
};

} // namespace

TEST_F(SampleCard, FrontHoldsPictureLineBarcodeAndText) {
    const PrintedCard card = Print(false, u"Sample Front");
    EXPECT_EQ(card.msg, u"");
    ASSERT_TRUE(card.front);
    EXPECT_FALSE(card.back);
    const Image& front = *card.front;
    ASSERT_EQ(front.width, 1012);
    ASSERT_EQ(front.height, 638);

    // The picture fills exactly (30, 30, 200, 150).
    int pictureMismatches = 0;
    // Mismatches are counted and checked once, so a misplaced picture gives one failure instead of
    // up to 30,000.
    for (int y = 30; y < 180; ++y)
        for (int x = 30; x < 230; ++x)
            pictureMismatches += front.At(x, y) == kPictureColour ? 0 : 1;
    EXPECT_EQ(pictureMismatches, 0);
    // Columns 29 and 230 lie just outside the picture, as 30 + 200 = 230; rows 29 and 180 are
    // checked likewise below. Scaling must not smear colour over the edge.
    for (int i = 30; i < 180; ++i) {
        EXPECT_TRUE(front.At(29, i).IsWhite() && front.At(230, i).IsWhite()) << "row " << i;
    }
    for (int i = 30; i < 230; ++i) {
        EXPECT_TRUE(front.At(i, 29).IsWhite() && front.At(i, 180).IsWhite()) << "column " << i;
    }

    // The line runs from (35, 300) to (300, 300) in the caller's COLORREF, 5 dots thick.
    for (int x = 35; x <= 300; ++x) {
        for (int y = 298; y <= 301; ++y)
            ASSERT_EQ(front.At(x, y), kBlue) << x << "," << y;
    }
    EXPECT_TRUE(front.At(35, 295).IsWhite());
    EXPECT_TRUE(front.At(35, 305).IsWhite());
    EXPECT_TRUE(front.At(306, 300).IsWhite());

    // The barcode reads back; it starts at (35, 500) with its text under the bars.
    const auto codes = DecodeBarcodes(front);
    EXPECT_EQ(codes, std::vector<std::string>{"123456789"});
    EXPECT_EQ(front.InkIn(0, 500, 35, 530), 0);
    EXPECT_GT(front.InkIn(35, 500, 45, 530), 0);
    // The strip just above the symbol is empty, so the bars start at row 500 and no text stands
    // over them.
    EXPECT_EQ(front.InkIn(35, 480, 600, 500), 0);
    EXPECT_GT(front.InkIn(35, 531, 600, 560), 0) << "the human-readable line";

    // The front text, in blue, from (35, 575).
    EXPECT_GT(front.InkIn(35, 575, 1012, 638), 500);
    EXPECT_EQ(front.InkIn(0, 575, 35, 638), 0);
    // A clear strip between the barcode's text and the front text shows that the two do not run
    // into each other.
    EXPECT_EQ(front.InkIn(0, 565, 1012, 570), 0);
    bool blueText = false;
    for (int y = 575; y < 638; ++y)
        for (int x = 35; x < 1012; ++x)
            blueText = blueText || front.At(x, y) == kBlue;
    EXPECT_TRUE(blueText);
}

TEST_F(SampleCard, BackHoldsOnlyItsBlackText) {
    const PrintedCard card = Print(true, u"Sample Both");
    EXPECT_EQ(card.msg, u"");
    ASSERT_TRUE(card.front);
    ASSERT_TRUE(card.back);
    EXPECT_EQ(DecodeBarcodes(*card.front), std::vector<std::string>{"123456789"});

    const Image& back = *card.back;
    EXPECT_EQ(back.InkIn(0, 0, 1012, 575), 0);
    EXPECT_EQ(back.InkIn(0, 575, 30, 638), 0);
    EXPECT_GT(back.InkIn(30, 575, 1012, 638), 500);
    bool black = false;
    for (int y = 575; y < 638; ++y)
        for (int x = 30; x < 1012; ++x) {
            const Rgb p = back.At(x, y);
            // Smoothing black text on white gives equal red, green and blue. A coloured dot would
            // mean that the front's blue, or colour fringes from subpixel smoothing, had reached
            // the back.
            EXPECT_TRUE(p.r == p.g && p.g == p.b) << "only grey levels of black text";
            black = black || p == Rgb{0, 0, 0};
        }
    EXPECT_TRUE(black);

    // The sample writes no magnetic data, yet the stripe file is there with all three tracks
    // empty.
    EXPECT_EQ(ReadTextFile(card.folder / "stripe.txt"), "track1=\ntrack2=\ntrack3=\n");
}

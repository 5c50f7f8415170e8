// Opens a card printer by name, encodes and verifies the magnetic stripe, and prints the sample
// card on both sides, printing each step's outcome.
//
//   print-card PRINTER [PICTURE_FOLDER]
#include <qdx/CQDXPrinter.h>

#include <cstdio>
#include <string>

namespace {

// The libraries take one byte per character; names and messages here are plain ASCII.
std::u16string Wide(const std::string& text) {
    return {text.begin(), text.end()};
}
std::string Narrow(const std::u16string& text) {
    return {text.begin(), text.end()};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PRINTER [PICTURE_FOLDER]\n", argv[0]);
        return 2;
    }
    const std::u16string printerName = Wide(argv[1]);
    const std::u16string pictures = Wide(argc > 2 ? argv[2] : SAMPLE_PICTURE_FOLDER);
    TQDXPrinter printer;

    int32_t major = 0, minor = 0, engLevel = 0;
    printer.GetSDKVer(major, minor, engLevel);
    std::printf("QDXPrinter %d.%d.%d\n", major, minor, engLevel);

    // Can the printer be reached at all?
    qdx::ByteArray name;
    qdx::StrToByteArray(printerName, name);
    int32_t errValue = -1;
    if (printer.Open(name.data(), errValue) != 1 || errValue != 0) {
        std::printf("open: error %d\n", errValue);
        int32_t closeError = 0;
        printer.Close(closeError); // a failed open may still have handed out a handle
        return 1;
    }
    std::printf("open: ok\n");

    // Three tracks written, read back and compared; the card stays in for printing.
    std::u16string msg;
    printer.MagCode(printerName, u"ABCDEFGH", u"12345678", u"87654321", false, msg);
    const bool stripeOk = msg.empty();
    std::printf("stripe: %s\n", stripeOk ? "verified" : Narrow(msg).c_str());

    printer.PrintBothSides(printerName, u"Front Side Text", pictures, u"Back Side Text", msg);
    const bool printOk = msg.empty();
    std::printf("print: %s\n", printOk ? "completed" : Narrow(msg).c_str());

    printer.Close(errValue);
    return stripeOk && printOk ? 0 : 1;
}

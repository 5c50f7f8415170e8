// What the operator is told: one line per message on standard error and in the messages file.
#include "control/OperatorLog.h"
#include "SimTestSupport.h"
#include "spooler/PlainText.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using simtest::ReadTextFile;
using simtest::ScopedEnv;
using simtest::TempDir;

namespace {

// Telling the operator keeps no file open: a long run would run out of descriptors.
size_t OpenDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

} // namespace

TEST(OperatorLog, EachMessageIsOneLineAppendedToTheFile) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "told.txt";
    testing::internal::CaptureStderr();
    const size_t descriptors = OpenDescriptors();
    qdxsim::TellOperator(file, "Card: job 3 aborted (118): Media jam\r\nopen the cover");
    qdxsim::TellOperator(file, "Card: second");
    qdxsim::TellOperator({}, "only on standard error");
    EXPECT_EQ(OpenDescriptors(), descriptors);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadTextFile(file),
              "Card: job 3 aborted (118): Media jam  open the cover\nCard: second\n");
    EXPECT_EQ(err, "qdx-virtual-printer: Card: job 3 aborted (118): Media jam  open the cover\n"
                   "qdx-virtual-printer: Card: second\n"
                   "qdx-virtual-printer: only on standard error\n");
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "the operator's messages are theirs alone";
}

// A printer's or an administrator's words reach a terminal: none of their bytes may steer it.
TEST(OperatorLog, ControlCharactersNeverReachTheTerminalOrTheFile) {
    const struct {
        const char* what;
        std::string words;
        std::string shown;
    } cases[] = {
        {"a title and a colour", "Jam\x1b]0;owned-title\a\x1b[31mRED",
         "Jam?]0;owned-title??[31mRED"},
        {"bell, backspace and DEL",
         "a\bb\x7f"
         "c\a",
         "a?b?c?"},
        {"tabs and a vertical tab", "Cover\topen\vnow", "Cover open?now"},
        {"a C1 control in UTF-8 (CSI)",
         "x\xc2\x9b"
         "31my",
         "x?31my"},
        {"the last C1 control in UTF-8 (APC)",
         "x\xc2\x9f"
         "y",
         "x?y"},
        {"a lone C1 byte (CSI to a Latin-1 terminal)",
         "x\x9b"
         "31my",
         "x?31my"},
        {"an overlong C1",
         "x\xe0\x82\x9b"
         "y",
         "x\xe0??y"},
        {"UTF-8 letters stay", "Työpiste \xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x96\xa8",
         "Työpiste \xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x96\xa8"},
        {"Latin-1 letters stay",
         "caf\xe9 \xc5"
         "ngstr\xf6m",
         "caf\xe9 \xc5"
         "ngstr\xf6m"},
        {"a NUL inside", std::string("a\0b", 3), "a?b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::filesystem::path file = dir.path() / "told.txt";
        testing::internal::CaptureStderr();
        qdxsim::TellOperator(file, "Card: " + c.words);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "qdx-virtual-printer: Card: " + c.shown + "\n");
        EXPECT_EQ(ReadTextFile(file), "Card: " + c.shown + "\n");
    }
}

TEST(OperatorLog, AFileReachedThroughASymbolicLinkIsNeverWritten) {
    TempDir dir;
    const std::filesystem::path target = dir.path() / "elsewhere.txt";
    const std::filesystem::path link = dir.path() / "told.txt";
    std::filesystem::create_symlink(target, link);
    testing::internal::CaptureStderr();
    qdxsim::TellOperator(link, "Card: refused (115)");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "qdx-virtual-printer: Card: refused (115)\n");
    EXPECT_FALSE(std::filesystem::exists(target));
}

// Anything but a regular file could make telling the operator wait without bound (a FIFO nobody
// reads) or swallow the words: it is refused in one line, and every message still reaches
// standard error.
TEST(OperatorLog, AMessagesFileThatIsNoRegularFileIsRefusedOnceWithoutWaiting) {
    TempDir dir;
    const std::filesystem::path fifo = dir.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path readFifo = dir.path() / "read-fifo";
    ASSERT_EQ(mkfifo(readFifo.c_str(), 0600), 0);
    const int reader = open(readFifo.c_str(), O_RDONLY | O_NONBLOCK); // a FIFO someone reads
    ASSERT_GE(reader, 0);
    const std::filesystem::path folder = dir.path() / "folder";
    std::filesystem::create_directory(folder);
    for (const std::filesystem::path& file :
         {fifo, readFifo, folder, std::filesystem::path("/dev/null")}) {
        SCOPED_TRACE(file.string());
        testing::internal::CaptureStderr();
        qdxsim::TellOperator(file, "Card: first");
        qdxsim::TellOperator(file, "Card: second");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "qdx-virtual-printer: Card: first\n"
                  "qdx-virtual-printer: QDX_SIM_MESSAGES " +
                      file.string() +
                      " is not a regular file; messages go to standard error only\n"
                      "qdx-virtual-printer: Card: second\n");
    }
    char buffer[64];
    EXPECT_LE(read(reader, buffer, sizeof buffer), 0) << "nothing was written into the FIFO";
    close(reader);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(OperatorLog, ACardsFolderIsOneMarkedLineInTheFileAlone) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "told.txt";
    const struct {
        std::filesystem::path folder;
        std::string line;
    } cases[] = {
        {"/cards/Card/20261215T130102Z-1", "card-folder\t/cards/Card/20261215T130102Z-1"},
        {"/c\xc3\xa4rds/50% off/x y", "card-folder\t/c%C3%A4rds/50%25 off/x y"},
        {"/cards/\xc2\x9b"
         "31m/\x9b",
         "card-folder\t/cards/%C2%9B31m/%9B"}, // C1, in UTF-8 and not
        {"/cards\nCard: job 1 aborted (118)/\t\x7f\x1b[31m",
         "card-folder\t/cards%0ACard: job 1 aborted (118)/%09%7F%1B[31m"},
    };
    testing::internal::CaptureStderr();
    std::string expected;
    const size_t descriptors = OpenDescriptors();
    for (const auto& c : cases) {
        qdxsim::TellCardFolder(file, c.folder);
        expected += c.line + "\n";
    }
    qdxsim::TellCardFolder({}, "/nowhere");
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the operator finds cards by folder";
    EXPECT_EQ(ReadTextFile(file), expected);

    // No message passes for such a line, whatever words it carries: it holds no tab.
    testing::internal::CaptureStderr();
    qdxsim::TellOperator(file, "card-folder\t/not/a/card");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadTextFile(file), expected + "card-folder /not/a/card\n");

    // A folder relative to the working folder is told in full.
    std::filesystem::remove(file);
    qdxsim::TellCardFolder(file, "cards/Card/1");
    EXPECT_EQ(ReadTextFile(file),
              "card-folder\t" + (std::filesystem::current_path() / "cards/Card/1").string() + "\n");
}

// Words cut off in the middle of a UTF-8 letter (a field the scheduler truncated): what is left of
// it is no letter, and nothing past the words' end is read as its rest.
TEST(PlainText, ALetterCutShortByTheEndOfTheWordsIsNoLetter) {
    const std::string euro = "x\xe2\x82\xac";
    EXPECT_EQ(spooler::PlainText(std::string_view(euro).substr(0, 3)), "x\xe2?");
    const std::string printer = "x\xf0\x9f\x96\xa8";
    EXPECT_EQ(spooler::PlainText(std::string_view(printer).substr(0, 4)), "x\xf0??");
    EXPECT_EQ(spooler::PlainText(printer), printer);
}

// A terminal of one byte per character (Latin-1 and its kin) reads UTF-8's own bytes 0x80 to 0x9F
// as controls (U+00DB is C3 9B, and 9B is CSI): there each character beyond ASCII is marked, one
// mark for a whole letter, and nothing else of the rule changes.
TEST(PlainText, AOneBytePerCharacterTerminalIsShownNoByteBeyondAscii) {
    const struct {
        const char* words;
        const char* utf8;
        const char* oneByte;
    } cases[] = {
        {"maintenance \xc3\x9b"
         "2J",
         "maintenance \xc3\x9b"
         "2J",
         "maintenance ?2J"},
        {"Evil\xc2\x9b"
         "2J\x1b[31m",
         "Evil?2J?[31m", "Evil?2J?[31m"},
        {"\xf0\x9f\x96\xa8 jam\tnow", "\xf0\x9f\x96\xa8 jam now", "? jam now"},
        {"lone \x9b and \xe9", "lone ? and \xe9", "lone ? and ?"},
        {"plain words", "plain words", "plain words"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(spooler::PlainText(c.words, spooler::Charset::Utf8), c.utf8);
        EXPECT_EQ(spooler::PlainText(c.words, spooler::Charset::OneBytePerCharacter), c.oneByte);
    }
}

// The charset a locale's codeset or, where the locale is not installed, its name says.
TEST(PlainText, TheTerminalsCharsetIsTheLocalesCodeset) {
    using spooler::Charset;
    const struct {
        const char* codeset;
        Charset charset;
    } codesets[] = {{"UTF-8", Charset::Utf8},
                    {"utf8", Charset::Utf8},
                    {"ISO-8859-1", Charset::OneBytePerCharacter},
                    {"ANSI_X3.4-1968", Charset::OneBytePerCharacter}, // C's
                    {"", Charset::OneBytePerCharacter},
                    {nullptr, Charset::OneBytePerCharacter}};
    for (const auto& c : codesets)
        EXPECT_EQ(spooler::CharsetOf(c.codeset), c.charset) << (c.codeset ? c.codeset : "null");
    const struct {
        const char* name;
        Charset charset;
    } names[] = {{"nl_NL.UTF-8", Charset::Utf8},
                 {"de_DE.utf8@euro", Charset::Utf8},
                 {"nl_NL.ISO-8859-1", Charset::OneBytePerCharacter},
                 {"nl_NL.ISO-8859-15@euro", Charset::OneBytePerCharacter},
                 {"nl_NL", Charset::OneBytePerCharacter},
                 {"C", Charset::OneBytePerCharacter}};
    for (const auto& c : names)
        EXPECT_EQ(spooler::CharsetOfLocaleName(c.name), c.charset) << c.name;

    // From the environment, as a terminal started in it reads, whether installed or not.
    const struct {
        const char* lcAll;
        const char* lang;
        Charset charset;
    } environments[] = {{"", "C.UTF-8", Charset::Utf8},
                        {"nl_NL.ISO-8859-1", "C.UTF-8", Charset::OneBytePerCharacter},
                        {"", "nl_NL.ISO-8859-1", Charset::OneBytePerCharacter},
                        {"", "xx_XX.UTF-8", Charset::Utf8}};
    for (const auto& c : environments) {
        SCOPED_TRACE(std::string(c.lcAll) + " " + c.lang);
        ScopedEnv lcAll("LC_ALL", c.lcAll);
        ScopedEnv lcCtype("LC_CTYPE", "");
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(spooler::TerminalCharset(), c.charset);
    }
}

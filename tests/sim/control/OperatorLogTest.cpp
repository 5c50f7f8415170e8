// What the operator is told: one line per message on standard error and in the messages file.
#include "control/OperatorLog.h"
#include "SimTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using simtest::ReadTextFile;
using simtest::TempDir;

TEST(OperatorLog, EachMessageIsOneLineAppendedToTheFile) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "told.txt";
    testing::internal::CaptureStderr();
    qdxsim::TellOperator(file, "Card: job 3 aborted (118): Media jam\r\nopen the cover");
    qdxsim::TellOperator(file, "Card: second");
    qdxsim::TellOperator({}, "only on standard error");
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

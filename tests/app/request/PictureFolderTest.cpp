/*
 * Runs PictureFolderFromExePath over a table of paths and expects what stands before the file
 * name, without a trailing separator: "C:\prog.exe" gives "C:" and "/qdx-test-bench" gives an
 * empty folder. Windows style accepts both slashes, while in Posix style a backslash is an
 * ordinary character.
 */
#include "request/PictureFolder.h"

#include <gtest/gtest.h>

TEST(PictureFolder, TheExecutablesFolderWithItsDrive) {
    const struct {
        std::u16string exe;
        PathStyle style;
        std::u16string folder;
    } cases[] = {
        {u"C:\\Tools\\Sample\\prog.exe", PathStyle::Windows, u"C:\\Tools\\Sample"},
        {u"D:\\Cards\\app.exe", PathStyle::Windows, u"D:\\Cards"},
        {u"C:\\prog.exe", PathStyle::Windows, u"C:"},
        {u"\\\\srv\\pub\\Sample\\prog.exe", PathStyle::Windows, u"\\\\srv\\pub\\Sample"},
        {u"\\\\srv\\pub\\prog.exe", PathStyle::Windows, u"\\\\srv\\pub"},
        {u"C:/Tools/prog.exe", PathStyle::Windows, u"C:/Tools"},
        {u"C:prog.exe", PathStyle::Windows, u"C:"},
        {u"/opt/bench/qdx-test-bench", PathStyle::Posix, u"/opt/bench"},
        {u"/qdx-test-bench", PathStyle::Posix, u""},
        {u"/home/op/back\\slash/qdx", PathStyle::Posix, u"/home/op/back\\slash"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureFolderFromExePath(c.exe, c.style), c.folder);
}

/*
 * Checks that ExecutablePath gives this test program's full path and that PictureFolder is that
 * path without the file name and its separator.
 */
#include "request/PictureFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

TEST(ExecutablePath, TheModulesFullPathWithItsDrive) {
    const std::u16string path = ExecutablePath();
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(path.substr(1, 2), u":\\") << "a full path with its drive";
    const std::u16string name = u"picture_folder_tests.exe";
    ASSERT_GE(path.size(), name.size());
    std::u16string tail = path.substr(path.size() - name.size());
    // Windows file names ignore case.
    for (auto& c : tail)
        c = static_cast<char16_t>(towlower(c));
    EXPECT_EQ(tail, name);
    EXPECT_EQ(PictureFolder(), path.substr(0, path.size() - name.size() - 1));
}

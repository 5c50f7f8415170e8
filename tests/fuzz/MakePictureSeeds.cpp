// Writes the picture fuzzer's seeds: valid and truncated BMP and PNG files.
#include "SimTestSupport.h"

#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    simtest::WriteBmp(dir / "valid.bmp", 7, 5, {10, 200, 30});
    simtest::WritePng(dir / "valid.png", 9, 4, {200, 10, 30});
    simtest::WriteBmp(dir / "truncated.bmp", 7, 5, {10, 200, 30});
    // Cutting a complete file keeps its start intact, so a decoder accepts the beginning before it
    // runs out of data.
    std::filesystem::resize_file(dir / "truncated.bmp", 70);
    simtest::WritePng(dir / "truncated.png", 9, 4, {200, 10, 30});
    // The PNG signature and header chunk take 8 + 25 = 33 bytes, so 40 ends inside the next chunk.
    std::filesystem::resize_file(dir / "truncated.png", 40);
    return 0;
}

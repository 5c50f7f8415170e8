// Prints the folder this program would read its sample picture from.
#include "request/PictureFolder.h"

#include <cstdio>

int main() {
    for (char16_t c : PictureFolder())
        std::putchar(c < 0x80 ? static_cast<char>(c) : '?');
    std::putchar('\n');
    return 0;
}

// Splits a fuzzer's bytes into the fields of one library call.
#ifndef FUZZ_INPUT_H
#define FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : _data(data), _size(size) {}

    int32_t Int(int32_t fallback = 0) {
        if (_size < 4)
            return fallback;
        int32_t value;
        std::memcpy(&value, _data, 4);
        Advance(4);
        return value;
    }
    uint8_t Byte() {
        if (_size == 0)
            return 0;
        const uint8_t value = *_data;
        Advance(1);
        return value;
    }
    // Text up to the next 0 byte (or the end); never holds a 0 itself.
    std::string Text() {
        const void* end = std::memchr(_data, 0, _size);
        const size_t length = end ? static_cast<const uint8_t*>(end) - _data : _size;
        std::string text(reinterpret_cast<const char*>(_data), length);
        Advance(end ? length + 1 : length);
        return text;
    }
    std::string Rest() {
        std::string rest(reinterpret_cast<const char*>(_data), _size);
        Advance(_size);
        return rest;
    }

private:
    void Advance(size_t n) {
        _data += n;
        _size -= n;
    }
    const uint8_t* _data;
    size_t _size;
};

#endif

// The Windows program's own memcpy and memset, which the shipped Release
// build happens never to call but another build type may: each copies or
// fills exactly the bytes asked for and gives back the destination. Built
// twice: for x86 Windows with memory_win32.cpp, run under Wine, and natively
// with memory_portable.cpp, which the ARM64 image carries.
#include <gtest/gtest.h>

#include <cstddef>

// The functions under test, compiled with their names so, beside the C
// library's that GoogleTest uses.
extern "C" void* vorn_tested_memcpy(void* destination, const void* source, std::size_t size);
extern "C" void* vorn_tested_memset(void* destination, int byte, std::size_t size);

namespace {

// The calls go through pointers, so that the compiler cannot expand them in place.
void* (*volatile copy)(void*, const void*, std::size_t) = vorn_tested_memcpy;
void* (*volatile fill)(void*, int, std::size_t) = vorn_tested_memset;

constexpr std::size_t sizes[] = {0, 1, 7, 255};
constexpr unsigned char untouched = '#';

TEST(Memory, CopiesExactlyTheBytesAskedFor) {
    unsigned char source[255];
    for (std::size_t i = 0; i < sizeof source; ++i) {
        source[i] = static_cast<unsigned char>('a' + i % 26);
    }
    for (const std::size_t size : sizes) {
        unsigned char destination[257];
        for (unsigned char& byte : destination) {
            byte = untouched;
        }
        EXPECT_EQ(copy(destination + 1, source, size), destination + 1) << size;
        EXPECT_EQ(destination[0], untouched) << size;
        for (std::size_t i = 0; i < size; ++i) {
            EXPECT_EQ(destination[1 + i], source[i]) << size << ", byte " << i;
        }
        EXPECT_EQ(destination[1 + size], untouched) << size;
    }
}

TEST(Memory, FillsExactlyTheBytesAskedFor) {
    for (const std::size_t size : sizes) {
        unsigned char destination[257];
        for (unsigned char& byte : destination) {
            byte = untouched;
        }
        // Only the low byte of the value counts, as for any memset.
        EXPECT_EQ(fill(destination + 1, 0x1A5, size), destination + 1) << size;
        EXPECT_EQ(destination[0], untouched) << size;
        for (std::size_t i = 0; i < size; ++i) {
            EXPECT_EQ(destination[1 + i], 0xA5) << size << ", byte " << i;
        }
        EXPECT_EQ(destination[1 + size], untouched) << size;
    }
}

}  // namespace

// The copy and the fill that the compiler may call for a copy or a fill of
// its own, for a Windows program that links no C library, in plain C++ for
// a processor without x86's string instructions. The compiler does not turn
// a loop into a call of the function the loop is in; the build also keeps it
// from turning these loops into library calls where they are compiled under
// other names, for their test.
#include <stddef.h>

extern "C" void* memcpy(void* destination, const void* source, size_t size) {
    unsigned char* to = static_cast<unsigned char*>(destination);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    for (size_t i = 0; i < size; ++i) {
        to[i] = from[i];
    }
    return destination;
}

extern "C" void* memset(void* destination, int byte, size_t size) {
    unsigned char* to = static_cast<unsigned char*>(destination);
    for (size_t i = 0; i < size; ++i) {
        to[i] = static_cast<unsigned char>(byte);
    }
    return destination;
}

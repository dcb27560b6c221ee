// The copy and the fill that the compiler may call for a copy or a fill of
// its own, for a Windows program that links no C library, in plain C++ for
// a processor without x86's string instructions. The empty statement in each
// loop tells the compiler that memory may change there, so that no compiler
// turns the loop into a call of memcpy or memset, its own name included.
#include <stddef.h>

extern "C" void* memcpy(void* destination, const void* source, size_t size) {
    unsigned char* to = static_cast<unsigned char*>(destination);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    for (size_t i = 0; i < size; ++i) {
        to[i] = from[i];
        asm volatile("" : : : "memory");
    }
    return destination;
}

extern "C" void* memset(void* destination, int byte, size_t size) {
    unsigned char* to = static_cast<unsigned char*>(destination);
    for (size_t i = 0; i < size; ++i) {
        to[i] = static_cast<unsigned char>(byte);
        asm volatile("" : : : "memory");
    }
    return destination;
}

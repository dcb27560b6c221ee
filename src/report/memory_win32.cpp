// The copy and the fill that the compiler may call for a copy or a fill of
// its own, as it would with any C library, for the Windows program, which
// links none. String instructions keep the compiler from turning them into
// calls of themselves.
#include <stddef.h>

extern "C" void* memcpy(void* destination, const void* source, size_t size) {
    void* to = destination;
    asm volatile("rep movsb" : "+D"(to), "+S"(source), "+c"(size) : : "memory");
    return destination;
}

extern "C" void* memset(void* destination, int byte, size_t size) {
    void* to = destination;
    asm volatile("rep stosb" : "+D"(to), "+c"(size) : "a"(byte) : "memory");
    return destination;
}

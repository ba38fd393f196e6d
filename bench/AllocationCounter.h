#pragma once
// Counts the bytes a benchmark program holds on the heap through operator new, so that it can
// print how much memory a piece of work needs. Include it in one source file of a program only:
// it replaces the program's global operator new and delete. Memory that libraries take with
// malloc directly is not counted.

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace allocation_counter {
inline size_t g_liveBytes = 0;
inline size_t g_peakBytes = 0;

// Bytes held now, and the most held since the last ResetPeak().
inline size_t LiveBytes() {
    return g_liveBytes;
}
inline size_t PeakBytes() {
    return g_peakBytes;
}
inline void ResetPeak() {
    g_peakBytes = g_liveBytes;
}
} // namespace allocation_counter

void* operator new(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    allocation_counter::g_liveBytes += malloc_usable_size(p);
    allocation_counter::g_peakBytes =
        std::max(allocation_counter::g_peakBytes, allocation_counter::g_liveBytes);
    return p;
}
void operator delete(void* p) noexcept {
    if (p)
        allocation_counter::g_liveBytes -= malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Counts the bytes a benchmark program takes on the heap through operator new while counting is
// on, so that it can print how much memory a piece of work needs; while it is off the operators
// cost what plain ones do, so timed runs are not slowed. Include it in one source file of a
// program only: it replaces the program's global operator new and delete. Memory that libraries
// take with malloc directly is not counted.

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace allocation_counter {
inline bool g_counting = false;
inline int64_t g_liveBytes = 0;
inline int64_t g_peakBytes = 0;

// Counts from now on, from zero.
inline void Start() {
    g_liveBytes = g_peakBytes = 0;
    g_counting = true;
}
inline void Stop() {
    g_counting = false;
}
// Bytes taken and not given back since Start(), and the most that were at one time.
inline int64_t LiveBytes() {
    return g_liveBytes;
}
inline int64_t PeakBytes() {
    return g_peakBytes;
}
} // namespace allocation_counter

void* operator new(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    if (allocation_counter::g_counting) {
        allocation_counter::g_liveBytes += static_cast<int64_t>(malloc_usable_size(p));
        allocation_counter::g_peakBytes =
            std::max(allocation_counter::g_peakBytes, allocation_counter::g_liveBytes);
    }
    return p;
}
void operator delete(void* p) noexcept {
    if (p && allocation_counter::g_counting)
        allocation_counter::g_liveBytes -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Session files from anywhere: loading must fail with an untouched tree or load a tree whose
// saved form loads again to the same count; the windowed reader must agree with the whole-buffer one.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/session/SessionTree.h"
#include "core/shell/ByteStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string stream(reinterpret_cast<const char*>(data), size);
    TSessionTree tree;
    tree.AddItem(nullptr, TEntryPRec{});
    const bool loaded = tree.LoadFromStream(stream);

    // The same bytes through a small window, handed over a few bytes at a time.
    size_t offset = 0;
    ByteReader windowed(
        size,
        [&](char* dst, size_t max) {
            const size_t n = std::min<size_t>({max, size - offset, 3 + offset % 5});
            std::memcpy(dst, data + offset, n);
            offset += n;
            return n;
        },
        16);
    TSessionTree other;
    if (other.LoadFromStream(windowed) != loaded)
        __builtin_trap();

    if (!loaded) {
        if (tree.Count() != 1 || other.Count() != 0)
            __builtin_trap();
        return 0;
    }
    if (other.Count() + 1 != tree.Count())
        __builtin_trap();
    std::string again;
    tree.SaveToStream(again);
    TSessionTree back;
    if (!back.LoadFromStream(again) || back.Count() != tree.Count())
        __builtin_trap();
    for (int i = 0; i < tree.Count(); i += 7)
        if (!tree.GetItem(i))
            __builtin_trap();
    return 0;
}

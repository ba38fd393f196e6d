// SPDX-License-Identifier: GPL-3.0-or-later
// Engine files from anywhere: loading must fail cleanly or give a record that saves again.
#include <cstdint>
#include <string>

#include "core/engines/DataFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string stream(reinterpret_cast<const char*>(data), size);
    TEngine engine;
    if (LoadEngine(stream, engine)) {
        std::string again;
        SaveEngine(again, engine);
        TEngine back;
        if (!LoadEngine(again, back) || !(back == engine))
            __builtin_trap();
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the tokenizer, the result page parser and the reader by structure together: random pages
// under random engine settings. Every call must end, and no reader may read outside the page.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/search/ResultParser.h"
#include "core/search/StructureReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    TResultParser parser;
    parser.SearchOnServer = input.ConsumeBool();
    parser.FilterByExt = input.ConsumeBool();
    parser.ExcludeExtMode = input.ConsumeBool();
    parser.ExcludeLinks = input.ConsumeBool();
    parser.OnlyLink = input.ConsumeBool();
    parser.BaseURL = input.ConsumeRandomLengthString(48);
    parser.ScriptBase = input.ConsumeRandomLengthString(48);
    parser.Keywords = input.ConsumeRandomLengthString(32);
    parser.LinksExt = input.ConsumeRandomLengthString(24);
    parser.ExcludedLinks = SplitExclLinks(input.ConsumeRandomLengthString(64));
    parser.PageAddress = input.ConsumeRandomLengthString(48);
    const std::string page = input.ConsumeRemainingBytesAsString();
    for (const TStructureResult& r : ReadByStructure(page, parser.PageAddress).Results)
        if (r.Link.empty() || r.Title.empty())
            __builtin_trap();
    parser.PageData = page.data();
    parser.PageSize = page.size();
    if (!parser.Prepare())
        return 0;
    // A page cannot hold more results than bytes; more calls would mean the parser is stuck.
    size_t results = 0;
    while (parser.FindNext()) {
        if (++results > page.size())
            __builtin_trap();
        if (parser.Link.empty() || parser.Title.empty() || parser.Description.empty())
            __builtin_trap();
    }
    return 0;
}

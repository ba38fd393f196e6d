// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads the organic results of a result page from its structure alone, for an engine whose own
// rules no longer fit its page (a redesign): the results are the page's repeated sibling blocks
// that each hold a heading or prominent anchor, a title and a snippet. Left out: navigation,
// header and footer, the engine's own services, blocks marked as ads, pagination and related
// searches (blocks without a snippet of their own).

#include <string>
#include <string_view>
#include <vector>

struct TStructureResult {
    std::string Link;
    std::string Title;
    std::string Description;
};

struct TStructureReading {
    std::vector<TStructureResult> Results;
    int Blocks = 0; // how many repeated result blocks the page holds (before duplicates were dropped)
};

// `page` in UTF-8. `pageAddress`: where the page came from (else the engine's main address);
// relative links are read against it and it names the engine's own site. Links to that site are
// results only when the page holds no result block that leads elsewhere (a site's own search).
TStructureReading ReadByStructure(std::string_view page, const std::string& pageAddress);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Measures an engine definition on a saved result page: the links it picks against a truth list
// (page, position, link; tab separated, one header line), and how readable its titles and
// descriptions are against the page's own headings.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/engines/DataFormats.h"

struct TParsedResult {
    std::string Link;
    std::string Title;
    std::string Description;
};

// Every result the engine's rules find in `page`.
std::vector<TParsedResult> ParseResultPage(const TEngine& engine, const std::string& keywords,
                                           std::string_view page);
// The results the page's structure alone gives, the engine's rules left out; the engine's main
// address names its own site.
std::vector<TParsedResult> ReadPageByStructure(const TEngine& engine, std::string_view page);

// How a search reads a page: by the engine's rules, or by the page's structure when the rules
// find nothing, or far fewer results than the page holds blocks of (its layout changed).
struct TPageReading {
    std::vector<TParsedResult> Results;
    bool ByStructure = false;
};
// `page` in UTF-8; `pageAddress` where it came from (empty: the engine's main address).
TPageReading ReadResultPage(const TEngine& engine, const std::string& keywords, std::string_view page,
                            const std::string& pageAddress = {});

// The form links are compared in: percent-decoded, scheme and host lower-cased, host without
// "www.", no trailing "/".
std::string ComparableLink(const std::string& link);

class TSerpTruth {
public:
    bool Load(const std::string& path, std::string* error);
    // The links listed for a page: the listed page name that `pagePath` ends with.
    const std::vector<std::string>* LinksFor(const std::string& pagePath) const;

private:
    std::map<std::string, std::vector<std::string>> m_links;
};

struct TSerpFigures {
    int pages = 0;
    int returned = 0;
    int returnedInTruth = 0;
    int truth = 0;
    int truthFound = 0;
    int titled = 0;            // results the page shows a title for (a heading, an element named a title)
    int titlesExact = 0;       // ... whose title is that title as shown
    int descriptionsClean = 0; // results with a description that is neither address nor title

    double Precision() const { return returned ? double(returnedInTruth) / returned : 0; }
    double Recall() const { return truth ? double(truthFound) / truth : 0; }
    double TitleShare() const { return titled ? double(titlesExact) / titled : 0; }
    double DescriptionShare() const {
        return returnedInTruth ? double(descriptionsClean) / returnedInTruth : 0;
    }
    void Add(const TSerpFigures& other);
};

// Adds one page's figures: the results the engine found, the truth links of the page, the page
// and the address its links are read against.
void ScoreResultPage(const std::vector<TParsedResult>& results, const std::vector<std::string>& truthLinks,
                     std::string_view page, TSerpFigures& figures, const std::string& pageAddress = {});

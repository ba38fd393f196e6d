// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What `parse` and `engine test` print: the results picked out of one result page, and the
// saved page they read.

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliCommon.h"
#include "cli/SessionOutput.h"

// Results (anything with Link, Title and Description) as people read them or as the JSON object
// {"format": 1, "results": [...]}. A non-empty `source` names where the page came from: a "source" member
// before the results and the end of the closing line.
template <class Result>
void PrintPageResults(const std::vector<Result>& results, bool asJson, const std::string& source = {}) {
    if (asJson) {
        JsonWriter json;
        BeginJsonOutput(json);
        if (!source.empty())
            json.field("source", source);
        json.beginArray("results");
        for (const Result& r : results) {
            json.beginObject();
            json.field("Link", r.Link);
            json.field("Title", r.Title);
            json.field("Description", r.Description);
            json.endObject();
        }
        json.endArray();
        json.endObject();
        std::cout << json.str() << "\n";
        return;
    }
    int n = 0;
    for (const Result& r : results) {
        const std::string number = std::to_string(++n) + ". ";
        const std::string indent(number.size(), ' ');
        std::cout << number << ShownText(r.Title) << "\n"
                  << indent << ShownText(r.Link) << "\n"
                  << indent << ShownText(r.Description) << "\n";
    }
    std::cout << results.size() << (results.size() == 1 ? " result" : " results");
    if (!source.empty())
        std::cout << " from " << ShownText(source);
    std::cout << "\n";
}

// A saved result page, refused when larger than the settings' page size cap.
bool ReadPageFile(const std::string& path, std::string& page, std::string& error);

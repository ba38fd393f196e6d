// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Engine and category records and their file formats (".vse", ".vnc").
// Readers and writers return a success flag; they never throw.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/engines/CryptUnit.h"

// One search engine definition. The name is the file name; the record holds none.
struct TEngine {
    std::string MainURL;
    std::string SearchInfo;
    std::string Script;
    std::string ExclLinks; // fragments, one per line, CR LF separated
    std::string Params;    // POST body template
    std::string LinksExt;  // extensions without dots, space or comma separated
    std::string Reserved1;
    std::string Reserved2;
    int32_t ResultsPerPage = 0;
    uint32_t Reserved3 = 0;
    uint32_t Reserved4 = 0;
    uint32_t Reserved5 = 0;
    bool SearchOnServer = false;
    bool FilterLinks = false;
    bool ExcludeLinksExt = false;
    bool OnlyLink = false;
    bool ExcludeLinks = false;
    bool Post = false;
    bool Reserved6 = false;

    bool operator==(const TEngine&) const = default;
};

// The editor's "New engine".
TEngine NewEngine();

// `stream` holds the whole scrambled file. On success the stream holds the plain bytes;
// on failure it is cleared and false is returned (fields read so far stay in `engine`).
bool LoadEngine(std::string& stream, TEngine& engine, const std::string& key = kDefaultDataFileKey);
// `stream` receives the scrambled file image. Returns false (stream cleared) on failure.
bool SaveEngine(std::string& stream, const TEngine& engine, const std::string& key = kDefaultDataFileKey);

// One engine of a category.
struct TCatEngineEntry {
    std::string EngineName;
    std::string EngineDescription;
    std::string EngineURL;
    std::string EngReserved1;
    std::string SourceFile;
    int32_t EngReserved2 = 0;
    int32_t EngReserved3 = 0;
    int32_t EngReserved4 = 0;
    bool Used = false;
    uint8_t EngFlag1 = 0;
    uint8_t EngFlag2 = 0;
    uint8_t EngFlag3 = 0;

    bool operator==(const TCatEngineEntry&) const = default;
};

struct TCatEntry {
    std::string Description;
    std::string CatReserved1;
    std::string CatReserved2;
    std::string CatReserved3;
    int32_t EngineCount = 0;
    int32_t SchemeIndex = 0;
    int32_t MaxResultsPerEngine = 0;
    int32_t MaxResultsForSearch = 0;
    int32_t CatReserved4 = 0;
    int32_t CatReserved5 = 0;
    int32_t CatReserved6 = 0;
    uint8_t CatFlag1 = 0;
    uint8_t CatFlag2 = 0;
    uint8_t CatFlag3 = 0;

    bool operator==(const TCatEntry&) const = default;
};

using TCatEngineList = std::vector<std::unique_ptr<TCatEngineEntry>>;

// A new category as the category editor makes it.
TCatEntry NewCategory();

// Appends the file's entries to `entries` (expected empty). False when anything could not be read.
bool LoadCategory(const std::string& stream, TCatEntry* category, TCatEngineList& entries);
// Sets EngineCount to the list length and writes the category into `stream` (replacing its content).
bool SaveCategory(std::string& stream, TCatEntry& category, const TCatEngineList& entries);

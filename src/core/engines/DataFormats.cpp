// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engines/DataFormats.h"

#include "core/shell/ByteStream.h"

// Only MainURL and ResultsPerPage differ from the struct's defaults.
TEngine NewEngine() {
    TEngine e;
    e.MainURL = "http://";
    e.ResultsPerPage = 10;
    return e;
}

bool LoadEngine(std::string& stream, TEngine& e, const std::string& key) {
    // The buffer is unscrambled in place before parsing, so on success `stream` holds the plain
    // bytes.
    DecryptBuffer(key, stream.data(), stream.size());
    ByteReader r(stream);
    // The read order is the file format and must match SaveEngine field for field. It is not the
    // declaration order; Params comes before ExclLinks, for example.
    e.MainURL = r.string();
    e.SearchInfo = r.string();
    e.Script = r.string();
    e.Params = r.string();
    e.ExclLinks = r.string();
    e.ResultsPerPage = r.int32();
    e.OnlyLink = r.flag();
    e.SearchOnServer = r.flag();
    e.FilterLinks = r.flag();
    e.ExcludeLinksExt = r.flag();
    e.LinksExt = r.string();
    e.Reserved1 = r.string();
    e.Reserved2 = r.string();
    e.Reserved3 = r.uint32();
    e.Reserved4 = r.uint32();
    e.Reserved5 = r.uint32();
    e.ExcludeLinks = r.flag();
    e.Post = r.flag();
    e.Reserved6 = r.flag();
    // The reader's state is checked once, after every field, so fields read before a short or
    // broken read stay in `e`.
    if (!r.ok()) {
        stream.clear();
        return false;
    }
    return true;
}

bool SaveEngine(std::string& stream, const TEngine& e, const std::string& key) {
    stream.clear();
    // The plain record is written first and then scrambled as one buffer, so LoadEngine must be
    // given the same key.
    ByteWriter w(stream);
    w.string(e.MainURL);
    w.string(e.SearchInfo);
    w.string(e.Script);
    w.string(e.Params);
    w.string(e.ExclLinks);
    w.int32(e.ResultsPerPage);
    w.flag(e.OnlyLink);
    w.flag(e.SearchOnServer);
    w.flag(e.FilterLinks);
    w.flag(e.ExcludeLinksExt);
    w.string(e.LinksExt);
    w.string(e.Reserved1);
    w.string(e.Reserved2);
    w.uint32(e.Reserved3);
    w.uint32(e.Reserved4);
    w.uint32(e.Reserved5);
    w.flag(e.ExcludeLinks);
    w.flag(e.Post);
    w.flag(e.Reserved6);
    EncryptBuffer(key, stream.data(), stream.size());
    return true;
}

TCatEntry NewCategory() {
    TCatEntry c;
    c.Description = "User category";
    c.SchemeIndex = 0;
    c.MaxResultsPerEngine = 10;
    c.MaxResultsForSearch = 100;
    return c;
}

// Category files are parsed as they are, with no unscrambling step. A null `c` is rejected before
// anything is read.
bool LoadCategory(const std::string& stream, TCatEntry* c, TCatEngineList& entries) {
    if (!c)
        return false;
    ByteReader r(stream);
    c->Description = r.string();
    c->EngineCount = r.int32();
    c->MaxResultsForSearch = r.int32();
    c->MaxResultsPerEngine = r.int32();
    c->SchemeIndex = r.int32();
    c->CatReserved1 = r.string();
    c->CatReserved2 = r.string();
    c->CatReserved3 = r.string();
    c->CatReserved4 = r.int32();
    c->CatReserved5 = r.int32();
    c->CatReserved6 = r.int32();
    c->CatFlag1 = r.byte();
    c->CatFlag2 = r.byte();
    c->CatFlag3 = r.byte();
    if (!r.ok() || c->EngineCount < 0)
        return false;
    // Each entry takes at least 36 bytes: a count beyond that is corrupt, not a reason to allocate.
    constexpr size_t kMinEntryBytes = 5 * 4 + 3 * 4 + 4;
    // Example: with 360 bytes left after the header, up to 360 / 36 + 1 = 11 entries are accepted,
    // and a count of 12 fails before any entry is allocated.
    if (static_cast<size_t>(c->EngineCount) > r.remaining() / kMinEntryBytes + 1)
        return false;
    for (int32_t i = 0; i < c->EngineCount; ++i) {
        auto entry = std::make_unique<TCatEngineEntry>();
        entry->EngineName = r.string();
        entry->EngineDescription = r.string();
        entry->Used = r.flag();
        entry->EngineURL = r.string();
        entry->EngReserved1 = r.string();
        entry->SourceFile = r.string();
        entry->EngReserved2 = r.int32();
        entry->EngReserved3 = r.int32();
        entry->EngReserved4 = r.int32();
        entry->EngFlag1 = r.byte();
        entry->EngFlag2 = r.byte();
        entry->EngFlag3 = r.byte();
        // An entry is added only once all its fields have been read; entries added before a
        // failure stay in `entries`.
        if (!r.ok())
            return false;
        entries.push_back(std::move(entry));
    }
    return true;
}

bool SaveCategory(std::string& stream, TCatEntry& c, const TCatEngineList& entries) {
    stream.clear();
    // EngineCount is taken from the list, so the count written always matches the entries that
    // follow, whatever the field held before.
    c.EngineCount = static_cast<int32_t>(entries.size());
    ByteWriter w(stream);
    w.string(c.Description);
    w.int32(c.EngineCount);
    w.int32(c.MaxResultsForSearch);
    w.int32(c.MaxResultsPerEngine);
    w.int32(c.SchemeIndex);
    w.string(c.CatReserved1);
    w.string(c.CatReserved2);
    w.string(c.CatReserved3);
    w.int32(c.CatReserved4);
    w.int32(c.CatReserved5);
    w.int32(c.CatReserved6);
    w.byte(c.CatFlag1);
    w.byte(c.CatFlag2);
    w.byte(c.CatFlag3);
    for (const auto& e : entries) {
        w.string(e->EngineName);
        w.string(e->EngineDescription);
        w.flag(e->Used);
        w.string(e->EngineURL);
        w.string(e->EngReserved1);
        w.string(e->SourceFile);
        w.int32(e->EngReserved2);
        w.int32(e->EngReserved3);
        w.int32(e->EngReserved4);
        w.byte(e->EngFlag1);
        w.byte(e->EngFlag2);
        w.byte(e->EngFlag3);
    }
    return true;
}

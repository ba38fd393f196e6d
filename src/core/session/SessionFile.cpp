// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/SessionFile.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

#include "core/shell/ByteStream.h"
#include "core/shell/FileUtil.h"

namespace {
const char* const kOneSpace = " ";
constexpr size_t kReadWindow = size_t(1) << 18;

// The texts of a payload, then its fixed-size fields, written in one piece.
template <size_t N> char* PutTexts(ByteWriter& w, const std::string_view (&texts)[N], size_t fixedSize) {
    size_t size = fixedSize;
    for (std::string_view text : texts)
        size += byte_put::StringSize(text);
    char* p = w.extend(size);
    for (std::string_view text : texts)
        p = byte_put::String(p, text);
    return p;
}

// Takes the texts of a scan that only checks and counts: each is read (and its length checked)
// but kept nowhere.
struct TDroppedTexts {
    void Assign(TRecordText&, std::string_view) {}
};

// The texts of a payload in their order in the file, set in place in the tree's arena.
template <class Texts>
void ReadTexts(ByteReader& r, Texts& texts, std::initializer_list<TRecordText*> fields) {
    for (TRecordText* field : fields)
        texts.Assign(*field, r.stringView());
}

void WriteFolder(const TEntryPRec& f, ByteWriter& w) {
    const std::string_view texts[] = {f.Keywords, f.Category, f.Package, f.Description,
                                      kOneSpace,  kOneSpace,  kOneSpace};
    char* p = PutTexts(w, texts, 8 + 4 * 4 + 3);
    p = byte_put::Float64(p, f.Date);
    p = byte_put::Int32(p, f.SchemeIndex);
    p = byte_put::Int32(p, 0); // LastRecordIndex lives in memory only
    p = byte_put::Int32(p, 0);
    p = byte_put::Int32(p, 0);
    p = byte_put::Byte(p, 0);
    p = byte_put::Byte(p, 0);
    byte_put::Byte(p, 0);
    w.done();
}

template <class Texts> void ReadFolder(TEntryPRec& f, ByteReader& r, Texts& texts) {
    ReadTexts(r, texts,
              {&f.Keywords, &f.Category, &f.Package, &f.Description, &f.FolderReserved1, &f.FolderReserved2,
               &f.FolderReserved3});
    f.Date = r.float64();
    f.SchemeIndex = r.int32();
    f.LastRecordIndex = r.int32();
    f.FolderReserved4 = r.int32();
    f.FolderReserved5 = r.int32();
    f.FolderFlag1 = r.byte();
    f.FolderFlag2 = r.byte();
    f.FolderFlag3 = r.byte();
}

void WriteRecord(const TEntryRec& e, ByteWriter& w) {
    const std::string_view texts[] = {e.Title,   e.Link,    e.Description, e.Source,
                                      kOneSpace, kOneSpace, kOneSpace};
    char* p = PutTexts(w, texts, 2 + 3 * 4 + 8 + 3 * 4 + 3);
    p = byte_put::Byte(p, e.Read ? 1 : 0);
    p = byte_put::Byte(p, e.Parked ? 1 : 0);
    p = byte_put::Int32(p, 0);
    p = byte_put::Int32(p, 0);
    p = byte_put::Int32(p, 0);
    p = byte_put::Float64(p, e.Date);
    p = byte_put::Int32(p, e.Score);
    p = byte_put::Int32(p, e.Status);
    p = byte_put::Int32(p, e.DocSize);
    p = byte_put::Byte(p, 0);
    p = byte_put::Byte(p, 0);
    byte_put::Byte(p, e.LocalFile ? 1 : 0);
    w.done();
}

template <class Texts> void ReadRecord(TEntryRec& e, ByteReader& r, Texts& texts) {
    ReadTexts(
        r, texts,
        {&e.Title, &e.Link, &e.Description, &e.Source, &e.RecReserved1, &e.RecReserved2, &e.RecReserved3});
    e.Read = r.flag();
    e.Parked = r.flag();
    e.RecReserved4 = r.int32();
    e.RecReserved5 = r.int32();
    e.RecReserved6 = r.int32();
    e.Date = r.float64();
    e.Score = r.int32();
    e.Status = r.int32();
    e.DocSize = r.int32();
    e.RecFlag1 = r.byte();
    e.RecFlag2 = r.byte();
    e.LocalFile = r.flag();
}
// Walks one node frame as the tree's loader reads it, with the same checks, counting instead of
// keeping: a folder at depth 1, records deeper.
bool CountNode(ByteReader& r, int depth, TSessionCounts& counts) {
    const int32_t childCount = r.int32();
    if (!r.ok())
        return false;
    TDroppedTexts texts;
    if (depth == 1) {
        TEntryPRec folder;
        ReadFolder(folder, r, texts);
        ++counts.folders;
    } else {
        TEntryRec record;
        ReadRecord(record, r, texts);
        ++counts.records;
    }
    if (!r.ok() || (childCount > 0 && depth >= TSessionTree::kMaxDepth))
        return false;
    for (int32_t k = 0; k < childCount; ++k)
        if (!CountNode(r, depth + 1, counts))
            return false;
    return true;
}

// Opens a session file and reads it through a window, one per thread, kept from one read to the
// next (a fresh large buffer per load costs the allocator more than reading does).
template <class Use> bool ReadSessionFile(const std::string& path, std::string* error, Use&& use) {
    // A pipe or a device is refused before anything is read from it.
    const int fd = OpenRegularFile(path, error);
    if (fd < 0)
        return false;
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st;
    ::fstat(fd, &st);
    thread_local std::string window;
    // A read error leaves the reader short of bytes, which fails the load as a truncation would.
    ByteReader reader(
        static_cast<size_t>(std::max<off_t>(st.st_size, 0)),
        [&](char* dst, size_t max) -> size_t {
            ssize_t got;
            do
                got = ::read(fd, dst, max);
            while (got < 0 && errno == EINTR);
            return got > 0 ? static_cast<size_t>(got) : 0;
        },
        window, kReadWindow);
    const bool read = use(reader);
    // A text longer than the window made it grow: that memory goes back.
    if (window.size() > kReadWindow) {
        window.clear();
        window.shrink_to_fit();
    }
    if (!read) {
        if (error)
            *error = "the file is not a valid session file (it is truncated or corrupt)";
        return false;
    }
    return true;
}
} // namespace

void WriteSessionPayload(const TSessionNode* node, ByteWriter& w) {
    if (const TEntryPRec* f = node->Folder())
        WriteFolder(*f, w);
    else if (const TEntryRec* e = node->Record())
        WriteRecord(*e, w);
    else if (node->Depth() == 1)
        WriteFolder(TEntryPRec{}, w);
    else
        WriteRecord(TEntryRec{}, w);
}

bool ReadSessionPayload(TSessionNode* node, ByteReader& r, TRecordTextArena& texts) {
    if (node->Depth() == 1)
        ReadFolder(node->Payload().emplace<TEntryPRec>(), r, texts);
    else
        ReadRecord(node->Payload().emplace<TEntryRec>(), r, texts);
    return r.ok();
}

bool SaveSessionFile(const std::string& path, const TSessionTree& tree, std::string* error) {
    // Streamed in chunks: a large session never needs its whole image in memory at once.
    AtomicFileWriter file(path);
    tree.SaveToStream(file.sink());
    return file.commit(error);
}

bool LoadSessionFile(const std::string& path, TSessionTree& tree, std::string* error) {
    // Read through a window: a large session never needs its whole file image in memory.
    return ReadSessionFile(path, error, [&](ByteReader& reader) { return tree.LoadFromStream(reader); });
}

bool CountSessionFile(const std::string& path, TSessionCounts& counts, std::string* error) {
    counts = {};
    TSessionCounts found;
    const bool read = ReadSessionFile(path, error, [&](ByteReader& reader) {
        const int32_t folders = reader.int32();
        bool ok = reader.ok();
        for (int32_t i = 0; ok && i < folders; ++i)
            ok = CountNode(reader, 1, found);
        return ok;
    });
    if (read)
        counts = found;
    return read;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes every reader of files from other programs - hotlists, shortcut files, HTML and Netscape
// bookmark pages, the places database of Firefox, Chromium's bookmarks file - and the content scan
// with its case folding: every call must end without reading outside its input.

#include <fuzzer/FuzzedDataProvider.h>

#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/maintenance/FileContentScan.h"
#include "core/maintenance/ImportUnit.h"

namespace {
// The readers by kind, in the order the first byte picks them; the last one is the content scan.
constexpr TImportKind kKinds[] = {TImportKind::Opera,
                                  TImportKind::Chromium,
                                  TImportKind::IEFavorites,
                                  TImportKind::Netscape,
                                  TImportKind::HtmlWithDescriptions,
                                  TImportKind::HtmlLinks,
                                  TImportKind::Firefox};
constexpr int kKindCount = static_cast<int>(sizeof kKinds / sizeof kKinds[0]);
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    static const std::string folder = [] {
        const std::string f = dir.path().toStdString() + "/favorites";
        std::filesystem::create_directories(f);
        return f;
    }();
    FuzzedDataProvider input(data, size);
    const int kind = input.ConsumeIntegralInRange(0, kKindCount);
    const std::string phrase = input.ConsumeRandomLengthString(16);
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    const bool favorites = kind < kKindCount && kKinds[kind] == TImportKind::IEFavorites;
    const std::string path = favorites ? folder + "/link.url" : dir.path().toStdString() + "/input";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    TSessionTree tree;
    if (kind < kKindCount) {
        ImportByKind(tree, kKinds[kind], favorites ? folder : path);
        return 0;
    }
    std::string folded = bytes;
    FoldCaseUtf8(folded.data(), folded.size());
    TrimToWholeCharacters(bytes);
    TContentScanner scanner(16);
    std::string context;
    if (!phrase.empty())
        scanner.Scan(path, {FoldCaseUtf8(phrase)}, true, &context);
    return 0;
}

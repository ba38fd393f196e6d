// Fuzzes the bookmark readers that take files from other programs (hotlists, shortcut files,
// Chromium's bookmarks file) and the content scan with its case folding: every call must end
// without reading outside its input.

#include <fuzzer/FuzzedDataProvider.h>

#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/maintenance/FileContentScan.h"
#include "core/maintenance/ImportUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    FuzzedDataProvider input(data, size);
    const int kind = input.ConsumeIntegralInRange(0, 3);
    const std::string phrase = input.ConsumeRandomLengthString(16);
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    const std::string folder = dir.path().toStdString() + "/favorites";
    const std::string path = kind == 2 ? folder + "/link.url" : dir.path().toStdString() + "/input";
    std::filesystem::create_directories(folder);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    TSessionTree tree;
    switch (kind) {
    case 0:
        ImportOperaHotlist(tree, path);
        break;
    case 1:
        ImportChromiumBookmarks(tree, path);
        break;
    case 2:
        ImportIEFavorites(tree, folder);
        break;
    default: {
        std::string folded = bytes;
        FoldCaseUtf8(folded.data(), folded.size());
        TrimToWholeCharacters(bytes);
        TContentScanner scanner(16);
        std::string context;
        if (!phrase.empty())
            scanner.Scan(path, {FoldCaseUtf8(phrase)}, true, &context);
    }
    }
    return 0;
}

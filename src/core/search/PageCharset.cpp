// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/PageCharset.h"

#include <QStringDecoder>
#include <cctype>
#include <utility>

#include "core/shell/finder_utils.h"

std::string DeclaredCharset(std::string_view page) {
    // Browsers look for the declaration in the first 1024 bytes; pages with long heads put it later.
    const size_t kHead = 4096;
    // Lower-casing a copy lets "CHARSET" match as well and makes the returned name lower case.
    // Only the first 4096 bytes are searched.
    const std::string head = ToLowerAscii(std::string(page.substr(0, kHead)));
    size_t at = 0;
    while ((at = head.find("charset", at)) != std::string::npos) {
        // The next search starts past this word, so a rejected hit cannot be found again.
        at += 7;
        size_t i = at;
        while (i < head.size() && head[i] == ' ')
            ++i;
        if (i >= head.size() || head[i] != '=')
            continue; // the word in a text, not a declaration
        ++i;
        while (i < head.size() && (head[i] == ' ' || head[i] == '"' || head[i] == '\''))
            ++i;
        size_t end = i;
        // The name runs to the first byte that is not a letter, digit, "-", "_", ":" or ".":
        // `charset="gbk">` gives "gbk", and `charset=utf-8;` gives "utf-8". An empty name, as in
        // "charset=;", goes on to the next hit.
        while (end < head.size() &&
               (std::isalnum(static_cast<unsigned char>(head[end])) || head[end] == '-' || head[end] == '_' ||
                head[end] == ':' || head[end] == '.'))
            ++end;
        if (end > i)
            return head.substr(i, end - i);
    }
    return {};
}

std::string ContentTypeCharset(const std::string& contentType) {
    // A header value is scanned the same way: "text/html; charset=GBK" gives "gbk".
    return DeclaredCharset(contentType);
}

namespace {
bool IsUtf8Name(const std::string& charset) {
    // US-ASCII bytes already read as UTF-8, so such a page is left undecoded.
    return charset == "utf-8" || charset == "utf8" || charset == "us-ascii";
}
} // namespace

std::string AnswerPageText(const std::string& body, const std::string& contentType) {
    return PageToUtf8(body, ContentTypeCharset(contentType));
}

std::string PageToUtf8(const std::string& page, std::string charset) {
    std::string decoded;
    // PageAsUtf8 returns a view of `page` itself when nothing was decoded. Comparing data pointers
    // tells the two cases apart.
    if (PageAsUtf8(page, decoded, std::move(charset)).data() == page.data())
        return page;
    return decoded;
}

std::string_view PageAsUtf8(std::string_view page, std::string& decoded, std::string charset) {
    charset = ToLowerAscii(charset);
    // A name this system cannot read gives way to the page's own declaration.
    if (charset.empty() || (!IsUtf8Name(charset) && !QStringDecoder(charset.c_str()).isValid()))
        charset = DeclaredCharset(page);
    if (charset.empty() || IsUtf8Name(charset))
        return page;
    QStringDecoder decoder(charset.c_str());
    // The page's own declaration may name a charset Qt cannot read either; the page then stays as
    // it is.
    if (!decoder.isValid())
        return page;
    const QString text = decoder.decode(QByteArrayView(page.data(), static_cast<qsizetype>(page.size())));
    const QByteArray utf8 = text.toUtf8();
    // The returned view points into `decoded`, so it stays valid only while `decoded` is left
    // unchanged.
    decoded.assign(utf8.constData(), static_cast<size_t>(utf8.size()));
    return decoded;
}

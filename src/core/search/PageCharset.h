// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Result pages arrive in the charset they declare; the parser and the session keep UTF-8.

#include <string>
#include <string_view>

// The charset a page declares in its first bytes (<meta charset=...> or a Content-Type meta
// element), lower-cased; empty when it declares none.
std::string DeclaredCharset(std::string_view page);

// The charset parameter of an HTTP Content-Type value ("text/html; charset=GBK"), lower-cased.
std::string ContentTypeCharset(const std::string& contentType);

// The page in UTF-8: decoded from `charset` (the HTTP header's), else from the page's own
// declaration. A page in UTF-8, without a declaration or in a charset this system cannot read
// stays as it is.
std::string PageToUtf8(const std::string& page, std::string charset = {});
// The same without a copy where none is needed: `page` itself when it stays as it is, else a view
// of `decoded`, which receives the decoded page.
std::string_view PageAsUtf8(std::string_view page, std::string& decoded, std::string charset = {});

// The page of an HTTP answer as every reader of result pages takes it (the search, the engine
// editor's test run and initial analysis): in UTF-8, decoded from the charset of the answer's
// Content-Type, else from the page's own declaration.
std::string AnswerPageText(const std::string& body, const std::string& contentType);

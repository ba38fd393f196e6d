// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A result page's links read as addresses: a relative or scheme-relative link is resolved against
// the page's address, and a redirect address of the engine ("wrapper") gives up the address it
// carries. Every step works on the bytes as written, so a kept link keeps its letter case and its
// escapes.

#include <string>
#include <string_view>

// Percent escapes decoded: "%XX" as its byte, "%%" as "%", "+" as a blank where `plusIsBlank`
// (form-encoded query values); false on any other "%".
bool UrlDecode(std::string_view in, std::string& out, bool plusIsBlank = true);

// The scheme of `link` ("https" of "HTTPS://x"), lower-cased; empty when the link has none
// (a relative link).
std::string SchemeOf(std::string_view link);

// `ref` resolved against the absolute address `base` (relative, scheme-relative, path-absolute
// and query-only references; "." and ".." segments removed). A `ref` with a scheme comes back as
// it stands; with an empty or relative `base` so does any `ref`.
std::string ResolveLink(std::string_view base, std::string_view ref);

// Is `text` an absolute http, https or ftp address with a host?
bool IsAbsoluteWebAddress(std::string_view text);

// The address a wrapper carries: a query parameter whose decoded value is an absolute web
// address ("/url?q=https%3A...", "?uddg=..."), a path segment that is one ("/RU=https%3a.../"),
// the rest of the path after the redirect path ("/out/https://..."), or one encoded in base64
// ("u=a1aHR0cHM6..."); percent escapes of the carried address decoded once. Empty when `link`
// carries none.
std::string WrappedTarget(std::string_view link);

// An href as a result link: character references decoded, blanks and stray quotes around it
// dropped, read against `base`, a wrapper replaced by the address it carries, blanks as "%20".
// Empty unless that is an http, https or ftp address.
std::string ResultAddress(std::string_view href, std::string_view base);

// The host of an absolute address, lower-cased, without user information and port.
std::string HostOf(std::string_view link);

// The site a host belongs to: its last two labels, or three where the second-level label is one
// of the shared ones of country domains ("bbc.co.uk", "amazon.com.au").
std::string SiteOf(std::string_view host);

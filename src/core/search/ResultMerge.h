// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One record per page: the key under which results of several engines are the same page, and
// how their records merge into one.

#include <string>
#include <string_view>

struct TEntryRec;

// The key two links of the same page share. Scheme http or https, a leading "www.", the scheme's
// default port, an empty path or "/", one trailing "/", the fragment, percent-escapes of
// unreserved characters (and the letter case of escapes), the letter case of scheme and host do
// not tell pages apart; the path and the query otherwise count as they are. Only for comparing:
// a record keeps its link as the engine gave it.
std::string PageKey(std::string_view link);

// Letter case aside, any run of white space (no-break spaces too) as one space, trimmed.
std::string ComparableText(std::string_view text);

// A description worth reading: there, not the title again, not a display address, and not run
// on into the blocks that follow the result (a shown snippet stays within a few lines).
bool IsCleanDescription(std::string_view title, std::string_view description);

// Merges a second engine's record of the same page into `kept`: the https form of the link when
// either gave it, the better title (a full one before a cut one, before an address, before none;
// then the longer), the longest clean description. Scores are summed by the run, not here.
void MergeResultInto(TEntryRec& kept, const TEntryRec& other);

#include "search/ResultParser.h"

bool TResultParser::Prepare() { return false; }
bool TResultParser::FindNext() { return false; }
bool TResultParser::NormalizeLink() { return false; }
bool TResultParser::MatchesKeywords() { return false; }
bool TResultParser::IsDescription(const std::string& text) { return text.size() >= 2; }
bool TResultParser::FindNextUnchecked() { return false; }
bool TResultParser::TakeAnchor(const THTMLTag&) { return false; }
void TResultParser::CollectDescription() {}
bool TResultParser::PassesExtensionFilter() const { return true; }

std::vector<std::string> SplitExclLinks(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (end < text.size() || !line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void SetupParserForEngine(TResultParser& parser, const TEngine& engine, const std::string& keywords) {
    parser.BaseURL = engine.MainURL;
    parser.ScriptBase = engine.Script + "?";
    parser.Keywords = keywords;
    parser.SearchOnServer = engine.SearchOnServer;
    parser.FilterByExt = engine.FilterLinks;
    parser.ExcludeExtMode = engine.ExcludeLinksExt;
    parser.ExcludeLinks = engine.ExcludeLinks;
    parser.OnlyLink = engine.OnlyLink;
    parser.LinksExt = engine.LinksExt;
    parser.ExcludedLinks = SplitExclLinks(engine.ExclLinks);
}

#pragma once
// Recognises the pages engines send to visitors they take for robots (CAPTCHA forms, "unusual
// traffic" notices, challenge pages). Consulted only for pages that yielded no result, so that such
// an engine reports that it blocked the search instead of "0 results was found".

#include <string>
#include <vector>

// The message an engine ends with when its page is a bot check.
inline constexpr const char* kBotCheckMessage = "Blocked by the engine (bot check)";

// Lower-case fragments of markup or text; a page holding any of them is a bot check. Extend here.
const std::vector<std::string>& BotCheckMarkers();

// Compares lower-cased, with runs of blanks (and "&nbsp;") taken as one space.
bool LooksLikeBotCheck(const std::string& page);

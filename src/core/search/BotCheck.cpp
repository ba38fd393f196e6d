#include "core/search/BotCheck.h"

const std::vector<std::string>& BotCheckMarkers() {
    static const std::vector<std::string> markers = {
        // words a visitor reads
        "unusual traffic",
        "bots use",
        "one last step",
        "verify you are human",
        "verify that you are human",
        "verifying you are human",
        "prove you are human",
        "prove you're human",
        "are you a robot",
        "not a robot",
        "made by a human",
        "automated queries",
        "automated requests",
        "solve the challenge",
        "complete the following challenge",
        // markup of challenge forms and services
        "<title>captcha",
        "<title>just a moment...",
        "g-recaptcha",
        "h-captcha",
        "captcha-form",
        "challenge-form",
        "cf-chl-",
    };
    return markers;
}

bool LooksLikeBotCheck(const std::string& page) {
    std::string text;
    text.reserve(page.size());
    bool blank = false;
    for (size_t i = 0; i < page.size(); ++i) {
        char c = page[i];
        if (c == '&' && page.compare(i, 6, "&nbsp;") == 0) {
            i += 5;
            c = ' ';
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!blank)
                text.push_back(' ');
            blank = true;
            continue;
        }
        blank = false;
        text.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    for (const std::string& marker : BotCheckMarkers())
        if (text.find(marker) != std::string::npos)
            return true;
    return false;
}

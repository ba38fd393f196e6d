#pragma once
// A forgiving HTML tokenizer: splits a page at angle brackets into a flat list of tags and text
// runs. It builds no tree and knows no element types; script and style contents are passed over.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// One attribute of a tag: NAME=value as split from the tag's text.
class THTMLParam {
public:
    explicit THTMLParam(std::string rawText);

    std::string Name;    // upper case, the part before the first "="
    std::string Value;   // after the first "=", surrounding double quotes removed
    std::string RawText; // the attribute as split from the tag
};

// A token: either a tag or a run of text (told by IsTag()).
class THTMLItem {
public:
    virtual ~THTMLItem() = default;
    bool IsTag() const { return m_isTag; }

    std::string RawText; // as in the page

protected:
    THTMLItem(std::string rawText, bool isTag) : RawText(std::move(rawText)), m_isTag(isTag) {}

private:
    bool m_isTag;
};

class THTMLTag : public THTMLItem {
public:
    // `rawText` is everything between "<" and ">".
    explicit THTMLTag(std::string rawText);

    std::string Name; // upper case: "A", "/A", "TD", "!--"
    std::vector<THTMLParam> Params;
};

class THTMLText : public THTMLItem {
public:
    explicit THTMLText(std::string rawText);

    std::string Text; // line feeds as spaces, runs of spaces collapsed, character references decoded
};

class THTMLParser {
public:
    THTMLParser() = default;
    THTMLParser(const char* data, size_t size) : Data(data), Size(size) {}

    // Appends the tokens of Data[0..Size) to Tokens. The page is not copied.
    void Execute();

    const char* Data = nullptr;
    size_t Size = 0;
    std::vector<std::unique_ptr<THTMLItem>> Tokens;
};

// Decodes a text run as a text token does: line feeds as spaces, runs of spaces collapsed,
// character references decoded.
std::string DecodeHTMLText(const std::string& raw);
// Decodes only the character references (as in an attribute value such as a link).
std::string DecodeHTMLReferences(const std::string& text);

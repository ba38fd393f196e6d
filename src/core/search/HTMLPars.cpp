#include "search/HTMLPars.h"

THTMLParam::THTMLParam(std::string rawText) : RawText(std::move(rawText)) {}
THTMLTag::THTMLTag(std::string rawText) : THTMLItem(std::move(rawText), true) {}
THTMLText::THTMLText(std::string rawText) : THTMLItem(std::move(rawText), false) {}
void THTMLParser::Execute() {}
std::string DecodeHTMLText(const std::string& raw) { return raw; }

/*
 * Holds the application-wide notice handler, which sends notices to standard error from static
 * initialization until someone replaces AppNotice, and builds the year refusal text.
 */
#include "app/AppMessages.h"

#include <iostream>

#include "app/XmlFiles.h"

namespace app {

TNoticeHandler AppNotice;

namespace {
struct TInit {
    TInit() { ResetNoticeHandler(); }
} init;
} // namespace

void ShowNotice(const std::string& text)
{
    // An empty handler drops the notice.
    if (AppNotice) AppNotice(text);
}

void ResetNoticeHandler()
{
    AppNotice = [](const std::string& text) { std::cerr << text << std::endl; };
}

std::string NotAYearMessage(const std::string& typed)
{
    // One digit anywhere is enough, so "x1" yields no message.
    if (typed.find_first_of("0123456789") != std::string::npos) return std::string();
    return "\"" + PrintableExcerpt(typed, 60) + "\" is not a year.";
}

} // namespace app

/*
 * Expands macros written between the left and right delimiters in a text, such as "%DATE%", into
 * version texts, clock readings, executable paths, the owning form's name or caption and screen
 * sizes. TranslateString scans the text once and hands each delimited command to ExpandMacro.
 * ExpandMacro recognizes the built-in names, then lets OnProcessCommand change the value or the
 * handled flag. Each of the four version texts is read once through VersionValue and cached. A
 * fallback value and an information dialog are used when no version information can be read.
 */
#include "dbgrids/UxTranslateString.h"

#include "dbgrids/ucl/UclFileUtils.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Destruction.h"

namespace dbgrids {

namespace {

// Parallel tables indexed by VersionValue's index: 0 product name, 1 company name, 2 file version,
// 3 product version.
const char* const kVersionKeys[4] = {"ProductName", "CompanyName", "FileVersion", "ProductVersion"};
const char* const kMacros[4] = {"APPL_NAME", "COMPANY_NAME", "FILEVERSION", "PRODUCTVERSION"};
const char* const kFallbacks[4] = {"MyUXLApplication", "MyCompany", "0.0.0.0", "0.0.0.0"};

std::string ExeName()
{
    return gui::Application ? gui::Application->ExeName() : std::string();
}

std::string FileNameOnly(const std::string& path)
{
    // Keeps the part after the last '/' and drops the extension: "/opt/app/tool.bin" gives "tool",
    // while ".hidden" stays whole because its only dot is first.
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

RTL_PUBLISHED(TUxTranslateString)
{
    using T = TUxTranslateString;
    c.Property("DateFormat", &T::DateFormat, &T::SetDateFormat)
        .Stored([](T& t) { return t.DateFormat() != "dd_mm_yyyy"; });  // an emptied one too
    c.Property("DateTimeFormat", &T::DateTimeFormat, &T::SetDateTimeFormat);
    c.Property("LeftDelimiter", &T::LeftDelimiter, &T::SetLeftDelimiter);
    c.Property("RightDelimiter", &T::RightDelimiter, &T::SetRightDelimiter);
    c.Property("TimeFormat", &T::TimeFormat, &T::SetTimeFormat);
    c.Event("OnProcessCommand", &T::OnProcessCommand);
}

TUxTranslateString::TUxTranslateString(rtl::TComponent* owner) : rtl::TComponent(owner) {}
TUxTranslateString::~TUxTranslateString() = default;

std::string TUxTranslateString::VersionValue(int index)
{
    // Each index is resolved once; later calls return the cached text, even when it is empty.
    if (FHandled[index]) return FValues[index];
    try {
        std::unique_ptr<ucl::TUclFileVersionInfo> info =
            VersionSource ? std::function(VersionSource)() : ucl::TUclFileVersionInfo::Attach(ucl::ProgramVersionBlob());
        FValues[index] = info->GetCustomFieldValue(kVersionKeys[index]);
    } catch (const ucl::EUclFileVersionInfoError& e) {
        // Only a missing block, or a missing file whose message starts "The file ", leads to the
        // fallback and the dialog.
        if (e.Message() == "File contains no version information" || e.Message().rfind("The file ", 0) == 0) {
            FValues[index] = kFallbacks[index];
            const rtl::TFreeWatch self(this);
            // The value is copied before the modal dialog so it can still be returned if
            // self.Gone() reports the object freed meanwhile, in which case FHandled is left
            // untouched.
            const std::string value = FValues[index];
            gui::MessageDlg(std::string("The Default Root Value \"") + kMacros[index] + "\" has been replaced with \"" +
                                kFallbacks[index] + "\".\nPlease change the value in the FileVersionInfo Project Properties.",
                            gui::TMsgDlgType::mtInformation, {gui::TMsgDlgBtn::mbOK});
            if (self.Gone()) return value;
        } else {
            FValues[index].clear();  // the block has no such value: empty
        }
    }
    FHandled[index] = true;
    return FValues[index];
}

bool TUxTranslateString::ExpandMacro(const std::string& command, std::string& value)
{
    std::string cmd = rtl::Trim(rtl::UpperCase(command));
    bool handled = true;
    if (cmd == "APPL_NAME") {
        value = VersionValue(0);
        // With no product name the executable's file name stands in, e.g. "tool" for
        // "/opt/app/tool.bin".
        if (value.empty()) value = FileNameOnly(ExeName());
    } else if (cmd == "COMPANY_NAME") {
        value = VersionValue(1);
    } else if (cmd == "FILEVERSION") {
        value = VersionValue(2);
    } else if (cmd == "PRODUCTVERSION") {
        value = VersionValue(3);
    } else if (cmd == "DATE") {
        value = rtl::FormatDateTime(FDateFormat, rtl::Now());
    } else if (cmd == "TIME") {
        value = rtl::FormatDateTime(FTimeFormat, rtl::Now());
    } else if (cmd == "DATETIME") {
        value = rtl::FormatDateTime(FDateTimeFormat, rtl::Now());
    } else if (cmd == "EXENAME") {
        value = ExeName();
    } else if (cmd == "FILENAME") {
        value = FileNameOnly(ExeName());
    } else if (cmd == "FULLDIREXE") {
        std::string exe = ExeName();
        auto slash = exe.find_last_of('/');
        value = slash == std::string::npos ? std::string() : exe.substr(0, slash);
    } else if (cmd == "FORMNAME" || cmd == "FORMCAPTION") {
        gui::TCustomForm* form = nullptr;
        // Walks up the owner chain to the nearest form; with none, both macros give an empty text.
        for (rtl::TComponent* o = Owner(); o && !form; o = o->Owner()) form = dynamic_cast<gui::TCustomForm*>(o);
        value = !form ? std::string() : cmd == "FORMNAME" ? form->Name() : form->Caption();
    } else if (cmd == "SCREENSIZE") {
        value = gui::Screen ? std::to_string(gui::Screen->Width()) + "x" + std::to_string(gui::Screen->Height()) : "0x0";
    } else if (cmd == "DESKTOPSIZE") {
        gui::TRect r = gui::Screen ? gui::Screen->DesktopRect() : gui::TRect{};
        value = std::to_string(r.Width()) + "x" + std::to_string(r.Height());
    } else {
        handled = false;
    }
    // The handler sees the trimmed upper-case command and may rewrite value or flip handled,
    // either to supply an unknown macro or to suppress a built-in one.
    if (const auto handler = OnProcessCommand) handler(this, cmd, value, handled);
    return handled;
}

std::string TUxTranslateString::TranslateString(const std::string& inString)
{
    bool changed = false;
    return TranslateString(inString, changed);
}

std::string TUxTranslateString::TranslateString(const std::string& inString, bool& changed)
{
    // One pass over the input: pos marks the rest still to translate.
    std::string result;
    const std::string& s = inString;
    std::size_t pos = 0;
    while (pos < s.size()) {
        // An empty left delimiter disables expansion, and an empty right one leaves every macro
        // unmatched.
        auto left = FLeftDelimiter.empty() ? std::string::npos : s.find(FLeftDelimiter, pos);
        if (left == std::string::npos) {
            result.append(s, pos, std::string::npos);
            break;
        }
        result.append(s, pos, left - pos);
        pos = left + 1;
        auto right = FRightDelimiter.empty() ? std::string::npos : s.find(FRightDelimiter, pos);
        if (right == std::string::npos) {
            result += FLeftDelimiter.substr(0, 1);
            result.append(s, pos, std::string::npos);
            break;
        }
        std::string command = s.substr(pos, right - pos);
        std::string value;
        if (ExpandMacro(command, value)) {
            result += value;
            pos = right + 1;
            changed = true;
        } else {
            result += command;
            // An unknown command keeps its text and leaves pos on the right delimiter, which may
            // then open the next macro: "%X%DATE%" gives "X" followed by the date.
            pos = right;
        }
    }
    return result;
}

} // namespace dbgrids

// The wide-string list of report scripts: every operation goes to the
// descendant's lines and reports the change.
#include "report/qlrWideStrings.h"

#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Strings.h"

namespace qlr {

namespace {
// Script strings arrive as UTF-8 while the lines are UTF-16, so every string that enters the list
// passes through here before it reaches List().
std::u16string Wide(const std::string& s) { return rtl::UTF8ToUTF16(s); }
} // namespace

int TWideStrings::Add(const std::string& s)
{
    const int index = List().Add(Wide(s));
    Changed();
    return index;
}

int TWideStrings::AddObject(const std::string& s, rtl::TObject* object)
{
    // Only the pointer's value is kept, as an intptr_t in the line list; Objects and SetObjects
    // cast it back and forth.
    const int index = List().AddObject(Wide(s), reinterpret_cast<intptr_t>(object));
    Changed();
    return index;
}

void TWideStrings::Clear()
{
    List().Clear();
    Changed();
}

void TWideStrings::Delete(int index)
{
    List().Delete(index);
    Changed();
}

int TWideStrings::IndexOf(const std::string& s) const { return List().IndexOf(Wide(s)); }

void TWideStrings::Insert(int index, const std::string& s)
{
    // This goes through the virtual InsertLine rather than List().Insert, so each descendant
    // decides whether the index gets a new line or has its line replaced.
    InsertLine(index, Wide(s));
    Changed();
}

void TWideStrings::LoadFromFile(const std::string& fileName)
{
    // The file is opened for reading, with writes by others denied, and only a regular file is
    // accepted.
    rtl::TFileStream in(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite, rtl::TFileKinds::RegularOnly);
    List().LoadFromStream(in);
    Changed();
}

void TWideStrings::LoadFromStream(rtl::TStream& stream)
{
    List().LoadFromStream(stream);
    Changed();
}

// Saving leaves the lines as they were, so neither save calls Changed.
void TWideStrings::SaveToFile(const std::string& fileName) const { List().SaveToFile(fileName); }
void TWideStrings::SaveToStream(rtl::TStream& stream) const { List().SaveToStream(stream); }

int TWideStrings::Count() const { return List().Count(); }

rtl::TObject* TWideStrings::Objects(int index) const
{
    return reinterpret_cast<rtl::TObject*>(List().Objects(index));
}

void TWideStrings::SetObjects(int index, rtl::TObject* object)
{
    List().SetObjects(index, reinterpret_cast<intptr_t>(object));
    Changed();
}

std::string TWideStrings::Strings(int index) const { return rtl::UTF16ToUTF8(List().Strings(index)); }

void TWideStrings::SetStrings(int index, const std::string& s)
{
    List().SetStrings(index, Wide(s));
    Changed();
}

std::string TWideStrings::Text() const { return rtl::UTF16ToUTF8(List().Text()); }

void TWideStrings::SetText(const std::string& text)
{
    List().SetText(Wide(text));
    Changed();
}

void TWideStrings::Assign(const rtl::TPersistent* source)
{
    // Assigning the list to itself returns at once, without calling Changed.
    if (source == this) return;
    if (auto* wide = dynamic_cast<const TWideStrings*>(source)) {
        List().Assign(wide->List());
        Changed();
    } else if (auto* list = dynamic_cast<const rtl::TStringList*>(source)) {
        List().Assign(*list);
        Changed();
    } else {
        // A source that is neither a TWideStrings nor a TStringList goes to the base Assign.
        rtl::TPersistent::Assign(source);
    }
}

namespace {

// A text whose characters are all below 256 as those bytes (how a
// single-byte stream string holding UTF-8 reads back); others unchanged.
std::string CharactersAsBytes(const std::string& utf8)
{
    std::string bytes;
    for (char16_t c : rtl::UTF8ToUTF16(utf8)) {
        // A single character above 0xFF means the text was never such bytes, so the input is
        // returned whole. For example, "Ã©" (U+00C3 U+00A9) becomes the bytes C3 A9, which are the
        // UTF-8 for "é".
        if (c > 0xFF) return utf8;
        bytes += static_cast<char>(c);
    }
    return bytes;
}

} // namespace

// Lists of strings in the component stream: "Strings" and "UTF8" are read
// from older streams only; "UTF8W" is what is written.
void TWideStrings::DefineProperties(rtl::TFiler& filer)
{
    auto readList = [this](rtl::TReader& reader, bool utf8Bytes) {
        reader.ReadListBegin();
        // Clearing first makes a streamed list replace the current lines rather than add to them,
        // and Changed then runs once after the whole list.
        List().Clear();
        while (!reader.EndOfList()) {
            std::string s = reader.ReadString();
            List().Add(Wide(utf8Bytes ? CharactersAsBytes(s) : s));
        }
        reader.ReadListEnd();
        Changed();
    };
    // Empty over an ancestor's list with lines: written, to read back empty.
    const auto* ancestor = dynamic_cast<const TWideStrings*>(filer.Ancestor());
    // Lines are also written when the ancestor has lines, so an emptied list is stored and reads
    // back empty.
    const bool hasData = Count() > 0 || (ancestor && ancestor->Count() > 0);
    // "Strings" and "UTF8" have no writer and are only read, so saving produces "UTF8W" alone.
    filer.DefineProperty("Strings", [readList](rtl::TReader& r) { readList(r, false); }, nullptr, hasData);
    filer.DefineProperty("UTF8", [readList](rtl::TReader& r) { readList(r, true); }, nullptr, hasData);
    filer.DefineProperty(
        "UTF8W", [readList](rtl::TReader& r) { readList(r, false); },
        [this](rtl::TWriter& w) {
            w.WriteListBegin();
            // Strings converts each line back to UTF-8, so "UTF8W" holds UTF-8 text.
            for (int i = 0; i < Count(); ++i) w.WriteString(Strings(i));
            w.WriteListEnd();
        },
        hasData);
}

RTL_PUBLISHED(TWideStrings) {}
RTL_PUBLISHED(TWideStringList) {}

} // namespace qlr

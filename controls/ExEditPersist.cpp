// TExEdit: keeping the displayed text (and with lookup history the lookup
// lists) in an ini file or in the registry stand-in, written when the edit
// goes and read when it has been loaded.

#include "controls/ExEdit.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/sys/RegistryIni.h"
#include "platform/sys/XdgFolders.h"

namespace controls {

using namespace gui;

namespace {

std::string ProgramName()
{
    const std::filesystem::path exe = Application->ExeName();
    return exe.stem().string().empty() ? std::string("program") : exe.stem().string();
}

// A stored value is one line of the file, read back without the blanks
// around it.  A text that line cannot hold as it is (a line break, a blank
// or control character at either end, or a leading double quote) is
// written between double quotes with "\\", "\r" and "\n" escaped, so the
// edit's text and lookup entries come back whole.
std::string StoredText(const std::string& s)
{
    const auto edge = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    const bool plain = s.find_first_of("\r\n") == std::string::npos &&
                       (s.empty() || (!edge(s.front()) && !edge(s.back()) && s.front() != '"'));
    if (plain) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out + "\"";
}

// The text of a stored value: one between double quotes unescaped (a
// backslash before any other character stays, as a hand-written path
// has it), any other as it is.
std::string LoadedText(const std::string& s)
{
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return s;
    std::string out;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        const char next = i + 2 < s.size() ? s[i + 1] : '\0';
        if (s[i] == '\\' && (next == '\\' || next == 'r' || next == 'n')) {
            out += next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

std::string PersistenceIniFile()
{
    return (std::filesystem::path(sys::TXdgFolders::ConfigHome()) / (ProgramName() + ".INI")).string();
}

// The registry stand-in is the platform's one file, shared with every other
// control that keeps its settings "in the registry".
std::string PersistenceRegistryFile() { return sys::TRegistryIniFile::StoreFileName(); }

// The store and the section the entries go to.  The ini location fills in
// its defaults (kept in the object); the registry maps the key and subkey
// to the section "Key\Section" of the registry file.
static std::unique_ptr<rtl::TMemIniFile> OpenStore(TPersistence& p, const std::string& name, std::string& section)
{
    std::string file;
    if (p.Location == TPersistenceLocation::plInifile) {
        if (p.Key.empty()) p.Key = PersistenceIniFile();
        if (p.Section.empty()) p.Section = name;
        file = p.Key;
        section = p.Section;
    } else {
        file = PersistenceRegistryFile();
        section = p.Section.empty() ? p.Key : p.Key + "\\" + p.Section;
    }
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(file).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    // The store is read once and, when saving, written once as a whole
    // (a long lookup history would otherwise rewrite the file per entry).
    return std::make_unique<rtl::TMemIniFile>(file);
}

namespace {

// The section's entries by upper-case name (the first of equal names
// wins, as a single read would find it), so that a long history reads
// in one pass.
struct SectionEntries {
    std::unordered_map<std::string, std::string> Values;
    int LastLookupIndex = 0;   // the largest i of a LOOKUPDISPL i / LOOKUPVAL i entry

    SectionEntries(const rtl::TCustomIniFile& store, const std::string& section)
    {
        rtl::TStringList lines;
        store.ReadSectionValues(section, lines);
        for (int i = 0; i < lines.Count(); ++i) {
            const std::string& line = lines.Strings(i);
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string name = rtl::UpperCase(rtl::Trim(line.substr(0, eq)));
            Values.emplace(name, LoadedText(line.substr(eq + 1)));
            for (const char* prefix : {"LOOKUPDISPL", "LOOKUPVAL"}) {
                const std::string p = prefix;
                if (name.size() > p.size() && name.compare(0, p.size(), p) == 0) {
                    const int n = rtl::StrToIntDef(name.substr(p.size()), 0);
                    if (n > LastLookupIndex) LastLookupIndex = n;
                }
            }
        }
    }
    std::string Read(const std::string& name, const std::string& def) const
    {
        const auto it = Values.find(rtl::UpperCase(name));
        return it == Values.end() ? def : it->second;
    }
    bool Has(const std::string& name) const { return Values.count(rtl::UpperCase(name)) != 0; }
};

// Appends the stored lookup pairs.  A value belongs to the display of its
// own index, an empty one too: the value list is padded, where a stored
// pair has no value, with the display itself (what taking an entry without
// a value gives), so that no value moves to another display.  An index
// without its display entry (a damaged file) is no entry.  An entry a
// sorted list does not take is left out, with its value.
void LoadLookupPairs(const SectionEntries& entries, TLookupSettings& lookup)
{
    rtl::TStringList& d = *lookup.DisplayList();
    rtl::TStringList& v = *lookup.ValueList();
    // Entries past the last one present would all read empty: a damaged
    // count (say 2147483647) stops there instead of looping on.
    const int count = std::min(rtl::StrToIntDef(entries.Read("LOOKUPCOUNT", "0"), 0), entries.LastLookupIndex);
    for (int i = 1; i <= count; ++i) {
        const std::string n = rtl::IntToStr(i);
        if (!entries.Has("LOOKUPDISPL" + n)) continue;
        if (!TLookupSettings::AddIfTaken(d, entries.Read("LOOKUPDISPL" + n, ""))) continue;
        if (!entries.Has("LOOKUPVAL" + n)) continue;
        bool padded = true;
        while (padded && v.Count() < d.Count() - 1) padded = TLookupSettings::AddIfTaken(v, d.Strings(v.Count()));
        if (padded) TLookupSettings::AddIfTaken(v, entries.Read("LOOKUPVAL" + n, ""));
    }
}

} // namespace

void TExEdit::SavePersist()
{
    if (!FPersistence->Enable || Name().empty()) return;
    std::string section;
    auto store = OpenStore(*FPersistence, Name(), section);
    std::vector<std::pair<std::string, std::string>> entries;
    entries.push_back({Name(), StoredText(GetText())});
    if (FLookup->Enabled && FLookup->History) {
        rtl::TStringList* d = FLookup->DisplayList();
        rtl::TStringList* v = FLookup->ValueList();
        entries.push_back({"LOOKUPCOUNT", rtl::IntToStr(d->Count())});
        for (int i = 1; i <= d->Count(); ++i) {
            entries.push_back({"LOOKUPDISPL" + rtl::IntToStr(i), StoredText(d->Strings(i - 1))});
            if (i - 1 < v->Count()) entries.push_back({"LOOKUPVAL" + rtl::IntToStr(i), StoredText(v->Strings(i - 1))});
        }
    }
    store->WriteStrings(section, entries);
    store->UpdateFile();
}

void TExEdit::LoadPersist()
{
    if (!FPersistence->Enable || Name().empty()) return;
    std::string section;
    auto store = OpenStore(*FPersistence, Name(), section);
    const SectionEntries entries(*store, section);
    if (FLookup->Enabled && FLookup->History) LoadLookupPairs(entries, *FLookup);
    const std::string text = entries.Read(Name(), "@");
    if (text != "@") ShowStoredText(text);
}

// A damaged store's bytes that are no UTF-8 load as U+FFFD, as the window
// shows them (the edit refuses them from a caller).  A text longer than
// the window now holds (another edit of this name, an older MaxLength)
// leaves the edit's own text.
void TExEdit::ShowStoredText(const std::string& stored)
{
    const std::string text = rtl::UTF16ToUTF8(rtl::UTF8ToUTF16(stored));
    if (DisplayFits(text)) SetDisplayText(text);
}

} // namespace controls

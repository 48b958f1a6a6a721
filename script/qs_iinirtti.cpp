#include "script/qs_iinirtti.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypInfo.h"
#include "script/qs_iclassesrtti.h"
#include "script/qs_iexpression.h"

namespace qs {

using rtl::TClassInfo;
using rtl::TObject;

const TClassInfo& CustomIniFileClass()
{
    static const TClassInfo& info =
        rtl::TClassDecl<rtl::TCustomIniFile>::Build("TCustomIniFile", &TObject::StaticClassInfo(), nullptr);
    return info;
}
const TClassInfo& MemIniFileClass()
{
    static const TClassInfo& info =
        rtl::TClassDecl<rtl::TMemIniFile>::Build("TMemIniFile", &CustomIniFileClass(), nullptr);
    return info;
}
const TClassInfo& IniFileClass()
{
    static const TClassInfo& info = rtl::TClassDecl<rtl::TIniFile>::Build("TIniFile", &MemIniFileClass(), nullptr);
    return info;
}

namespace {

// ReadFloat, except that a number beyond the range of a float is refused
// as StrToFloat refuses it, not read as infinity.
double ReadFloatInRange(const rtl::TCustomIniFile& ini, const std::string& section, const std::string& ident, double def)
{
    const std::string text = ini.ReadString(section, ident, "");
    long double v;
    if (!rtl::TryStrToFloat(text, v)) return def;
    rtl::CheckFloatTextRange(text, v);
    return static_cast<double>(v);
}

} // namespace

namespace {

std::string StrParam(TqsMethodHelper* c, int i) { return rtl::VarToStr(c->GetParam(i)); }

rtl::TStringList* ListParam(TqsMethodHelper* c, int i)
{
    auto* l = dynamic_cast<rtl::TStringList*>(c->GetParam(i).AsObject());
    if (!l) throw rtl::EInvalidOperation("A string list is expected");
    return l;
}

rtl::TStream* StreamParam(TqsMethodHelper* c, int i) { return classes::StreamOf(c->GetParam(i)); }

// Without a default argument the Boolean parameter is missing (Null).
bool BoolParam(TqsMethodHelper* c, int i, bool def)
{
    Variant v = c->GetParam(i);
    return v.IsNull() || v.IsEmpty() ? def : v.AsBoolean();
}

// The whole content of an ini object to a stream and back.  A TIniFile
// is served first (it derives from TMemIniFile here): its file is the
// content.
void SaveIniToStream(TObject* instance, rtl::TStream* stream)
{
    if (!instance || !stream) return;
    rtl::TStringList lines;
    if (auto* ini = dynamic_cast<rtl::TIniFile*>(instance)) {
        if (rtl::FileExists(ini->FileName())) {
            const std::string text = classes::ReadFileBounded(ini->FileName());
            classes::CheckLinesOf(text);
            lines.SetText(text);
        }
    } else if (auto* mem = dynamic_cast<rtl::TMemIniFile*>(instance)) {
        mem->GetStrings(lines);
    } else {
        return;
    }
    classes::SaveBounded(*stream, [&lines](rtl::TStream& s) { lines.SaveToStream(s); });
}

void LoadIniFromStream(TObject* instance, rtl::TStream* stream)
{
    if (!instance || !stream) return;
    rtl::TStringList lines;
    rtl::TStringStream data(classes::ReadStreamBounded(*stream));
    classes::CheckLinesOf(data.DataString());
    if (auto* ini = dynamic_cast<rtl::TIniFile*>(instance)) {
        lines.LoadFromStream(data);
        classes::SaveBounded(ini->FileName(), [&lines](rtl::TStream& s) { lines.SaveToStream(s); });
        // The file object keeps a copy of the file: read it again.
        ini->Rename(ini->FileName(), true);
    } else if (auto* mem = dynamic_cast<rtl::TMemIniFile*>(instance)) {
        lines.LoadFromStream(data);
        mem->SetStrings(lines);
    }
}

// An ini object on a file read no further than a script's text bound: a
// device or a file of the process file system cannot exhaust memory.
// The object then reads the file through its own load, which keeps the
// file's encoding, mark and line ends for its rewrite.
template <class Ini>
std::unique_ptr<Ini> LoadedIni(const std::string& file)
{
    if (!file.empty() && rtl::FileExists(file)) classes::CheckLinesOf(classes::ReadFileBounded(file));
    return std::make_unique<Ini>(file);
}

// A string list is kept in a section as the values Items0, Items1, ... and
// Count.  Blanks around a value are dropped when it is stored or read from
// a file, so a line with blanks at either end, or one already enclosed in
// double quotes, is stored enclosed in double quotes: reading strips one
// pair and gives the line back exactly.
bool NeedsQuotes(const std::string& line)
{
    if (line.empty()) return false;
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    return blank(line.front()) || blank(line.back()) ||
           (line.size() >= 2 && line.front() == '"' && line.back() == '"');
}

std::string StoredLine(const std::string& line) { return NeedsQuotes(line) ? '"' + line + '"' : line; }

std::string ListLine(const std::string& value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
    return value;
}

// The section changes as one write of every ini kind (a host's registry
// store too): a line the file cannot hold (a line break) raises and leaves
// the section as it was.
void WriteListSection(rtl::TCustomIniFile& ini, const std::string& sec, const rtl::TStringList& l, bool clear)
{
    std::vector<std::pair<std::string, std::string>> values;
    values.reserve(static_cast<size_t>(l.Count()) + 1);
    for (int i = 0; i < l.Count(); ++i) values.emplace_back("Items" + std::to_string(i), StoredLine(l[i]));
    values.emplace_back("Count", std::to_string(l.Count()));
    ini.ReplaceStrings(sec, values, clear);
}

// The lines a list read gives are built aside, in a list that orders and
// refuses duplicates as the caller's does, and counted with the values
// before the caller's list takes a copy of them: a read the budget cannot
// hold raises and leaves the list as it was, as a single read past the
// budget does.
void CheckListCost(const rtl::TStringList& lines)
{
    uint64_t bytes = static_cast<uint64_t>(lines.Count()) * rtl::TStringList::LineOverhead();
    for (int i = 0; i < lines.Count(); ++i) bytes += lines[i].size();
    qsCheckValueBudget(bytes);
}

void ReadIntoList(rtl::TStringList& out, const std::function<void(rtl::TStringList&)>& read)
{
    rtl::TStringList lines;
    lines.SetCaseSensitive(out.CaseSensitive());
    lines.SetDuplicates(out.Duplicates());
    lines.SetSorted(out.Sorted());
    read(lines);
    CheckListCost(lines);
    out.Assign(&lines);
}

// Count is trusted no further than the values the section holds: a larger
// one (a damaged file) raises before the list changes.
void ReadListSection(const rtl::TCustomIniFile& ini, const std::string& sec, rtl::TStringList& l, bool clear)
{
    const int32_t count = ini.ReadInteger(sec, "Count", 0);
    if (count > 0) {
        rtl::TStringList names;
        ini.ReadSection(sec, names);
        if (count > names.Count())
            throw rtl::EIniFileException("Section '" + sec + "' holds fewer values than its Count (" +
                                         std::to_string(count) + ")");
    }
    rtl::TStringList lines;
    for (int32_t i = 0; i < count; ++i) lines.Add(ListLine(ini.ReadString(sec, "Items" + std::to_string(i), "")));
    CheckListCost(lines);
    // Replacing the lines refuses a duplicate a sorted list would not take
    // before it empties the list.
    if (clear) l.Assign(&lines);
    else l.AddStrings(lines);
}

} // namespace

TqsIniFunctions::TqsIniFunctions(TqsScript* AScript) : TqsRTTIModule(AScript)
{
    TqsScript* s = AScript;
    auto call = [this](TObject* i, const TClassInfo* c, const std::string& n, TqsMethodHelper* h) {
        return CallMethod(i, c, n, h);
    };
    auto fileName = [](TObject* i, const TClassInfo*, const std::string&) {
        auto* ini = dynamic_cast<rtl::TCustomIniFile*>(i);
        return ini ? Variant(ini->FileName()) : Variant(0);
    };
    if (auto* c = s->AddClass(&CustomIniFileClass(), "TObject")) {
        c->AddConstructor("constructor Create(const FileName: String)", call);
        for (const char* d :
             {"function ReadInteger(const Section, Ident: String; Default: LongInt): LongInt",
              "procedure WriteInteger(const Section, Ident: String; Value: LongInt)",
              "function ReadBool(const Section, Ident: String; Default: Boolean): Boolean",
              "procedure WriteBool(const Section, Ident: String; Value: Boolean)",
              "function ReadDate(const Section, Name: String; Default: TDateTime): TDateTime",
              "procedure WriteDate(const Section, Name: String; Value: TDateTime)",
              "function ReadDateTime(const Section, Name: String; Default: TDateTime): TDateTime",
              "procedure WriteDateTime(const Section, Name: String; Value: TDateTime)",
              "function ReadFloat(const Section, Name: String; Default: Double): Double",
              "procedure WriteFloat(const Section, Name: String; Value: Double)",
              "function ReadTime(const Section, Name: String; Default: TDateTime): TDateTime",
              "procedure WriteTime(const Section, Name: String; Value: TDateTime);",
              "function ReadBinaryStream(const Section, Name: String; Value: TStream): Integer",
              "procedure WriteBinaryStream(const Section, Name: String; Value: TStream)",
              "function SectionExists(const Section: String): Boolean",
              "function ValueExists(const Section, Ident: String): Boolean",
              "procedure WriteTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True)",
              "function ReadTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True): String;"})
            c->AddMethod(d, call);
        c->AddProperty("FileName", "String", fileName);
    }
    static const char* const shared[] = {
        "procedure WriteString(const Section, Ident, Value: String)",
        "function ReadString(const Section, Ident, Default: String): String;",
        "procedure ReadSectionValuesEx(const Section: String; Strings: TStrings)",
        "procedure DeleteKey(const Section, Ident: String)",
        "procedure ReadSection(const Section: String; Strings: TStrings)",
        "procedure ReadSections(Strings: TStrings)",
        "procedure ReadSectionValues(const Section: String; Strings: TStrings)",
        "procedure EraseSection(const Section: String)",
        "procedure SaveIniFileToStream(oStream: TStream)",
        "procedure LoadIniFileFromStream(oStream: TStream)"};
    if (auto* c = s->AddClass(&MemIniFileClass(), "TCustomIniFile")) {
        c->AddConstructor("constructor Create(const FileName: String)", call);
        for (const char* d : shared) c->AddMethod(d, call);
        for (const char* d : {"procedure Clear", "procedure GetStrings(List: TStrings)", "procedure SetStrings(List: TStrings)"})
            c->AddMethod(d, call);
    }
    if (auto* c = s->AddClass(&IniFileClass(), "TCustomIniFile"))
        for (const char* d : shared) c->AddMethod(d, call);
}

Variant TqsIniFunctions::CallMethod(TObject* Instance, const TClassInfo* ClassType, const std::string& MethodName,
                                    TqsMethodHelper* Caller)
{
    const std::string& n = MethodName;
    Variant result(0);
    bool custom = ClassType == &CustomIniFileClass();
    bool mem = ClassType == &MemIniFileClass() || ClassType == &IniFileClass();
    if (!custom && !mem) return result;
    if (n == "CREATE") {
        const TClassInfo* cls = Caller->ConstructedClass();
        std::string file = StrParam(Caller, 0);
        if (cls && cls->InheritsFrom(IniFileClass())) return Variant::FromObject(LoadedIni<rtl::TIniFile>(file).release());
        if (cls && cls->InheritsFrom(MemIniFileClass()))
            return Variant::FromObject(LoadedIni<rtl::TMemIniFile>(file).release());
        throw rtl::EInvalidOperation("Cannot create an instance of " + std::string(cls ? cls->Name() : "TCustomIniFile"));
    }
    auto* ini = dynamic_cast<rtl::TCustomIniFile*>(Instance);
    if (!ini) return result;
    if (custom) {
        std::string sec = StrParam(Caller, 0);
        if (n == "READINTEGER") result = Variant(ini->ReadInteger(sec, StrParam(Caller, 1), Caller->GetParam(2).AsInteger()));
        else if (n == "WRITEINTEGER") ini->WriteInteger(sec, StrParam(Caller, 1), Caller->GetParam(2).AsInteger());
        else if (n == "READBOOL") result = Variant(ini->ReadBool(sec, StrParam(Caller, 1), Caller->GetParam(2).AsBoolean()));
        else if (n == "WRITEBOOL") ini->WriteBool(sec, StrParam(Caller, 1), Caller->GetParam(2).AsBoolean());
        else if (n == "READDATE") result = Variant(ini->ReadDate(sec, StrParam(Caller, 1), Caller->GetParam(2).AsDouble()));
        else if (n == "WRITEDATE") ini->WriteDate(sec, StrParam(Caller, 1), Caller->GetParam(2).AsDouble());
        else if (n == "READDATETIME") result = Variant(ini->ReadDateTime(sec, StrParam(Caller, 1), Caller->GetParam(2).AsDouble()));
        else if (n == "WRITEDATETIME") ini->WriteDateTime(sec, StrParam(Caller, 1), Caller->GetParam(2).AsDouble());
        else if (n == "READFLOAT") result = Variant(ReadFloatInRange(*ini, sec, StrParam(Caller, 1), Caller->GetParam(2).AsDouble()));
        else if (n == "WRITEFLOAT") ini->WriteFloat(sec, StrParam(Caller, 1), Caller->GetParam(2).AsDouble());
        else if (n == "READTIME") result = Variant(ini->ReadTime(sec, StrParam(Caller, 1), Caller->GetParam(2).AsDouble()));
        else if (n == "WRITETIME") ini->WriteTime(sec, StrParam(Caller, 1), Caller->GetParam(2).AsDouble());
        else if (n == "READBINARYSTREAM" || n == "WRITEBINARYSTREAM") {
            rtl::TStream* st = StreamParam(Caller, 2);
            if (!st) throw rtl::EInvalidOperation("A stream object is expected");
            if (n == "READBINARYSTREAM") {
                // Two digits a byte: the stream is refused first when the
                // bytes would take it past what its loads read.
                classes::CheckGrowth(*st, static_cast<int64_t>(ini->ReadString(sec, StrParam(Caller, 1), "").size() / 2));
                result = Variant(ini->ReadBinaryStream(sec, StrParam(Caller, 1), *st));
            } else {
                rtl::TStringStream bytes(classes::ReadStreamBounded(*st));
                ini->WriteBinaryStream(sec, StrParam(Caller, 1), bytes);
            }
        }
        else if (n == "SECTIONEXISTS") result = Variant(ini->SectionExists(sec));
        else if (n == "VALUEEXISTS") result = Variant(ini->ValueExists(sec, StrParam(Caller, 1)));
        else if (n == "WRITETSTRINGS") WriteListSection(*ini, sec, *ListParam(Caller, 1), BoolParam(Caller, 2, true));
        else if (n == "READTSTRINGS") ReadListSection(*ini, sec, *ListParam(Caller, 1), BoolParam(Caller, 2, true));
        return result;
    }
    if (n == "SAVEINIFILETOSTREAM") {
        SaveIniToStream(Instance, StreamParam(Caller, 0));
        return result;
    }
    if (n == "LOADINIFILEFROMSTREAM") {
        LoadIniFromStream(Instance, StreamParam(Caller, 0));
        return result;
    }
    if (n == "READSECTIONS") {
        ReadIntoList(*ListParam(Caller, 0), [ini](rtl::TStringList& l) { ini->ReadSections(l); });
        return result;
    }
    auto* m = dynamic_cast<rtl::TMemIniFile*>(Instance);
    if (n == "CLEAR" && m) m->Clear();
    else if (n == "GETSTRINGS" && m) ReadIntoList(*ListParam(Caller, 0), [m](rtl::TStringList& l) { m->GetStrings(l); });
    else if (n == "SETSTRINGS" && m) m->SetStrings(*ListParam(Caller, 0));
    if (n == "CLEAR" || n == "GETSTRINGS" || n == "SETSTRINGS") return result;
    std::string sec = StrParam(Caller, 0);
    if (n == "WRITESTRING") {
        // The value stays in memory with the file's other lines, counted
        // with the values: refused first past the budget.
        std::string ident = StrParam(Caller, 1), value = StrParam(Caller, 2);
        qsCheckValueBudget(sec.size() + ident.size() + value.size());
        ini->WriteString(sec, ident, value);
    }
    else if (n == "READSTRING") result = Variant(ini->ReadString(sec, StrParam(Caller, 1), StrParam(Caller, 2)));
    else if (n == "READSECTIONVALUESEX") {
        ReadIntoList(*ListParam(Caller, 1), [ini, &sec](rtl::TStringList& l) {
            rtl::TStringList lines;
            ini->ReadSectionValues(sec, lines);
            CheckListCost(lines);
            for (int i = 0; i < lines.Count(); ++i) l.Add(lines.ValueFromIndex(i));
        });
    }
    else if (n == "DELETEKEY") ini->DeleteKey(sec, StrParam(Caller, 1));
    else if (n == "READSECTION")
        ReadIntoList(*ListParam(Caller, 1), [ini, &sec](rtl::TStringList& l) { ini->ReadSection(sec, l); });
    else if (n == "READSECTIONVALUES")
        ReadIntoList(*ListParam(Caller, 1), [ini, &sec](rtl::TStringList& l) { ini->ReadSectionValues(sec, l); });
    else if (n == "ERASESECTION") ini->EraseSection(sec);
    return result;
}

} // namespace qs

// Settings files of sections and name=value lines.
//
//   [Section]
//   ; a comment
//   Name=Value
//
// Section and value names compare without regard to case (unless
// CaseSensitive is set on a TMemIniFile); blanks around names and values
// are dropped; comment lines are kept.  Files are UTF-8 (with or without
// its byte-order mark), UTF-16 with its mark, or, when their bytes are not
// UTF-8, Windows-1252 (a write of a text the file cannot hold exactly, a
// character beyond Windows-1252 or bytes that are not UTF-8, is refused
// with EIniFileException, nothing written); they are replaced as a whole when written, through a temporary
// file, so a failed write leaves the old file intact.  A rewrite keeps what
// it did not change: the file's encoding and mark, its line ends, its
// blank lines, and every line it read and did not change, byte for byte
// (a line without "=" too); new lines take the file's first line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"

namespace rtl {

// Names and values that cannot be written ("Invalid value name: '<name>'").
RTL_DECLARE_EXCEPTION(EIniFileException, Exception)

// The largest settings file read or written: a longer file is refused
// with EOutOfMemory when loaded, and a write that would make one is
// refused with the same error before anything is written.
constexpr std::size_t kMaxIniFileBytes = std::size_t{64} << 20;

class TCustomIniFile : public TObject {
public:
    explicit TCustomIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
    const std::string& FileName() const { return FFileName; }

    virtual std::string ReadString(const std::string& section, const std::string& ident,
                                   const std::string& def) const = 0;
    virtual void WriteString(const std::string& section, const std::string& ident,
                             const std::string& value) = 0;
    // The value names of a section, in file order.
    virtual void ReadSection(const std::string& section, TStringList& names) const = 0;
    virtual void ReadSections(TStringList& sections) const = 0;
    // The section's lines as name=value.
    virtual void ReadSectionValues(const std::string& section, TStringList& values) const = 0;
    virtual void EraseSection(const std::string& section) = 0;
    virtual void DeleteKey(const std::string& section, const std::string& ident) = 0;
    // Writes pending changes to the file.
    virtual void UpdateFile() = 0;

    virtual bool SectionExists(const std::string& section) const;
    virtual bool ValueExists(const std::string& section, const std::string& ident) const;
    // Writes the values of one section as one change (erasing the section
    // first when asked): every value is checked before anything changes, and
    // a file written through is written once, whole or not at all.  This
    // base writes them one by one.
    virtual void ReplaceStrings(const std::string& section,
                                const std::vector<std::pair<std::string, std::string>>& values, bool eraseFirst);

    // Decimal or "$"/"0x" hexadecimal; anything else gives def.
    int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t def) const;
    void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
    // An integer value: 0 is false, others true; anything else gives def.
    bool ReadBool(const std::string& section, const std::string& ident, bool def) const;
    void WriteBool(const std::string& section, const std::string& ident, bool value);  // "1" / "0"
    // "." is the decimal point; anything else gives def.
    double ReadFloat(const std::string& section, const std::string& ident, double def) const;
    void WriteFloat(const std::string& section, const std::string& ident, double value);
    // Texts in the date and time formats of FormatSettings.  WriteDateTime
    // and WriteTime keep the milliseconds (a 24-hour time "hh:nn:ss.zzz";
    // the date in the short format's order, its year in four digits).
    TDateTime ReadDate(const std::string& section, const std::string& ident, TDateTime def) const;
    TDateTime ReadDateTime(const std::string& section, const std::string& ident, TDateTime def) const;
    TDateTime ReadTime(const std::string& section, const std::string& ident, TDateTime def) const;
    void WriteDate(const std::string& section, const std::string& ident, TDateTime value);
    void WriteDateTime(const std::string& section, const std::string& ident, TDateTime value);
    void WriteTime(const std::string& section, const std::string& ident, TDateTime value);
    // Bytes as a hexadecimal text value (two digits per byte).  Reading
    // appends the decoded bytes to value at its position and returns their
    // count; an absent or malformed value gives 0 and writes nothing.
    int ReadBinaryStream(const std::string& section, const std::string& ident, TStream& value) const;
    // Writes the bytes of value from its position to its end.
    void WriteBinaryStream(const std::string& section, const std::string& ident, TStream& value);

protected:
    std::string FFileName;
};

// The whole file in memory; UpdateFile writes it.
class TMemIniFile : public TCustomIniFile {
public:
    // Loads the file when it exists.
    explicit TMemIniFile(std::string fileName);

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& def) const override;
    void WriteString(const std::string& section, const std::string& ident,
                     const std::string& value) override;
    void ReadSection(const std::string& section, TStringList& names) const override;
    void ReadSections(TStringList& sections) const override;
    void ReadSectionValues(const std::string& section, TStringList& values) const override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
    bool ValueExists(const std::string& section, const std::string& ident) const override;
    bool SectionExists(const std::string& section) const override;
    void UpdateFile() override;
    // The number of bytes UpdateFile would write now, in the file's own
    // encoding; raises as UpdateFile does for a value the file cannot hold.
    std::size_t FileSize() const;

    // Writes the values of one section in order, each as WriteString would
    // (the first invalid one raises, the ones before it are written), in
    // one pass: a section of many thousand values stays fast.
    virtual void WriteStrings(const std::string& section,
                              const std::vector<std::pair<std::string, std::string>>& values);
    // Checks every value first (an invalid one raises and nothing changes),
    // then erases the section when asked and writes the values in one pass.
    void ReplaceStrings(const std::string& section,
                        const std::vector<std::pair<std::string, std::string>>& values, bool eraseFirst) override;

    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);
    void Clear();
    // The file's text as lines, and back.
    void GetStrings(TStringList& lines) const;
    void SetStrings(const TStringList& lines);
    // Another file name; with reload, its content replaces the current one.
    void Rename(const std::string& fileName, bool reload);

protected:
    // A line counts in the bytes values hold (VariantHeldBytes), its texts
    // and its own bytes: a script's settings are bounded with its other
    // values.
    struct Line {
        Line(std::string name, std::string value, bool comment)
            : Name(std::move(name)), Value(std::move(value)), Comment(comment)
        {
            Counted();
        }
        // A line set to the value it holds stays as it was read.
        void SetValue(std::string value)
        {
            if (Kept && value == Value) return;
            Value = std::move(value);
            Kept = false;
            Raw.clear();
            Counted();
        }
        // Read from the file: written back as raw, with its own end.
        void Keep(std::string raw, std::string end)
        {
            Raw = std::move(raw);
            End = std::move(end);
            Kept = true;
            Counted();
        }
        void Counted() { Held.Set(Name.size() + Value.size() + Raw.size() + sizeof(Line)); }
        std::string Name;   // empty for a comment
        std::string Value;  // the comment's text for a comment
        bool Comment = false;
        bool Blank = false;  // a blank line of the file, kept as a comment
        bool Kept = false;   // as read from the file: Raw and End are written back
        std::string Raw, End;
        THeldShare Held;
    };
    using LineList = std::list<Line>;
    // The encodings a file is read in and written back in.
    enum class TFileForm { Plain, UTF8Mark, UTF16LE, UTF16BE, Windows1252 };
    // A section's name and own bytes count as its lines do.
    struct Section {
        explicit Section(std::string name) : Name(std::move(name)) { Held.Set(Name.size() + sizeof(Section)); }
        std::string Name;
        THeldShare Held;
        LineList Lines;
        // The line of each value name (the first of a repeated one), built
        // on the first look-up and kept by every change after it.
        mutable std::unordered_map<std::string, LineList::iterator> Index;
        // The later lines of each repeated name, the last first: a delete of
        // its first line takes the next from here.
        mutable std::unordered_map<std::string, std::vector<LineList::iterator>> Later;
        mutable bool Indexed = false;
        // Read from the file: its header line is written back as it was,
        // and no blank line is added behind it.
        bool Loaded = false;
        std::string RawHeader, HeaderEnd;
    };
    using SectionList = std::list<Section>;
    bool Same(const std::string& a, const std::string& b) const;
    // The key a section or value name is looked up by: the name without
    // blanks at either end (as it is stored), in capitals unless case
    // counts.
    std::string Key(const std::string& name) const;
    // The line holding the value name, or s.Lines.end().
    LineList::iterator FindLine(const Section& s, const std::string& name) const;
    // Sets the value of a name, appended as a new line when absent.
    void SetLine(Section& s, std::string name, std::string value);
    const Section* FindSection(const std::string& name) const;
    Section* FindSection(const std::string& name);
    // The section, added at the end when missing.
    Section& SectionForWriting(const std::string& name);
    // A new named section at the end, indexed.
    Section& AddSection(std::string name);
    // The leading unnamed section of comments is not found by name.
    bool IsLeading(const SectionList::const_iterator& s) const { return s == FSections.begin() && s->Name.empty(); }
    void IndexSections();
    void Load();
    // The file's lines as read: sections, values, comments and blank lines,
    // each line kept with its own end.
    void ParseFileText(std::string_view text);
    // Takes one line of the file: a section header makes current the
    // section it names; a comment or a value is added to current.
    void AddLine(Section*& current, const std::string& line);
    // The text UpdateFile writes, in the file's line ends.
    std::string FileText() const;
    // The bytes UpdateFile writes: FileText in the file's encoding, after a
    // check that the encoding holds every text written since the file was
    // read exactly (CheckTextsHeld).  A Windows-1252 text whose bytes would
    // all be UTF-8 is read back as UTF-8 (no mark tells that form), so it is
    // written as the UTF-8 it then reads as: *form tells the form written.
    std::string FileContent(TFileForm* form = nullptr) const;
    void CheckTextsHeld() const;
    // Whether the file's encoding holds a text written into it exactly.
    bool Holds(const std::string& text) const;
    // Raises the refusal of a text the file cannot hold ("what" names it).
    [[noreturn]] void RefuseText(const std::string& what) const;
    // The name and value a write stores, checked as every write checks
    // them and refused when the file cannot hold them.
    std::pair<std::string, std::string> CheckedWrite(const std::string& section, const std::string& ident,
                                                     const std::string& value) const;
    // Refuses a line SetStrings would take that no write could make.
    void CheckListLine(const std::string& line) const;
    // Refuses a first line that a read would take as the file's mark.
    void CheckFirstListLine(const TStringList& lines) const;

    SectionList FSections;  // a first unnamed section holds leading comments
    // Each named section by its key (the first of a repeated name).
    std::unordered_map<std::string, SectionList::iterator> FSectionIndex;
    bool FCaseSensitive = false;
    // How the file was stored: UpdateFile writes it back the same way.
    TFileForm FFileForm = TFileForm::Plain;
    std::string FLineEnd = "\n";
    // A UTF-16 file's last byte when their count is odd: written back.
    std::string FOddTail;
};

// Writes through: every change is in the file when the call returns.
// Another object (or program) may change the file too: every read and
// write first reads the file again when it changed since this object last
// read or wrote it, so a write merges into the file as it stands.
class TIniFile : public TMemIniFile {
public:
    explicit TIniFile(std::string fileName);
    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& def) const override;
    void ReadSection(const std::string& section, TStringList& names) const override;
    void ReadSections(TStringList& sections) const override;
    void ReadSectionValues(const std::string& section, TStringList& values) const override;
    bool ValueExists(const std::string& section, const std::string& ident) const override;
    bool SectionExists(const std::string& section) const override;
    void UpdateFile() override;
    void WriteString(const std::string& section, const std::string& ident,
                     const std::string& value) override;
    void WriteStrings(const std::string& section,
                      const std::vector<std::pair<std::string, std::string>>& values) override;
    void ReplaceStrings(const std::string& section,
                        const std::vector<std::pair<std::string, std::string>>& values, bool eraseFirst) override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;

private:
    // What tells one state of the file from another (an atomic write gives
    // the file a new inode); all zero when there is no file.
    struct TStamp {
        uint64_t Inode = 0, Size = 0;
        int64_t Modified = 0, Changed = 0;
        bool operator==(const TStamp&) const = default;
    };
    TStamp FileStamp() const;
    // Reads the file again when its stamp is not the one last seen.
    void Refresh() const;
    mutable TStamp FStamp;
};

} // namespace rtl

// Finding records: matching a record against keys, the lookup index, Locate.
#include "platform/db/DataSet.h"
#include "platform/db/FieldValues.h"

namespace db {

using namespace values;

namespace {

// Whether text begins with key and the key ends where a character of the
// text ends (a key ending in half a character matches nothing).
bool StartsWithWholeCharacters(const std::string& text, const std::string& key)
{
    return text.compare(0, key.size(), key) == 0 && CharacterEndsAt(text, key.size());
}

// Marks that join the character before them: the combining blocks,
// variation selectors, the zero-width joiner and skin-tone modifiers.
bool JoinsPrevious(char32_t cp)
{
    static const std::pair<char32_t, char32_t> kRanges[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
        {0x0900, 0x0903}, {0x093A, 0x094F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200C, 0x200D},
        {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF}, {0xE0100, 0xE01EF}};
    for (const auto& [lo, hi] : kRanges)
        if (cp >= lo && cp <= hi) return true;
    return false;
}

} // namespace

bool CharacterEndsAt(const std::string& text, std::size_t at)
{
    if (at >= text.size()) return true;
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) return false;
    return !JoinsPrevious(rtl::NextUTF8(text, at));
}

bool TDataSet::RecordMatches(int recordIndex, const std::vector<TField*>& fields,
                             const std::vector<TFieldValue>& keys, TLocateOptions options) const
{
    const bool partial = options.Contains(TLocateOption::loPartialKey);
    const bool noCase = options.Contains(TLocateOption::loCaseInsensitive);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        TFieldValue v = ValueOf(recordIndex, fields[i]);
        const TFieldValue& key = keys[i];
        if (IsNullValue(key)) {
            if (!IsNullValue(v)) return false;
            continue;
        }
        if (IsNullValue(v)) return false;
        if (IsNumber(v)) {
            long double k;
            if (IsNumber(key)) k = NumberOf(key);
            else if (!rtl::TryStrToFloat(rtl::Trim(std::get<std::string>(key)), k)) return false;
            if (NumberOf(v) != k) return false;
            continue;
        }
        std::string text = std::get<std::string>(v);
        std::string keyText = TextOf(key);
        if (noCase) {
            text = rtl::AnsiLowerCase(text);
            keyText = rtl::AnsiLowerCase(keyText);
        }
        if (partial ? !StartsWithWholeCharacters(text, keyText) : text != keyText) return false;
    }
    return true;
}

namespace {

// A value as the lookup index files it: equal numbers of either kind share
// one text, texts and nulls have their own prefix.
std::string IndexText(const TFieldValue& v)
{
    if (IsNullValue(v)) return "N";
    if (!IsNumber(v)) return "T" + std::get<std::string>(v);
    long double n = NumberOf(v);
    if (n == 0) n = 0;  // -0 and 0 are one key
    char buf[64];
    std::snprintf(buf, sizeof buf, "#%La", n);
    return buf;
}

// One field's text within a record's index text, its length first.
std::string IndexPart(const std::string& text) { return std::to_string(text.size()) + ':' + text; }

// The index texts a key may match (RecordMatches: a number matches a text
// of its own text, a text a number it parses to).
std::vector<std::string> KeyTexts(const TFieldValue& key)
{
    if (IsNullValue(key)) return {"N"};
    std::vector<std::string> texts = {"T" + TextOf(key)};
    long double k;
    if (IsNumber(key)) texts.push_back(IndexText(key));
    else if (rtl::TryStrToFloat(rtl::Trim(std::get<std::string>(key)), k)) texts.push_back(IndexText(k));
    return texts;
}

} // namespace

int TDataSet::IndexedLookup(const std::string& keyFields, const std::vector<TField*>& fields,
                            const std::vector<TFieldValue>& keys) const
{
    const int n = InternalRecordCount();
    if (FLookupIndexStamp != FDataStamp || FLookupIndexFields != keyFields) {
        FLookupIndex.clear();
        FLookupIndex.reserve(static_cast<std::size_t>(n));
        for (int r = 0; r < n; ++r) {
            std::string text;
            for (const TField* f : fields) text += IndexPart(IndexText(ValueOf(r, f)));
            FLookupIndex.emplace(std::move(text), r);
        }
        FLookupIndexStamp = FDataStamp;
        FLookupIndexFields = keyFields;
    }
    // Every combination of the texts the keys may match; the first record
    // of any of them that truly matches.
    std::vector<std::string> partial = {""};
    for (const TFieldValue& key : keys) {
        std::vector<std::string> next;
        for (const std::string& head : partial)
            for (const std::string& t : KeyTexts(key)) next.push_back(head + IndexPart(t));
        partial = std::move(next);
    }
    int best = -1;
    for (const std::string& text : partial) {
        auto it = FLookupIndex.find(text);
        if (it == FLookupIndex.end() || it->second >= n) continue;
        if ((best < 0 || it->second < best) && RecordMatches(it->second, fields, keys, {})) best = it->second;
    }
    return best;
}

bool TDataSet::Locate(const std::string& keyFields, const std::vector<TFieldValue>& keyValues,
                      TLocateOptions options)
{
    bool result = false;
    RunPhase([&] { result = LocateSteps(keyFields, keyValues, options); });
    return result;
}

bool TDataSet::LocateSteps(const std::string& keyFields, const std::vector<TFieldValue>& keyValues,
                           TLocateOptions options)
{
    CheckActive();
    std::vector<TField*> fields;
    for (const std::string& name : SplitNames(keyFields, ";")) fields.push_back(FieldByName(name));
    if (fields.size() != keyValues.size())
        throw EDatabaseError(DisplayName() + ": Locate on '" + keyFields + "' needs " +
                             rtl::IntToStr(static_cast<int64_t>(fields.size())) + " key values, got " +
                             rtl::IntToStr(static_cast<int64_t>(keyValues.size())));
    if (FirstMatch(fields, keyValues, options) < 0) return false;
    // The move's post or a BeforeScroll handler may re-sort, change or
    // delete records: the match is looked for again in what they left.
    DoBeforeScroll();
    const int r = FirstMatch(fields, keyValues, options);
    if (r < 0) return false;
    int old = FCurrent;
    SetCurrentIndex(r);
    Scrolled(old);
    return true;
}

int TDataSet::FirstMatch(const std::vector<TField*>& fields, const std::vector<TFieldValue>& keyValues,
                         TLocateOptions options) const
{
    const int n = InternalRecordCount();
    for (int r = 0; r < n; ++r)
        if (RecordMatches(r, fields, keyValues, options)) return r;
    return -1;
}

bool TDataSet::Locate(const std::string& keyField, const TFieldValue& keyValue,
                      TLocateOptions options)
{
    return Locate(keyField, std::vector<TFieldValue>{keyValue}, options);
}

} // namespace db

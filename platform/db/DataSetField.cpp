// The data set's fields: their settings and typed reads of the current value.
#include "platform/db/DataSet.h"
#include "platform/db/FieldValues.h"

#include "platform/rtl/DateTime.h"

namespace db {

using namespace values;

TField::TField(TDataSet* dataSet, std::string fieldName, TFieldType dataType, int size, int index)
    : FDataSet(dataSet), FFieldName(std::move(fieldName)), FDataType(dataType), FSize(size),
      FIndex(index), FDataIndex(index)
{
    // Right-justifies only the types IsNumeric accepts. Booleans, dates and strings start
    // left-justified, and SetAlignment can change this later.
    FAlignment = IsNumeric() ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
}

bool TField::IsNumeric() const
{
    switch (FDataType) {
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord:
    case TFieldType::ftFloat: case TFieldType::ftAutoInc: case TFieldType::ftLargeint:
    case TFieldType::ftShortint: case TFieldType::ftLongWord: case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: case TFieldType::ftExtended:
        return true;
    default:
        return false;
    }
}

// A field that has no data set, or whose data set is closed, changes silently. Otherwise
// layoutAffected chooses between a layout event and a plain data set change event.
void TField::PropertyChanged(bool layoutAffected)
{
    if (FDataSet && FDataSet->Active())
        FDataSet->DataEvent(layoutAffected ? TDataEvent::deLayoutChange
                                           : TDataEvent::deDataSetChange);
}

TField* TField::Fields(int index) const
{
    // The error names the dotted full name, so a bad child index on Lat inside Position reports
    // 'Position.Lat'.
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError("Field '" + FullName() + "': Field index out of range (" +
                             rtl::IntToStr(index) + ")");
    return FChildFields[index].get();
}

std::string TField::FullName() const
{
    // Recurses up through the parents, so a child Lat of a field Position gives "Position.Lat".
    return FParentField ? FParentField->FullName() + "." + FFieldName : FFieldName;
}

void TField::SetIndex(int value)
{
    // The data set's MoveField does the reordering. Without a data set the call does nothing, and
    // FIndex is not touched here.
    if (FDataSet) FDataSet->MoveField(this, value);
}

void TField::SetDisplayLabel(const std::string& value)
{
    if (value == FDisplayLabel) return;
    FDisplayLabel = value;
    PropertyChanged(true);
}

int TField::DisplayWidth() const
{
    // A positive explicit width wins. Otherwise the width comes from the type: an ftString of size
    // 40 gives 40, and one of size 0 gives 20.
    if (FDisplayWidth > 0) return FDisplayWidth;
    switch (FDataType) {
    case TFieldType::ftString: return FSize > 0 ? FSize : 20;
    case TFieldType::ftSmallint: return 6;
    case TFieldType::ftWord: case TFieldType::ftBoolean: return 5;
    case TFieldType::ftInteger: case TFieldType::ftAutoInc: return 11;
    case TFieldType::ftLargeint: return 15;
    case TFieldType::ftFloat: return 10;
    default: return 10;
    }
}

void TField::SetDisplayWidth(int value)
{
    if (value == FDisplayWidth) return;
    FDisplayWidth = value;
    PropertyChanged(true);
}

void TField::SetVisible(bool value)
{
    if (value == FVisible) return;
    FVisible = value;
    // Reshaped runs before the layout event, so listeners see the data set already reshaped.
    if (FDataSet) FDataSet->Reshaped();
    PropertyChanged(true);
}

void TField::SetAlignment(TAlignment value)
{
    if (value == FAlignment) return;
    FAlignment = value;
    // Alignment and display format only change how values are painted, so they raise a data set
    // change rather than a layout change.
    PropertyChanged(false);
}

void TField::SetDisplayFormat(const std::string& value)
{
    if (value == FDisplayFormat) return;
    FDisplayFormat = value;
    PropertyChanged(false);
}

std::string TField::GetText(bool displayText) const
{
    std::string text;
    // An OnGetText handler takes over completely, even for null values and fields with children;
    // the text it leaves is returned as is.
    if (const auto handler = OnGetText) {
        handler(const_cast<TField*>(this), text, displayText);
        return text;
    }
    if (!FChildFields.empty()) return ChildTexts(displayText);
    TFieldValue v = Value();
    if (IsNullValue(v)) return text;
    if (FDataType == TFieldType::ftBoolean) return AsBoolean() ? "True" : "False";
    // Only numeric date/time values are formatted by type. A date held as a string falls through
    // to TextOf unchanged.
    if (IsDateTime() && IsNumber(v)) {
        const rtl::TDateTime dt = static_cast<rtl::TDateTime>(NumberOf(v));
        if (FDataType == TFieldType::ftDate) return rtl::DateToStr(dt);
        if (FDataType == TFieldType::ftTime) return rtl::TimeToStr(dt);
        return rtl::DateTimeToStr(dt);
    }
    // The display format applies only to display text of numeric fields, so an edit text
    // (displayText false) shows the raw number.
    if (displayText && !FDisplayFormat.empty() && IsNumeric() && IsNumber(v))
        return rtl::FormatFloat(FDisplayFormat, NumberOf(v));
    return TextOf(v);
}

std::string TField::ChildTexts(bool displayText) const
{
    // "(52.5, 13.4)": what a collapsed object field shows of its children.
    std::string text = "(";
    for (std::size_t i = 0; i < FChildFields.size(); ++i) {
        if (i > 0) text += ", ";
        text += FChildFields[i]->GetText(displayText);
    }
    return text + ")";
}

TFieldValue TField::Value() const { return FDataSet->GetFieldValue(this); }

bool TField::IsNull() const { return IsNullValue(Value()); }

long double TField::AsFloat() const
{
    TFieldValue v = Value();
    if (IsNumber(v)) return NumberOf(v);
    // Blank or all-space text reads as 0. Other text goes to StrToFloat. Nulls and any other kind
    // of value give 0.
    if (auto s = std::get_if<std::string>(&v)) {
        std::string t = rtl::Trim(*s);
        return t.empty() ? 0.0L : rtl::StrToFloat(t);
    }
    return 0.0L;
}

int64_t TField::AsLargeInt() const
{
    TFieldValue v = Value();
    if (auto i = std::get_if<int64_t>(&v)) return *i;
    if (auto f = std::get_if<long double>(&v)) {
        // Non-finite values, and magnitudes above 9.2e18, raise EConvertError before the cast to
        // int64.
        if (!std::isfinite(*f) || std::fabs(*f) > 9.2e18L)
            throw rtl::EConvertError("Field '" + FFieldName + "': " + rtl::FloatToStr(*f) +
                                     " is not a valid integer value");
        // With ties to even, 2.5 gives 2 and 3.5 gives 4.
        return static_cast<int64_t>(std::nearbyintl(*f));  // default rounding: ties to even
    }
    if (auto s = std::get_if<std::string>(&v)) {
        std::string t = rtl::Trim(*s);
        return t.empty() ? 0 : rtl::StrToInt64(t);
    }
    return 0;
}

int32_t TField::AsInteger() const
{
    int64_t v = AsLargeInt();
    // The value is first converted as an int64 and then range-checked, so 3000000000 raises
    // EConvertError instead of wrapping.
    if (v < INT32_MIN || v > INT32_MAX)
        throw rtl::EConvertError("Field '" + FFieldName + "': " + rtl::IntToStr(v) +
                                 " is not a valid integer value");
    return static_cast<int32_t>(v);
}

bool TField::AsBoolean() const
{
    TFieldValue v = Value();
    if (IsNumber(v)) return NumberOf(v) != 0;
    if (auto s = std::get_if<std::string>(&v)) {
        std::string t = rtl::Trim(*s);
        // Text is compared without case, so "FALSE" is false and "true" is true. Any other text is
        // parsed as a number: "0.0" gives false and "2" gives true.
        if (t.empty() || rtl::SameText(t, "False")) return false;
        if (rtl::SameText(t, "True")) return true;
        return rtl::StrToFloat(t) != 0;
    }
    return false;
}

// Gives the raw value's text, ignoring OnGetText and the display format that GetText applies.
std::string TField::AsString() const { return TextOf(Value()); }

} // namespace db

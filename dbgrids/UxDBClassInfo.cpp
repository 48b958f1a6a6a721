// The published properties of the data-aware controls: the platform grid's
// own (its Columns first) under TUxExDBGrid, the data-aware grid's and the
// sorting grid's own below, and the lookup list's. With them the
// application storage reaches a grid's Columns through WritePersistent /
// ReadPersistent, and a form stream holding one of them writes and reads it
// by its class name.
#include "dbgrids/UxDBGrid.h"
#include "dbgrids/UxDBLookup.h"
#include "dbgrids/UxDBSortGrid.h"
#include "dbgrids/UxFormPlacement.h"
#include "platform/gui/FormsTypInfo.h"
#include "platform/gui/GuiClassInfo.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/TypInfo.h"

namespace gui {

// Gives each TDBGridOption enumerator a streamed name, and makes TDBGridOptions a set over it, so
// that the Options properties below can be published and streamed by name.
RTL_ENUM(TDBGridOption, "dgEditing", "dgAlwaysShowEditor", "dgTitles", "dgIndicator", "dgColumnResize", "dgColLines",
         "dgRowLines", "dgTabs", "dgRowSelect", "dgAlwaysShowSelection", "dgConfirmDelete", "dgCancelOnExit",
         "dgMultiSelect", "dgTitleClick", "dgTitleHotTrack")
RTL_SET(TDBGridOptions, TDBGridOption)

} // namespace gui

namespace dbgrids {

// These are the streamed names of the enumerations behind SortMarker, SelectColumn, SortWith and
// ListStyle, which are published further down.
RTL_ENUM(TSortMarker, "smNone", "smDown", "smUp")
RTL_ENUM(TSelectColumn, "scDataBase", "scGrid")
RTL_ENUM(TSortWith, "swIndex", "swFields", "swUserFunc", "swWhere")
RTL_ENUM(TLookupListStyle, "lsFixed", "lsDelimited")

using gui::TDBGridOption;
using gui::TDBGridOptions;

namespace {

// An event a base class declares, published by the described class.
template <typename C, typename B, typename F>
void InheritedEvent(rtl::TClassDecl<C>& c, const char* name, F B::*member)
{
    // The getter returns a reference to the base-class field, so the class info can read and
    // assign the handler in place. The setter moves the new handler in. `o.*member` works on a C
    // object because the member pointer names a field of C's base B.
    c.Event(name, [member](C& o) -> F& { return o.*member; }, [member](C& o, F v) { o.*member = std::move(v); });
}

} // namespace

// The platform grid's published properties, below the platform's custom
// control (position, size, font, colour ...).
const rtl::TClassInfo& TUxExDBGrid::StaticClassInfo()
{
    // A function-local static, so the class info is built once, on the first call. C++ makes that
    // first initialisation thread-safe.
    static const rtl::TClassInfo& info = [] {
        // The platform's GUI class infos must be described before TCustomControl's info is looked
        // up by its typeid on the next line.
        gui::DescribeGuiClasses();
        // The platform's custom control has no StaticClassInfo here, so its registered info is
        // looked up through its typeid.
        const rtl::TClassInfo& parent = rtl::typinfo_detail::ExternalClassInfo(typeid(gui::TCustomControl));
        // Returning `std::cref` makes the lambda yield a reference_wrapper rather than a copy.
        // `info` then binds to the class info that Build keeps.
        return std::cref(rtl::TClassDecl<TUxExDBGrid>::Build("TUxExDBGrid", &parent, [](rtl::TClassDecl<TUxExDBGrid>& c) {
            using G = TUxExDBGrid;
            // Getter only: the collection belongs to the grid, and no setter can replace it.
            c.Property("Columns", [](G& g) { return g.Columns(); });
            c.Property("DataSource", [](G& g) { return g.DataSource(); },
                       [](G& g, db::TDataSource* v) { g.SetDataSource(v); });
            // The qualified calls reach the platform grid's own option set even on a TUxDBGrid. On
            // that class, Options and SetOptions also handle dgMultiSelect and dgAlwaysShowEditor,
            // which it keeps outside the platform's set.
            c.Property("Options", [](G& g) { return g.gui::TCustomDBGrid::Options(); },
                       [](G& g, TDBGridOptions v) { g.gui::TCustomDBGrid::SetOptions(v); });
            c.Property("ReadOnly", [](G& g) { return g.ReadOnly(); }, [](G& g, bool v) { g.SetReadOnly(v); })
                .Default(false);
            c.Property("FixedColor", [](G& g) { return g.FixedColor(); },
                       [](G& g, gui::TColor v) { g.SetFixedColor(v); });
            // Getter only, like Columns: the grid's font object is reached and changed in place.
            c.Property("TitleFont", [](G& g) { return g.TitleFont(); });
            // The accessors have the signatures the declaration needs, so member pointers are
            // passed directly instead of lambdas.
            c.Property("DotNetHighlighting", &G::DotNetHighlighting, &G::SetDotNetHighlighting).Default(false);
            // These handlers are fields of base classes, so they go through InheritedEvent and are
            // published under TUxExDBGrid.
            InheritedEvent(c, "OnCellClick", &G::OnCellClick);
            InheritedEvent(c, "OnTitleClick", &G::OnTitleClick);
            InheritedEvent(c, "OnDrawColumnCell", &G::OnDrawColumnCell);
            InheritedEvent(c, "OnMouseEnter", &G::OnMouseEnter);
            InheritedEvent(c, "OnMouseLeave", &G::OnMouseLeave);
        }));
    }();
    return info;
}

// The body works on a declaration named `c`, as the Build lambdas above do. It adds TUxDBGrid's
// own properties and events.
RTL_PUBLISHED(TUxDBGrid)
{
    using G = TUxDBGrid;
    c.Property("AutoAppend", &G::AutoAppend, &G::SetAutoAppend).Default(true);
    c.Property("AutoSort", &G::AutoSort, &G::SetAutoSort).Default(true);
    // The default is the same set the constructor applies, so a grid left at its construction
    // options matches the declared default.
    c.Property("Options", &G::Options, &G::SetOptions).Default(G::DefaultOptions());
    c.Property("FixedCols", &G::FixedCols, &G::SetFixedCols).Default(0);
    c.Property("ClearSelection", &G::ClearSelection, &G::SetClearSelection).Default(true);
    c.Property("DefaultDrawing", &G::DefaultDrawing, &G::SetDefaultDrawing).Default(true);
    c.Property("IniStorage", &G::IniStorage, &G::SetIniStorage);
    c.Property("MultiSelect", &G::MultiSelect, &G::SetMultiSelect).Default(false);
    c.Property("ShowGlyphs", &G::ShowGlyphs, &G::SetShowGlyphs).Default(true);
    c.Property("TitleButtons", &G::TitleButtons, &G::SetTitleButtons).Default(false);
    c.Property("TitleButtonAllowMove", &G::TitleButtonAllowMove, &G::SetTitleButtonAllowMove).Default(false);
    c.Property("BeepOnError", &G::BeepOnError, &G::SetBeepOnError).Default(true);
    // clNone is the value GetCellParams and Scroll test for "no alternate colour", so the default
    // leaves every row in the grid's colours.
    c.Property("AlternateRowColor", &G::AlternateRowColor, &G::SetAlternateRowColor).Default(gui::clNone);
    c.Property("AlternateRowFontColor", &G::AlternateRowFontColor, &G::SetAlternateRowFontColor).Default(gui::clNone);
    c.Property("PostOnEnterKey", &G::PostOnEnterKey, &G::SetPostOnEnterKey).Default(false);
    c.Property("SelectColumn", &G::SelectColumn, &G::SetSelectColumn).Default(TSelectColumn::scDataBase);
    // The lambda returns the sorted field's name by value. The property has no Default, unlike
    // most here.
    c.Property("SortedField", [](G& g) { return g.SortedField(); }, &G::SetSortedField);
    c.Property("SortMarker", &G::SortMarker, &G::SetSortMarker).Default(TSortMarker::smNone);
    c.Property("ShowTitleHint", &G::ShowTitleHint, &G::SetShowTitleHint).Default(false);
    c.Property("TitleArrow", &G::TitleArrow, &G::SetTitleArrow).Default(false);
    c.Property("TitlePopup", &G::TitlePopup, &G::SetTitlePopup);
    c.Property("ShowCellHint", &G::ShowCellHint, &G::SetShowCellHint).Default(false);
    // Zero is the default because ApplyMaxColumnWidth and ApplyMinColumnWidth do nothing while
    // their limit is zero or less.
    c.Property("MaxColumnWidth", &G::MaxColumnWidth, &G::SetMaxColumnWidth).Default(0);
    c.Property("MinColumnWidth", &G::MinColumnWidth, &G::SetMinColumnWidth).Default(0);
    c.Property("AutoSizeColumns", &G::AutoSizeColumns, &G::SetAutoSizeColumns).Default(false);
    // -1 makes DoAutoSizeColumns scale every showing column in proportion. -2 sizes the last
    // showing column, and an index of 0 or more sizes that column.
    c.Property("AutoSizeColumnIndex", &G::AutoSizeColumnIndex, &G::SetAutoSizeColumnIndex).Default(-1);
    c.Property("CanDelete", &G::CanDelete, &G::SetCanDelete).Default(true);
    c.Property("EditControls", &G::EditControls, &G::SetEditControls);
    c.Property("AutoSizeRows", &G::AutoSizeRows, &G::SetAutoSizeRows).Default(true);
    c.Property("ReduceFlicker", &G::ReduceFlicker, &G::SetReduceFlicker).Default(true);
    c.Property("RowResize", &G::RowResize, &G::SetRowResize).Default(false);
    c.Property("RowsHeight", &G::RowsHeight, &G::SetRowsHeight);            // always stored
    c.Property("TitleRowHeight", &G::TitleRowHeight, &G::SetTitleRowHeight);  // always stored
    c.Property("WordWrap", &G::WordWrap, &G::SetWordWrap).Default(false);
    c.Property("ShowMemos", &G::ShowMemos, &G::SetShowMemos).Default(true);
    c.Property("BooleanEditor", &G::BooleanEditor, &G::SetBooleanEditor).Default(true);
    c.Property("UseXPThemes", &G::UseXPThemes, &G::SetUseXPThemes).Default(true);
    c.Event("OnCheckButton", &G::OnCheckButton);
    c.Event("OnGetCellProps", &G::OnGetCellProps);
    c.Event("OnGetCellParams", &G::OnGetCellParams);
    c.Event("OnGetBtnParams", &G::OnGetBtnParams);
    c.Event("OnEditChange", &G::OnEditChange);
    c.Event("OnShowEditor", &G::OnShowEditor);
    c.Event("OnTitleBtnClick", &G::OnTitleBtnClick);
    c.Event("OnTitleBtnDblClick", &G::OnTitleBtnDblClick);
    c.Event("OnTopLeftChanged", &G::OnTopLeftChanged);
    c.Event("OnDrawColumnTitle", &G::OnDrawColumnTitle);
    c.Event("OnShowTitleHint", &G::OnShowTitleHint);
    c.Event("OnTitleArrowMenuEvent", &G::OnTitleArrowMenuEvent);
    c.Event("OnShowCellHint", &G::OnShowCellHint);
    c.Event("OnCheckIfBooleanField", &G::OnCheckIfBooleanField);
    c.Event("OnColumnResized", &G::OnColumnResized);
    c.Event("OnCanEditCell", &G::OnCanEditCell);
    c.Event("OnSelectColumns", &G::OnSelectColumns);
    c.Event("OnBeforePaint", &G::OnBeforePaint);
    c.Event("OnAfterPaint", &G::OnAfterPaint);
}

// The sort grid adds its sort settings and events to the data-aware grid's.
RTL_PUBLISHED(TUxDBSortGrid)
{
    using G = TUxDBSortGrid;
    // Published again, not stored: the sort is the data set's, not the layout's.
    c.Property("SortedField", [](G& g) { return g.SortedField(); }, &G::SetSortedField).Stored(false);
    c.Property("SortMarker", &G::SortMarker, &G::SetSortMarker).Stored(false);
    // swIndex is the default sort method. MultiColSort is on unless set otherwise.
    c.Property("SortWith", &G::SortWith, &G::SetSortWith).Default(TSortWith::swIndex);
    c.Property("MultiColSort", &G::MultiColSort, &G::SetMultiColSort).Default(true);
    c.Event("OnIndexNotFound", &G::OnIndexNotFound);
    c.Event("OnUserSort", &G::OnUserSort);
    c.Event("OnCheckIfValidSortField", &G::OnCheckIfValidSortField);
    c.Event("OnRestoreGridPosition", &G::OnRestoreGridPosition);
    c.Event("OnGetSortFieldName", &G::OnGetSortFieldName);
    c.Event("OnAfterSort", &G::OnAfterSort);
}

// Below the custom control's (the lookup control's own properties are all
// published here).
const rtl::TClassInfo& TUxDBLookupList::StaticClassInfo()
{
    // Build returns a reference that binds straight to the static. The parent's StaticClassInfo is
    // called here first, so the custom control's info is built before this one.
    static const rtl::TClassInfo& info = rtl::TClassDecl<TUxDBLookupList>::Build(
        "TUxDBLookupList", &TUxExCustomControl::StaticClassInfo(), [](rtl::TClassDecl<TUxDBLookupList>& c) {
            using L = TUxDBLookupList;
            // bsSingle is the border a lookup list gets unless another is set.
            c.Property("BorderStyle", &L::BorderStyle, &L::SetBorderStyle).Default(gui::TBorderStyle::bsSingle);
            // The string getters are wrapped in lambdas that return their value by value.
            c.Property("DataField", [](L& l) { return l.DataField(); }, &L::SetDataField);
            c.Property("DataSource", &L::DataSource, &L::SetDataSource);
            c.Property("DisplayEmpty", [](L& l) { return l.DisplayEmpty(); }, &L::SetDisplayEmpty);
            c.Property("EmptyItemColor", &L::EmptyItemColor, &L::SetEmptyItemColor).Default(gui::clWindow);
            // The Stored predicate writes EmptyValue only when it is not empty. An empty value is
            // left out of the stream.
            c.Property("EmptyValue", [](L& l) { return l.EmptyValue(); }, &L::SetEmptyValue)
                .Stored([](L& l) { return !l.EmptyValue().empty(); });
            c.Property("EmptyStrIsNull", &L::EmptyStrIsNull, &L::SetEmptyStrIsNull).Default(true);
            // The delimiter is a single UTF-16 character, a comma by default.
            c.Property("FieldsDelimiter", &L::FieldsDelimiter, &L::SetFieldsDelimiter).Default(u',');
            c.Property("IgnoreCase", &L::IgnoreCase, &L::SetIgnoreCase).Default(true);
            c.Property("IndexSwitch", &L::IndexSwitch, &L::SetIndexSwitch).Default(true);
            c.Property("ItemHeight", &L::ItemHeight, &L::SetItemHeight);
            c.Property("ListStyle", &L::ListStyle, &L::SetListStyle).Default(TLookupListStyle::lsFixed);
            c.Property("LookupField", &L::LookupField, &L::SetLookupField);
            c.Property("LookupDisplay", [](L& l) { return l.LookupDisplay(); }, &L::SetLookupDisplay);
            c.Property("LookupDisplayIndex", &L::LookupDisplayIndex, &L::SetLookupDisplayIndex).Default(0);
            c.Property("LookupFormat", [](L& l) { return l.LookupFormat(); }, &L::SetLookupFormat);
            c.Property("LookupSource", &L::LookupSource, &L::SetLookupSource);
            c.Property("ReadOnly", &L::ReadOnly, &L::SetReadOnly).Default(false);
            c.Property("UseRecordCount", &L::UseRecordCount, &L::SetUseRecordCount).Default(false);
            // OnGetImage and OnChange are fields of a base class, so they are published through
            // InheritedEvent under TUxDBLookupList.
            InheritedEvent(c, "OnGetImage", &L::OnGetImage);
            InheritedEvent(c, "OnChange", &L::OnChange);
        });
    return info;
}

namespace {
// A form stream naming one of the controls reads back.
const bool kClassesRegistered = [] {
    // This runs during the dynamic initialisation of this translation unit. Each StaticClassInfo
    // call builds its class info if it does not exist yet. Listing TUxExDBGrid first builds the
    // platform-grid layer before the grids listed after it.
    rtl::RegisterClasses({&TUxExDBGrid::StaticClassInfo(), &TUxDBGrid::StaticClassInfo(),
                          &TUxDBSortGrid::StaticClassInfo(), &TUxDBLookupList::StaticClassInfo()});
    // The value itself is unused; the flag exists so the registering lambda runs.
    return true;
}();
} // namespace

} // namespace dbgrids

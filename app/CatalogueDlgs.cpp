/*
 * Implements the eclipse catalogue browser. Free functions build the SQL statement, map grid
 * columns to sort keys, find a year in the date column and draw a world preview. TCatalogueDlg
 * wires these to two tab pages, one per eclipse table, each with its own query, data source, grid,
 * type checks and Saros and year edits. ApplyFilterTo rebuilds a page's statement and reopens its
 * query, keeping the cursor on the same eclipse by its k value. Row changes restart a 500 ms timer
 * whose handler redraws the preview for the current page, and OKBtnClick records the current
 * catalogue number of each table.
 */
#include "app/CatalogueDlgs.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "app/AppMessages.h"
#include "app/XmlFiles.h"
#include "chart/PlotUtils.h"
#include "compute/BesselSE.h"
#include "compute/LunarEclipses.h"
#include "platform/db/DataSet.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"

namespace app {

// An empty text is valid and means no Saros filter. Otherwise the trimmed text must read as a
// whole number: " 12 " passes, "12a" fails.
bool ValidSarosText(const std::string& text)
{
    const std::string t = rtl::Trim(text);
    int32_t value;
    return t.empty() || rtl::TryStrToInt(t, value);
}

// Returns the statement as separate lines so that LoadedWithCurrentFilter can compare all but the
// last one. Example: solar, types {true, false, true, false}, Saros " 145", order "k" gives SELECT
// * FROM BE_SE, WHERE ((Type = "N"), OR (Type = "P"), OR (Type = "A"), ), AND (Saros = 145), ORDER
// BY k.
std::vector<std::string> CatalogueStatement(TEventType eventType, const std::array<bool, 4>& types,
                                            const std::string& sarosText, const std::string& order)
{
    const bool solar = eventType == etSolarEclipse;
    std::vector<std::string> lines;
    lines.push_back(solar ? "SELECT * FROM BE_SE" : "SELECT * FROM BE_LE");
    // The first term only opens the OR chain: it names a type the table
    // does not have.
    lines.push_back(solar ? "WHERE ((Type = \"N\")" : "WHERE ((Type = \"M\")");
    const char* const solarTypes[4] = {"P", "T", "A", "H"};
    const char* const lunarTypes[3] = {"N", "P", "T"};
    // Lunar tables have three types, so types[3] is ignored for them.
    const int count = solar ? 4 : 3;
    for (int i = 0; i < count; ++i)
        if (types[static_cast<std::size_t>(i)])
            lines.push_back(std::string("OR (Type = \"") + (solar ? solarTypes[i] : lunarTypes[i]) + "\")");
    lines.push_back(")");
    const std::string saros = rtl::Trim(sarosText);
    // Callers check ValidSarosText first. The number is converted and written back, so spaces or
    // leading zeros in the typed text do not reach the SQL.
    if (!saros.empty()) {
        // Only a number goes into the statement.
        lines.push_back("AND (Saros = " + rtl::IntToStr(rtl::StrToInt(saros)) + ")");
    }
    // The order text goes in verbatim; it comes from CatalogueOrderForColumn.
    lines.push_back("ORDER BY " + order);
    return lines;
}

// Columns 0 and 1 (number and date), and any index not listed, sort by CatNo. Columns 2 to 5 add
// CatNo as a tie-breaker.
std::string CatalogueOrderForColumn(int column, TEventType eventType)
{
    switch (column) {
    case 2: return "Type,CatNo";
    case 3: return eventType == etSolarEclipse ? "Magnitude,CatNo" : "MagUmbra,CatNo";
    case 4: return "Gamma,CatNo";
    case 5: return "Saros,CatNo";
    case 6: return "k";
    default: return "CatNo";  // catalogue number and date
    }
}

// Pads the absolute year to four digits and puts the sign back, matching the start of a catalogue
// date: 5 gives "0005", -5 gives "-0005", 12345 gives "12345".
std::string CatalogueYearKey(int year)
{
    std::string digits = std::to_string(std::abs(static_cast<long long>(year)));
    while (digits.size() < 4) digits.insert(digits.begin(), '0');
    return year < 0 ? "-" + digits : digits;
}

namespace {

// The years whose key a catalogue date begins with: "2024 Apr 08" begins
// with that of 2024 only, "-0005 ..." with that of -5; a date of a year of
// five digits would begin with the keys of two years.
void YearsKeyingDate(const std::string& date, std::vector<int64_t>& years)
{
    // Each run of four or more leading digits is reported as a candidate year. "12345 ..." yields
    // 1234 and 12345, while "2024 Apr" yields 2024 and stops at the space. After a leading zero, a
    // fifth digit ends the scan.
    const bool negative = !date.empty() && date[0] == '-';
    const std::size_t first = negative ? 1 : 0;
    int64_t value = 0;
    // At most ten digits are read, which keeps value far inside int64_t.
    for (std::size_t i = first; i < date.size() && i - first < 10; ++i) {
        const unsigned char c = static_cast<unsigned char>(date[i]);
        if (!std::isdigit(c)) break;
        value = value * 10 + (c - '0');
        const std::size_t length = i + 1 - first;
        if (length < 4) continue;
        if (length > 4 && date[first] == '0') break;   // longer keys have no leading zero
        if (negative && value == 0) continue;           // "-0000" is no key
        years.push_back(negative ? -value : value);
    }
}

// The first year GoToYear tries that some row's date begins with: the
// year itself, then the later ones below 3000.  One pass over the rows,
// the cursor left where it was.
std::optional<int> FirstListedYear(db::TDataSet& dataSet, int year)
{
    // The exact year or any later year below 3000 qualifies, and the smallest one seen wins. For
    // 1990, with dates in 1991 and 2001, the result is 1991.
    const auto tried = [year](int64_t y) { return y == year || (y > year && y < 3000); };
    std::optional<int64_t> best;
    std::vector<int64_t> years;
    // The scope guards re-enable the controls and restore the bookmark even if reading a field
    // throws. The grid therefore neither repaints for every row nor ends on the last one.
    dataSet.DisableControls();
    auto enable = rtl::OnScopeExitCallingOut([&] { dataSet.EnableControls(); });
    const db::TBookmark at = dataSet.GetBookmark();
    auto back = rtl::OnScopeExitCallingOut([&] { if (dataSet.BookmarkValid(at)) dataSet.GotoBookmark(at); });
    db::TField* dt = dataSet.FieldByName("DT");
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        years.clear();
        YearsKeyingDate(dt->AsString(), years);
        for (int64_t y : years)
            if (tried(y) && (!best || y < *best)) best = y;
        // An exact match cannot be beaten, so the scan stops early.
        if (best && *best == year) break;
    }
    if (!best) return std::nullopt;
    return static_cast<int>(*best);
}

} // namespace

// Returns false for a closed or empty set, when no candidate year exists, or when Locate finds no
// date starting with the year's key. Otherwise the cursor moves to a row whose DT begins with that
// key.
bool GoToYear(db::TDataSet& dataSet, int year)
{
    if (!dataSet.Active() || dataSet.IsEmpty()) return false;
    const std::optional<int> listed = FirstListedYear(dataSet, year);
    return listed && dataSet.Locate("DT", db::TFieldValue(CatalogueYearKey(*listed)), {db::TLocateOption::loPartialKey});
}

double PreviewZoneFactor(int zone)
{
    switch (zone) {
    case 5: case 7: return 0.8;
    case 4: case 8: return 0.7;
    case 3: case 9: return 0.6;
    case 2: case 10: return 0.5;
    case 1: case 11: return 0.4;
    case 0: return 0.3;
    default: return 1.0;
    }
}

// The map is reloaded on every call, so earlier overlays never pile up. Without the general map,
// the loaded picture is covered with white first.
void DrawCataloguePreview(db::TDataSet& dataSet, TEventType eventType, gui::TBitmap& map, bool onGeneralMap)
{
    map.LoadFromResourceName("WORLD_360");
    map.SetPixelFormat(gui::TPixelFormat::pf24bit);
    if (!onGeneralMap) {
        map.Canvas()->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
        map.Canvas()->Brush()->SetColor(gui::clWhite);
        map.Canvas()->FillRect(gui::TRect{0, 0, map.Width(), map.Height()});
    }
    // Pixel (i, j) stands for longitude 180 - i and latitude 90 - j, one degree per pixel. Pixel
    // (0, 0) is therefore 180, 90.
    const int w = map.Width(), h = map.Height();
    if (eventType == etSolarEclipse) {
        compute::TSolarEclipse see;
        see.ReadFromDataSet(&dataSet);
        for (int j = 0; j < h; ++j) {
            uint8_t* row = map.ScanLine(j);
            for (int i = 0; i < w; ++i) {
                compute::TSELocalCircumstances lc;
                lc.Longitude = 180 - i;
                lc.Latitude = 90 - j;
                see.LocalCircumstances(lc);
                gui::TColor c;
                // Three cases, tested in this order, each with its own colour. A pixel that
                // matches none keeps the map beneath it.
                if ((lc.EclipseType == 'A' || lc.EclipseType == 'T') && lc.SA2 >= 0) c = 255;
                else if (lc.Magnitude > 0 && lc.SA2 >= 0) c = 42495;
                else if (lc.Magnitude > 0 && lc.SA2 < 0 && (lc.SA0 >= 0 || lc.SA4 >= 0)) c = 11788021;
                else continue;
                // A 24-bit scan line holds blue, green and red for each pixel, three bytes apiece,
                // hence the byte order below.
                uint8_t* p = row + 3 * i;  // B, G, R
                p[0] = gui::GetBValue(c);
                p[1] = gui::GetGValue(c);
                p[2] = gui::GetRValue(c);
            }
        }
    } else {
        compute::TLunarEclipse lee;
        lee.ReadFromDataSet(&dataSet);
        for (int j = 0; j < h; ++j) {
            uint8_t* row = map.ScanLine(j);
            for (int i = 0; i < w; ++i) {
                compute::TLELocalCircumstances lc;
                lc.Longitude = 180 - i;
                lc.Latitude = 90 - j;
                lee.LocalCircumstances(lc);
                const double f = PreviewZoneFactor(lc.Zone);
                if (f == 1.0) continue;
                uint8_t* p = row + 3 * i;
                double hue, s, v;
                // A lunar zone darkens the pixel rather than replacing it: hue and saturation are
                // kept and the value is scaled. A factor of 0.5 halves the brightness.
                chart::RgbToHsv(p[2], p[1], p[0], hue, s, v);
                int r, g, b;
                chart::HsvToRgb(hue, s, v * f, r, g, b);
                p[0] = static_cast<uint8_t>(b);
                p[1] = static_cast<uint8_t>(g);
                p[2] = static_cast<uint8_t>(r);
            }
        }
    }
}

} // namespace app

// ------------------------------------------------------------------ dialog

#include "app/SEPaths.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Messages.h"
#include "platform/rtl/Destruction.h"

namespace app {

using namespace gui;

namespace {

const char* const ColumnTitles[7] = {"Cat. no", "Date", "Type", "Magnitude", "Gamma", "Saros", "Lunation"};
// The columns' widths for the dialog's font (about 1.3 times the widths
// for the classic 8-point font, which our font is wider than).
const int ColumnWidths[7] = {55, 88, 39, 73, 68, 47, 65};
const TAlignment ColumnAlignments[7] = {TAlignment::taLeftJustify, TAlignment::taRightJustify, TAlignment::taCenter,
                                        TAlignment::taRightJustify, TAlignment::taRightJustify,
                                        TAlignment::taRightJustify, TAlignment::taRightJustify};
const TColor AlternateRowColor = 14803425;  // RGB 225, 225, 225
const TColor GridFixedColor = 14145495;     // RGB 215, 215, 215

// A numeric edit with its caption label at the left: signed whole numbers,
// empty allowed.  Return stays with the edit (OnKeyDown sees it) rather than
// pressing the dialog's default button; Esc is the form's (it cancels).
controls::TExEdit* LabelledEdit(TWinControl* parent, rtl::TComponent* owner, int x, int y, const std::string& label)
{
    auto* e = new controls::TExEdit(owner);
    e->SetParent(parent);
    // The edit sits 84 pixels right of x, leaving room for its label on the left.
    e->SetBounds(x + 84, y, 86, 19);
    e->SetEditType(controls::TExEditType::etNumeric);
    e->SetSigned(true);
    e->SetAllowNumericNullValue(true);
    e->SetEditAlign(controls::TEditAlign::eaRight);
    e->SetLabelPosition(controls::TExEdit::TLabelPosition::lpLeftCenter);
    e->SetLabelCaption(label);
    e->SetText("");
    return e;
}

} // namespace

// Builds all controls and opens both tables unfiltered, so their fields exist. It then applies
// each page's filter, lunar first, and leaves the solar page active.
TCatalogueDlg::TCatalogueDlg(rtl::TComponent* owner) : TForm(owner), FMap(std::make_unique<TBitmap>())
{
    SetCaption("Eclipse Catalogue");
    SetBorderStyle(TBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(1080, 560);
    // Esc cancels wherever the focus is: the edits keep Return (it applies
    // them) but not Esc, and the grid does not hold on to it either.
    SetKeyPreview(true);
    OnKeyDown = [this](rtl::TObject*, uint16_t& key, TShiftState shift) {
        // Acts only while the dialog is shown modally. Setting key to 0 stops the focused control
        // from acting on Esc as well.
        if (key != VK_ESCAPE || !shift.Empty() || !(FormState().Contains(TFormStateItem::fsModal))) return;
        SetModalResult(mrCancel);
        key = 0;
    };

    PageControl = new controls::TExPageControl(this);
    PageControl->SetParent(this);
    PageControl->SetBounds(8, 8, 690, 508);
    PageControl->ActiveFont()->SetName("Tahoma");
    PageControl->ActiveFont()->SetHeight(-11);
    PageControl->ActiveFont()->SetColor(clWindowText);
    PageControl->SetTabBackGroundColor(clBtnFace);
    PageControl->TabMargin()->SetRightMargin(0);
    PageControl->SetTabOverlap(0);
    for (controls::TExTabSheet** sheet : {&TSSolarEclipses, &TSLunarEclipses}) {
        *sheet = new controls::TExTabSheet(this);
        (*sheet)->SetExPageControl(PageControl);
        (*sheet)->SetColor(clBtnFace);
        (*sheet)->SetColorTo(clNone);
        (*sheet)->SetTabColor(clBtnFace);
        (*sheet)->SetTabColorTo(clNone);
    }
    TSSolarEclipses->SetCaption("Solar Eclipses");
    TSLunarEclipses->SetCaption("Lunar Eclipses");
    PageControl->OnChange = [this](rtl::TObject*) { PageControlChange(); };

    SETable = new db::TSQLiteQuery(this);
    LETable = new db::TSQLiteQuery(this);
    SEDataSource = new db::TDataSource(this);
    LEDataSource = new db::TDataSource(this);
    SEDataSource->SetDataSet(SETable);
    LEDataSource->SetDataSet(LETable);

    for (TEventType page : {etSolarEclipse, etLunarEclipse}) {
        controls::TExTabSheet* sheet = page == etSolarEclipse ? TSSolarEclipses : TSLunarEclipses;
        auto* grid = new dbgrids::TUxDBSortGrid(this);
        grid->SetParent(sheet);
        grid->SetBounds(4, 4, 484, 470);
        // SetUpGrid binds the grid to a data source, so the data sources must already exist, as
        // they do above.
        SetUpGrid(grid, page);
        (page == etSolarEclipse ? SEGrid : LEGrid) = grid;

        auto* group = new htmltext::THTMLCheckGroup(this);
        group->SetParent(sheet);
        // The solar group is taller because it holds four types.
        group->SetBounds(496, 4, 180, page == etSolarEclipse ? 110 : 92);
        group->SetCaption(" Eclipse type ");
        group->SetButtonType(htmltext::TButtonType::btVantor);
        group->SetEllipsis(false);
        static const std::vector<std::string> solarTypes{"partial", "total", "annular", "hybrid"},
            lunarTypes{"penumbral", "partial", "total"};
        for (const std::string& item : page == etSolarEclipse ? solarTypes : lunarTypes) group->Items()->Add(item);
        group->OnClick = [this](rtl::TObject*) { ApplyFilter(); };
        (page == etSolarEclipse ? CGSEType : CGLEType) = group;

        controls::TExEdit* saros = LabelledEdit(sheet, this, 496, 126, "Saros");
        controls::TExEdit* goTo = LabelledEdit(sheet, this, 496, 156, "Go to year");
        // Leaving the field applies a Saros number typed there; leaving it
        // unchanged re-reads nothing (a click elsewhere is not held up).
        saros->OnExit = [this, page](rtl::TObject*) {
            if (!LoadedWithCurrentFilter(page)) ApplyFilterTo(page);
        };
        saros->OnKeyDown = [this](rtl::TObject*, uint16_t& key, TShiftState) {
            // Return always reloads, even when the filter is unchanged.
            if (key == VK_RETURN) ApplyFilter();
        };
        goTo->OnExit = [this, page](rtl::TObject*) { GoToYearEdit(page); };
        goTo->OnKeyDown = [this, page](rtl::TObject*, uint16_t& key, TShiftState) {
            // Return and leaving the edit both run GoToYearEdit. After a jump the edit is cleared,
            // so the exit that follows sees empty text and does nothing.
            if (key == VK_RETURN) GoToYearEdit(page);
        };
        auto* reset = new controls::TExToolButton(this);
        reset->SetParent(sheet);
        reset->SetBounds(580, 188, 88, 19);
        reset->SetCaption("Reset");
        reset->SetBorderColor(clBlack);
        reset->SetBorderDownColor(clMaroon);
        reset->SetBorderHotColor(clBlue);
        reset->OnClick = [this, page](rtl::TObject*) { ResetClick(page); };
        if (page == etSolarEclipse) {
            ESESaros = saros;
            ESEGoTo = goTo;
            TBSEReset = reset;
        } else {
            ELESaros = saros;
            ELEGoTo = goTo;
            TBLEReset = reset;
        }
    }

    PaintBox = new TPaintBox(this);
    PaintBox->SetParent(this);
    PaintBox->SetBounds(710, 30, 361, 180);
    PaintBox->OnPaint = [this](rtl::TObject*) {
        TCanvas* c = PaintBox->Canvas();
        c->Draw(0, 0, FMap.get());
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->Pen()->SetStyle(TPenStyle::psSolid);
        c->Pen()->SetColor(clBlack);
        c->Pen()->SetWidth(1);
        c->Rectangle(0, 0, PaintBox->Width(), PaintBox->Height());
    };
    CBGeneralMap = new htmltext::THTMLCheckBox(this);
    CBGeneralMap->SetParent(this);
    CBGeneralMap->SetBounds(710, 218, 200, 20);
    CBGeneralMap->SetCaption("General map");
    CBGeneralMap->SetButtonType(htmltext::TButtonType::btVantor);  // as the type groups beside it
    // Runs before Timer is created below; SetUseGeneralMap redraws only once Timer is set.
    SetUseGeneralMap(true);
    CBGeneralMap->OnClick = [this](rtl::TObject*) {
        FUseGeneralMap = CBGeneralMap->Checked();
        TimerTimer();  // the eclipse under the cursor, on the new ground now
    };

    Timer = new TTimer(this);
    Timer->SetEnabled(false);
    // Together with the data-change handlers below, this delays each redraw until 500 ms after the
    // last row change.
    Timer->SetInterval(500);
    Timer->OnTimer = [this](rtl::TObject*) { TimerTimer(); };

    OKBtn = new TButton(this);
    OKBtn->SetParent(this);
    OKBtn->SetBounds(900, 524, 80, 26);
    OKBtn->SetCaption("OK");
    OKBtn->SetDefault(true);
    OKBtn->SetModalResult(mrOk);
    OKBtn->OnClick = [this](rtl::TObject*) { OKBtnClick(); };
    CancelBtn = new TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetBounds(990, 524, 80, 26);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);

    // FormCreate
    FEventType = etSolarEclipse;
    // Default filters: all four solar types, and the lunar types without penumbral. ResetClick
    // restores the same defaults.
    for (int i = 0; i < 4; ++i) CGSEType->SetItemChecked(i, true);
    ESESaros->SetText("");
    CGLEType->SetItemChecked(0, false);
    CGLEType->SetItemChecked(1, true);
    CGLEType->SetItemChecked(2, true);
    ELESaros->SetText("");
    FMap->LoadFromResourceName("WORLD_360");
    FMap->SetPixelFormat(TPixelFormat::pf24bit);
    // Each query first opens on its whole table. A failure is kept in FCatalogueError, which later
    // stops ApplyFilterTo from showing open errors.
    for (auto [q, statement] : {std::pair{SETable, "SELECT * FROM BE_SE"}, {LETable, "SELECT * FROM BE_LE"}}) {
        q->SetDatabaseFile(DatabaseFile);
        q->SetSortOnClient(true);
        q->SQL().Add(statement);
        try {
            q->Open();
            FormatFields(q);
        } catch (const std::exception& e) {
            // The main window has told the user that the catalogue cannot
            // be opened: the lists stay empty without a message of their own.
            FCatalogueError = e.what();
        }
    }
    // The preview follows every change of the current row, 500 ms after
    // the last one.
    for (db::TDataSource* source : {SEDataSource, LEDataSource})
        source->OnDataChange = [this](rtl::TObject*, db::TField*) {
            // Disabling and then enabling restarts the interval, so fast scrolling leads to a
            // single redraw.
            Timer->SetEnabled(false);
            Timer->SetEnabled(true);
        };
    // Both pages start ordered by k, matching what a title click on the lunation column sets.
    SEOrder = LEOrder = "k";
    // Both lists start filtered by their checked types, so that the lunar
    // page never lists the penumbral eclipses its filter leaves out.
    FEventType = etLunarEclipse;
    ApplyFilter();
    // Switching pages between the two calls makes the second ApplyFilter act on the solar page, so
    // the caption ends up with the solar count.
    SetEventType(etSolarEclipse);
    ApplyFilter();
}

// The timer is stopped and the data-change handlers unhooked before the queries close. Closing
// then cannot re-arm the timer or start a redraw during destruction.
TCatalogueDlg::~TCatalogueDlg()
{
    Timer->SetEnabled(false);
    SEDataSource->OnDataChange = nullptr;
    LEDataSource->OnDataChange = nullptr;
    rtl::CallOutWhileDestroying(this, [this] { SETable->Close(); });
    rtl::CallOutWhileDestroying(this, [this] { LETable->Close(); });
}

void TCatalogueDlg::SetUpGrid(dbgrids::TUxDBSortGrid* grid, TEventType page)
{
    using O = TDBGridOption;
    grid->SetDataSource(page == etSolarEclipse ? SEDataSource : LEDataSource);
    grid->SetReadOnly(true);
    grid->SetOptions(TDBGridOptions{O::dgTitles, O::dgColLines, O::dgRowLines, O::dgTabs, O::dgRowSelect,
                                    O::dgAlwaysShowSelection, O::dgConfirmDelete, O::dgCancelOnExit,
                                    O::dgTitleClick, O::dgTitleHotTrack});
    grid->SetFixedColor(GridFixedColor);
    grid->SetClearSelection(false);
    grid->SetAlternateRowColor(AlternateRowColor);
    grid->SelectColumnsDialogStrings() = {.Caption = "Select columns",
                                          .RealNamesOption = {},
                                          .OK = "&OK",
                                          .NoSelectionWarning = "At least one column must be visible!"};
    // With AutoSizeRows on (the grid's default) these heights are stored
    // but not applied: the rows keep the platform's heights.
    grid->SetRowsHeight(17);
    grid->SetTitleRowHeight(17);
    grid->SetUseXPThemes(false);
    const char* magnitude = page == etSolarEclipse ? "Magnitude" : "MagUmbra";
    const char* fields[7] = {"CatNo", "DT", "Type", magnitude, "Gamma", "Saros", "k"};
    grid->BeginLayout();
    // The guard makes sure EndLayout runs even if setting up a column throws.
    auto laidOut = rtl::OnScopeExitCallingOut([grid] { grid->EndLayout(); });
    for (int c = 0; c < 7; ++c) {
        TColumn* column = grid->Columns()->Add();
        column->SetFieldName(fields[c]);
        column->Title()->SetCaption(ColumnTitles[c]);
        column->Title()->SetAlignment(ColumnAlignments[c]);
        column->SetAlignment(ColumnAlignments[c]);
        column->SetWidth(ColumnWidths[c]);
    }
    laidOut.Run();
    // The clicked column's index goes to TitleClick, which maps it through
    // CatalogueOrderForColumn.
    grid->OnTitleClick = [this, page](TColumn* column) { TitleClick(page, column->Index()); };
}

// Shows four decimals on whichever of the three fields the table has; FindField skips the missing
// ones.
void TCatalogueDlg::FormatFields(db::TSQLiteQuery* q)
{
    if (!q->Active()) return;
    for (const char* name : {"Gamma", "Magnitude", "MagUmbra"})
        if (db::TField* f = q->FindField(name)) f->SetDisplayFormat("0.0000");
}

// Stores the number and, if the solar table is open, moves its cursor to that catalogue entry.
void TCatalogueDlg::SetSECatNo(int value)
{
    FSECatNo = value;
    if (SETable->Active()) SETable->Locate("CatNo", db::TFieldValue(static_cast<int64_t>(value)));
}

void TCatalogueDlg::SetLECatNo(int value)
{
    FLECatNo = value;
    if (LETable->Active()) LETable->Locate("CatNo", db::TFieldValue(static_cast<int64_t>(value)));
}

void TCatalogueDlg::SetEventType(TEventType value)
{
    FEventType = value;
    PageControl->SetActivePageIndex(value == etSolarEclipse ? 0 : 1);
    UpdateOKButton();
}

// OK is enabled only when the current page's query is open and has rows.
void TCatalogueDlg::UpdateOKButton()
{
    db::TSQLiteQuery* q = Query(FEventType);
    OKBtn->SetEnabled(q->Active() && !q->IsEmpty());
}

void TCatalogueDlg::SetUseGeneralMap(bool value)
{
    // Does nothing when both the field and the check box already match value.
    if (value == FUseGeneralMap && CBGeneralMap->Checked() == value) return;
    FUseGeneralMap = value;
    CBGeneralMap->SetChecked(value);
    if (Timer) TimerTimer();
}

// Switching tabs reloads that page with its filter, which also puts the page's entry count in the
// caption.
void TCatalogueDlg::PageControlChange()
{
    SetEventType(PageControl->ActivePageIndex() == 1 ? etLunarEclipse : etSolarEclipse);
    ApplyFilter();
}

void TCatalogueDlg::ApplyFilter() { ApplyFilterTo(FEventType); }

// Reopens the page's query with the statement its controls give now, then returns to the same
// eclipse by k. An invalid Saros text is refused with a message and changes nothing. Open errors
// are shown only if the constructor's first open succeeded.
void TCatalogueDlg::ApplyFilterTo(TEventType page)
{
    db::TSQLiteQuery* q = Query(page);
    controls::TExEdit* saros = page == etSolarEclipse ? ESESaros : ELESaros;
    if (!ValidSarosText(saros->Text())) {
        // Only a whole number can filter; the list stays as it is.
        MessageDlg("\"" + PrintableExcerpt(saros->Text(), 60) + "\" is not a Saros number.", TMsgDlgType::mtError,
                   {TMsgDlgBtn::mbOK});
        return;
    }
    htmltext::THTMLCheckGroup* group = page == etSolarEclipse ? CGSEType : CGLEType;
    std::array<bool, 4> types{};
    // ButtonCount is 4 on the solar page and 3 on the lunar one; unused slots stay false.
    for (int i = 0; i < group->ButtonCount(); ++i) types[static_cast<std::size_t>(i)] = group->GetItemChecked(i);

    db::TFieldValue k;
    // The current eclipse's k is saved before Close loses the cursor. A closed or empty query
    // leaves k empty, so no Locate follows.
    if (q->Active() && !q->IsEmpty()) k = q->FieldByName("k")->Value();
    q->Close();
    q->SQL().Clear();
    for (const std::string& line : CatalogueStatement(page, types, saros->Text(), Order(page))) q->SQL().Add(line);
    // Clears any client-side sort left by a title click.
    q->SetSort("");  // the statement's ORDER BY orders the rows
    try {
        q->Open();
    } catch (const std::exception& e) {
        if (FCatalogueError.empty()) MessageDlg(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        UpdateOKButton();
        return;
    }
    FormatFields(q);
    UpdateOKButton();
    if (!std::holds_alternative<std::monostate>(k)) q->Locate("k", k);
    // Only the visible page's caption is updated.
    if (page != FEventType) return;
    SetCaption(std::string(page == etSolarEclipse ? "Solar" : "Lunar") + " Eclipse Catalogue [" +
               rtl::IntToStr(q->RecordCount()) + " entries]");
}

bool TCatalogueDlg::LoadedWithCurrentFilter(TEventType page) const
{
    // The statement the filter controls give now, but for its last line
    // (the order), against the one the rows were read with.
    htmltext::THTMLCheckGroup* group = page == etSolarEclipse ? CGSEType : CGLEType;
    const std::string sarosText = (page == etSolarEclipse ? ESESaros : ELESaros)->Text();
    db::TSQLiteQuery* q = Query(page);
    if (!q->Active() || !ValidSarosText(sarosText)) return false;
    std::array<bool, 4> types{};
    for (int i = 0; i < group->ButtonCount(); ++i) types[static_cast<std::size_t>(i)] = group->GetItemChecked(i);
    const std::vector<std::string> lines = CatalogueStatement(page, types, sarosText, Order(page));
    // A different line count already means a different type selection or Saros filter.
    if (q->SQL().Count() != static_cast<int>(lines.size())) return false;
    // Stopping before the last line skips ORDER BY, so a changed sort alone still counts as
    // loaded.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (q->SQL()[static_cast<int>(i)] != lines[i]) return false;
    return true;
}

void TCatalogueDlg::TitleClick(TEventType page, int column)
{
    db::TSQLiteQuery* q = Query(page);
    // The order is stored first, so a reload below already uses it.
    Order(page) = CatalogueOrderForColumn(column, page);
    if (page == FEventType && LoadedWithCurrentFilter(page)) {
        // The rows are all loaded: they are ordered in memory, the same
        // order the statement gives (the keys end in a unique column), and
        // the cursor stays on its eclipse.
        q->SetSort(Order(page));
        return;
    }
    // The filter controls have changed since the last load: reload with the new order, then go
    // back to the same eclipse by k.
    db::TFieldValue k;
    if (q->Active() && !q->IsEmpty()) k = q->FieldByName("k")->Value();
    ApplyFilter();
    if (!std::holds_alternative<std::monostate>(k) && q->Active()) q->Locate("k", k);
}

// Empty text does nothing. Text with no digit is refused and selected for retyping. Otherwise the
// cursor jumps to the year and the edit is cleared, whether or not a matching row was found.
void TCatalogueDlg::GoToYearEdit(TEventType page)
{
    controls::TExEdit* e = page == etSolarEclipse ? ESEGoTo : ELEGoTo;
    if (rtl::Trim(e->Text()).empty()) return;
    const std::string refusal = NotAYearMessage(e->Text());
    if (!refusal.empty()) {
        MessageDlg(refusal, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        e->SelectAll();
        return;
    }
    if (Query(page)->Active()) GoToYear(*Query(page), e->IntValue());
    e->SetText("");
}

// Restores the page's default filter, as the constructor sets it, then reloads.
void TCatalogueDlg::ResetClick(TEventType page)
{
    if (page == etSolarEclipse) {
        ESESaros->SetText("");
        ESEGoTo->SetText("");
        for (int i = 0; i < 4; ++i) CGSEType->SetItemChecked(i, true);
    } else {
        ELESaros->SetText("");
        ELEGoTo->SetText("");
        CGLEType->SetItemChecked(0, false);
        CGLEType->SetItemChecked(1, true);
        CGLEType->SetItemChecked(2, true);
    }
    ApplyFilter();
}

void TCatalogueDlg::TimerTimer()
{
    // Disabling on entry makes the timer fire once per data change. A direct call also cancels a
    // pending tick.
    Timer->SetEnabled(false);
    db::TSQLiteQuery* q = Query(FEventType);
    if (!q->Active()) return;
    try {
        DrawCataloguePreview(*q, FEventType, *FMap, FUseGeneralMap);
    } catch (const std::exception&) {
        // An empty result has no eclipse to draw: the clean map stays.
    }
    PaintBox->Invalidate();
}

// Records each table's current catalogue number, or 0 when that table is closed or empty.
void TCatalogueDlg::OKBtnClick()
{
    FSECatNo = SETable->Active() && !SETable->IsEmpty() ? SETable->FieldByName("CatNo")->AsInteger() : 0;
    FLECatNo = LETable->Active() && !LETable->IsEmpty() ? LETable->FieldByName("CatNo")->AsInteger() : 0;
}

} // namespace app

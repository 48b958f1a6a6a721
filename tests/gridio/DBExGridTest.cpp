// The data-aware string grid over memory data sets, headless: column
// binding, page-mode and full-load display, cell graphics from fields,
// version text.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "DBExGridTestFixture.h"
#include "grid/ExEditLink.h"
#include "gridbase/ExUtil.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypInfo.h"

using namespace gridio;
using namespace dbexgrid_test;

// A column added to a grid's collection starts from the grid's look: its screen, header and print
// fonts take the grid's size and bold style, and its colour takes the grid's colour. A column with
// no collection keeps plain defaults, and its expected display name carries -1 where a collected
// column's position would stand.
TEST(DBExGridColumns, FontsCopiedOnlyInsideACollection)
{
    gui::TForm form(nullptr);
    auto* g = new TDBExGrid(&form);
    g->SetParent(&form);
    g->Font()->SetName("Liberation Sans");
    g->Font()->SetSize(10);
    g->Font()->SetStyle(gui::TFontStyles{gui::TFontStyle::fsBold});
    g->SetColor(0x00AABB);
    // Clearing first leaves no earlier item for Add to copy from, so whatever the new item holds
    // can only have come from the grid.
    g->Columns()->Clear();
    TDBGridColumnItem* inside = g->Columns()->Add();
    for (gui::TFont* f : {inside->Font(), inside->HeaderFont(), inside->PrintFont()}) {
        EXPECT_EQ(f->Size(), 10);
        EXPECT_TRUE(f->Style().Contains(gui::TFontStyle::fsBold));
    }
    EXPECT_EQ(inside->Color(), gui::TColor(0x00AABB));
    // A null collection gives an item that no grid touches, so its font and width are the item's
    // own defaults.
    TDBGridColumnItem outside(nullptr);
    EXPECT_FALSE(outside.Font()->Style().Contains(gui::TFontStyle::fsBold));
    EXPECT_EQ(outside.Width(), 50);
    EXPECT_EQ(outside.CheckTrue(), "Y");
    EXPECT_EQ(outside.CheckFalse(), "N");
    EXPECT_EQ(outside.DisplayName(), "Column -1");
}

namespace {

// A component publishing a column collection, as a form stream holds one.
class TColumnsHolder : public rtl::TComponent {
    // Columns is published under that name below, so writing and reading the holder carries the
    // collection as one of its properties.
    RTL_CLASS(TColumnsHolder, rtl::TComponent)
public:
    using rtl::TComponent::TComponent;
    TDBGridColumnCollection* Columns() { return &FColumns; }

private:
    // The collection is held by value, so it lives and dies with the holder.
    TDBGridColumnCollection FColumns;
};

RTL_PUBLISHED(TColumnsHolder)
{
    c.Property("Columns", &TColumnsHolder::Columns);
}

} // namespace

// Alignment, header alignment, sort style, borders, print borders and
// picture stretch travel through a form stream with the other settings.
TEST(DBExGridColumns, EverySettingRoundTripsThroughAFormStream)
{
    // The stream outlives the inner scope, but the written holder does not, so anything read back
    // can only have come from the stream's bytes.
    rtl::TMemoryStream stream;
    {
        TColumnsHolder holder(nullptr);
        holder.SetName("Holder");
        TDBGridColumnItem* item = holder.Columns()->Add();
        item->SetFieldName("Obscuration");
        item->SetAlignment(grid::TAlignment::taRightJustify);
        item->SetHeaderAlignment(grid::TAlignment::taCenter);
        item->SetSortStyle(grid::TSortStyle::ssNumeric);
        item->SetBorders({grid::TCellBorder::cbTop, grid::TCellBorder::cbRight});
        item->SetPrintBorders({grid::TCellBorder::cbBottom});
        item->SetPictureStretch(grid::TStretchMode::Shrink);
        item->HeaderFont()->SetStyle(gui::TFontStyles{gui::TFontStyle::fsItalic});
        rtl::WriteComponentToStream(stream, &holder);
    }
    // The writer leaves the position at the end, so the reader must start again from 0.
    stream.SetPosition(0);
    TColumnsHolder read(nullptr);
    rtl::ReadComponentFromStream(stream, &read);
    ASSERT_EQ(read.Columns()->Count(), 1);
    const TDBGridColumnItem* item = read.Columns()->Items(0);
    EXPECT_EQ(item->FieldName(), "Obscuration");
    EXPECT_EQ(item->Alignment(), grid::TAlignment::taRightJustify);
    EXPECT_EQ(item->HeaderAlignment(), grid::TAlignment::taCenter);
    EXPECT_EQ(item->SortStyle(), grid::TSortStyle::ssNumeric);
    // The braced set is wrapped in parentheses because its comma would otherwise split the macro's
    // arguments; the single-member set below needs none.
    EXPECT_EQ(item->Borders(), (grid::TCellBorders{grid::TCellBorder::cbTop, grid::TCellBorder::cbRight}));
    EXPECT_EQ(item->PrintBorders(), grid::TCellBorders{grid::TCellBorder::cbBottom});
    EXPECT_EQ(item->PictureStretch(), grid::TStretchMode::Shrink);
    EXPECT_TRUE(item->HeaderFont()->Style().Contains(gui::TFontStyle::fsItalic));  // fonts travel too
}

namespace {

// A form whose stream holds the components it owns, as a form file does.
class THostForm : public gui::TForm {
public:
    using gui::TForm::TForm;
    // Each owned component is handed to proc, so the grid created with this form as owner is
    // written into the form's stream. The second argument is not used.
    void GetChildren(const std::function<void(rtl::TComponent*)>& proc, rtl::TComponent*) override
    {
        for (int i = 0; i < ComponentCount(); ++i) proc(Components(i));
    }
};

} // namespace

// A form stream holding the data grid writes it by its class name and reads
// its settings and its column items back.
TEST(DBExGridColumns, AFormStreamHoldingTheGridReadsBack)
{
    rtl::TMemoryStream stream;
    {
        THostForm host(nullptr);
        host.SetName("Host");
        // The grid gets a name so that FindComponent can find it again after reading.
        auto* g = new TDBExGrid(&host);
        g->SetName("Records");
        g->SetParent(&host);
        // These settings are the ones checked after reading, so each must survive the round trip.
        g->SetPageMode(false);
        g->SetShowMemoFields(true);
        g->SetEditPostMode(TEditPostMode::epRow);
        // Three columns give three column items (checked after reading), so items 1 and 2 exist to
        // be set.
        g->SetColCount(3);
        g->Columns()->Items(1)->SetHeader("Name");
        g->Columns()->Items(2)->SetAlignment(grid::TAlignment::taCenter);
        rtl::WriteComponentToStream(stream, &host);
    }
    stream.SetPosition(0);
    THostForm read(nullptr);
    rtl::ReadComponentFromStream(stream, &read);
    // The cast succeeds only if the reader built a data grid again from the class name in the
    // stream, not just some component called Records.
    auto* g = dynamic_cast<TDBExGrid*>(read.FindComponent("Records"));
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->PageMode());
    EXPECT_TRUE(g->ShowMemoFields());
    EXPECT_EQ(g->EditPostMode(), TEditPostMode::epRow);
    ASSERT_EQ(g->Columns()->Count(), 3);
    EXPECT_EQ(g->Columns()->Items(1)->Header(), "Name");
    EXPECT_EQ(g->Columns()->Items(2)->Alignment(), grid::TAlignment::taCenter);
}

// Add copies the last item's check texts, read-only flag and HTML template, but its colour and
// font come from the grid.
TEST(DBExGridColumns, AddCopiesVisualsButGridColourAndFont)
{
    gui::TForm form(nullptr);
    auto* g = new TDBExGrid(&form);
    g->SetParent(&form);
    // Three columns make item 2 the last one, so it is the item the following Add copies from.
    g->SetColCount(3);
    TDBGridColumnItem* second = g->Columns()->Items(2);
    second->SetCheckTrue("Yes");
    second->SetReadOnly(true);
    second->SetColor(0x123456);
    second->Font()->SetSize(20);
    second->SetHTMLTemplate("<#Name>");
    TDBGridColumnItem* third = g->Columns()->Add();
    EXPECT_EQ(third->CheckTrue(), "Yes");
    EXPECT_TRUE(third->ReadOnly());
    EXPECT_EQ(third->HTMLTemplate(), "<#Name>");
    EXPECT_EQ(third->Color(), g->Color());
    EXPECT_EQ(third->Font()->Size(), g->Font()->Size());
    // The count goes from 3 to 4 because the new item brings its grid column with it.
    EXPECT_EQ(g->ColCount(), 4) << "a new item adds its grid column";
}

// Picture, check box and progress are exclusive modes. Setting a second one true raises an
// exception whose text names the other two, and the flag being set stays false.
TEST(DBExGridColumns, ExclusiveModesRaiseTheirTextsAndKeepValues)
{
    TDBGridColumnItem item(nullptr);
    item.SetPictureField(true);
    struct Case {
        void (TDBGridColumnItem::*Set)(bool);
        const char* Text;
    };
    // Each case pairs a setter with the text it must raise while PictureField is true.
    const Case cases[] = {
        {&TDBGridColumnItem::SetCheckBoxField, "Can not assign true when PictureField or ProgressField is also true."},
        {&TDBGridColumnItem::SetProgressField, "Can not assign true when CheckBoxField or PictureField is also true."},
    };
    for (const Case& c : cases) {
        try {
            (item.*c.Set)(true);
            // This is reached only when the setter did not throw.
            ADD_FAILURE() << "no exception for " << c.Text;
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.Text);
        }
    }
    // After both refusals the picture mode is still the only one set.
    EXPECT_TRUE(item.PictureField());
    EXPECT_FALSE(item.CheckBoxField());
    EXPECT_FALSE(item.ProgressField());
    // Picture is cleared first, so that the check box can be set and the rule is tried from the
    // other side.
    item.SetPictureField(false);
    item.SetCheckBoxField(true);
    try {
        item.SetPictureField(true);
        ADD_FAILURE();
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Can not assign true when CheckBoxField or ProgressField is also true.");
    }
    EXPECT_FALSE(item.PictureField());
}

// A field name given while the data set is closed is kept as text, and it binds to a field only
// when the data set opens. The column's width and the grid's column width follow each other both
// ways.
TEST_F(DBExFixture, FieldNameBindsLaterAndWidthFollowsTheGrid)
{
    Data->Close();
    TDBGridColumnItem* item = Grid->Columns()->Items(1);
    item->SetFieldName("Name");
    EXPECT_EQ(item->FieldName(), "Name");
    EXPECT_EQ(item->Field(), nullptr);
    Data->Open();
    ASSERT_NE(item->Field(), nullptr);
    EXPECT_EQ(item->Field()->FieldName(), "Name");
    Grid->SetColWidths(1, 77);
    EXPECT_EQ(item->Width(), 77);
    item->SetWidth(61);
    EXPECT_EQ(Grid->ColWidths(1), 61);
}

// Opening a one-way data set under the grid raises an exception with the text checked below.
TEST(DBExGridColumns, UniDirectionalDataSetIsRefused)
{
    gui::TForm form(nullptr);
    auto* data = new TOneWayData(&form);
    data->AddFieldDef("A", db::TFieldType::ftInteger);
    data->AppendRecord({int64_t(1)});
    auto* src = new db::TDataSource(&form);
    src->SetDataSet(data);
    auto* g = new TDBExGrid(&form);
    g->SetParent(&form);
    g->SetDataSource(src);
    try {
        data->Open();
        ADD_FAILURE() << "opened";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "UniDirectional DataSet");
    }
    // The grid stays at the closed-state size: one fixed row plus one empty data row.
    EXPECT_EQ(g->RowCount(), 2);
}

// The version number holds one part per byte: 2·16777216 + 1·65536 + 10·256 + 3 = 33622531, which
// reads as 2.1.10.3.
TEST(DBExGridVersion, TextDerivedFromTheNumber)
{
    TDBExGrid g(nullptr);
    EXPECT_EQ(g.GetVersionNr(), 33622531u);
    EXPECT_EQ(g.GetVersionString(), "2.1.10.3");
    // Through the string grid it is the data-aware grid's number that counts.
    grid::TExStringGrid& s = g;
    EXPECT_EQ(s.GetVersionString(), "2.1.10.3");
    EXPECT_EQ(s.Version(), "2.1.10.3");
    s.Navigation()->SetAllowFmtClipboard(true);
    EXPECT_FALSE(s.AllowFormattedClipboard()) << "the grid's own cell format is not read";
    // The design helper's title ends with the same version text in brackets.
    EXPECT_EQ(g.DesignHelperTitle(), "Quick config[2.1.10.3]");
}

// ------------------------------------------------------------- display

TEST_F(DBExFixture, RowCountFollowsTheRecords)
{
    EXPECT_EQ(Grid->RowCount(), 6) << "5 records and one fixed row";
    // A closed data set leaves the fixed row and one empty data row.
    Data->Close();
    EXPECT_EQ(Grid->RowCount(), 2);
    // An opened data set with no records also shows two rows, and the data cell is empty.
    Data->ClearRecords();
    Data->Open();
    EXPECT_EQ(Grid->RowCount(), 2);
    EXPECT_EQ(Grid->GetCellText(1, 1), "");
}

// With the indicator in column 0, the fields Id, Name, the boolean field and Flag take columns 1
// to 4, giving 5 columns in all.
TEST_F(DBExFixture, IndicatorShiftsFieldsAndHeadersShowLabels)
{
    // Indicator column 0, fields from column 1.
    EXPECT_EQ(Grid->ColCount(), 5);
    EXPECT_EQ(Grid->GetCellText(1, 0), "Id");
    EXPECT_EQ(Grid->GetCellText(1, 1), "1");
    EXPECT_EQ(Grid->GetCellText(2, 1), "Alpha");
    EXPECT_EQ(Grid->GetCellText(2, 5), "Echo");
    // A field's display label replaces its name in the header row.
    Data->FieldByName("Name")->SetDisplayLabel("Label");
    EXPECT_EQ(Grid->GetCellText(2, 0), "Label");
    // When both are set, the column's own header is shown rather than the field's label.
    Grid->Columns()->Items(2)->SetHeader("Header");
    EXPECT_EQ(Grid->GetCellText(2, 0), "Header") << "Header before display label";
}

// The data set is closed before the grid is reshaped, so the new layout is used at the next
// opening.
TEST_F(DBExFixture, NoIndicatorPutsFirstFieldInColumnZero)
{
    Data->Close();
    Grid->SetShowDBIndicator(false);
    Grid->SetColCount(2);
    // With every name cleared, the fields land in order from column 0, as the checks after Open
    // show.
    for (int i = 0; i < Grid->Columns()->Count(); ++i) Grid->Columns()->Items(i)->SetFieldName("");
    Grid->SetFixedCols(0);
    Data->Open();
    EXPECT_EQ(Grid->GetCellText(0, 1), "1");
    EXPECT_EQ(Grid->GetCellText(1, 1), "Alpha");
}

// At activation, a column naming a field the data set lacks is removed. Here the layout goes from
// 4 columns to 3, and the Id column moves from position 3 to 2.
TEST_F(DBExFixture, ColumnsNamingMissingFieldsAreRemovedAtActivation)
{
    Data->Close();
    Grid->SetColCount(4);
    Grid->Columns()->Items(1)->SetFieldName("Name");
    Grid->Columns()->Items(2)->SetFieldName("Missing");
    Grid->Columns()->Items(3)->SetFieldName("Id");
    Data->Open();
    EXPECT_EQ(Grid->ColCount(), 3);
    EXPECT_EQ(Grid->Columns()->Items(1)->FieldName(), "Name");
    EXPECT_EQ(Grid->Columns()->Items(2)->FieldName(), "Id");
    EXPECT_EQ(Grid->RowCount(), 6);
    EXPECT_EQ(Grid->Row(), 1);
    // Row 2 shows the second record, Bravo.
    EXPECT_EQ(Grid->GetCellText(1, 2), "Bravo");
    EXPECT_EQ(Grid->GetCellText(2, 2), "2");
}

// Each <#field> tag in a template is replaced by that field's text, so row 3 shows Charlie with Id
// 3.
TEST_F(DBExFixture, HtmlTemplateFillsFieldsAndEvent)
{
    Grid->Columns()->Items(2)->SetHTMLTemplate("<b><#Name></b> #<#Id>");
    EXPECT_EQ(Grid->GetCellText(2, 3), "<b>Charlie</b> #3");
    // The event sees each tag's field name and may rewrite its data. Here only Id is wrapped in
    // brackets.
    Grid->OnGetHTMLTemplateData = [](rtl::TObject*, int, int, const std::string& name, std::string& data) {
        if (name == "Id") data = "[" + data + "]";
    };
    EXPECT_EQ(Grid->GetCellText(2, 3), "<b>Charlie</b> #[3]");
    // The data set is closed and reopened with the template and event still set. The test expects
    // no exception from this.
    Data->Close();
    Data->Open();
}

// In page mode, cell graphics are built from the current record. A boolean field shows as a check
// box when ShowBooleanFields is on, checked for record 1 and unchecked for record 2.
TEST_F(DBExFixture, BooleanCheckProgressAndImageColumnsInPageMode)
{
    Grid->SetShowBooleanFields(true);
    TDBGridColumnItem* done = Grid->Columns()->Items(3);
    grid::TCellGraphic* g = Grid->CellGraphicAt(3, 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->CellType(), grid::TCellType::ctCheckBox);
    EXPECT_TRUE(g->CellBoolean());
    g = Grid->CellGraphicAt(3, 2);
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->CellBoolean());
    (void)done;

    // A check box column over the Flag text is checked where the text equals CheckTrue, whose
    // default is Y.
    TDBGridColumnItem* flag = Grid->Columns()->Items(4);
    flag->SetCheckBoxField(true);
    g = Grid->CellGraphicAt(4, 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->CellType(), grid::TCellType::ctCheckBox);
    EXPECT_TRUE(g->CellBoolean()) << "Flag of record 1 is Y";
    EXPECT_FALSE(Grid->CellGraphicAt(4, 2)->CellBoolean());

    // A progress column gets a progress graphic whose colour, 0x0000FF, matches the 255 stored as
    // the ProgressColor default. The cell text stays the number.
    TDBGridColumnItem* id = Grid->Columns()->Items(1);
    id->SetProgressField(true);
    g = Grid->CellGraphicAt(1, 3);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->CellType(), grid::TCellType::ctProgress);
    EXPECT_EQ(g->CellBitmapColor(), gui::TColor(0x0000FF));
    EXPECT_EQ(Grid->GetCellText(1, 3), "3");
    // Progress is turned off before the data image mode is switched on.
    id->SetProgressField(false);
    id->SetDataImageField(true);
    EXPECT_EQ(Grid->CellGraphicAt(1, 3)->CellType(), grid::TCellType::ctDataImage);
    // Header cells get no graphic, whatever the column's mode.
    EXPECT_EQ(Grid->CellGraphicAt(1, 0), nullptr) << "header cells keep no graphic";
}

// A full load (page mode off) copies every record's texts and graphics into the grid's cells, so
// Cells and GetCheckBoxState read the copies.
TEST_F(DBExFixture, FullLoadCopiesRecordsAndGraphics)
{
    Grid->Columns()->Items(4)->SetCheckBoxField(true);
    Grid->Columns()->Items(1)->SetProgressField(true);
    Grid->SetShowBooleanFields(true);
    Grid->SetPageMode(false);
    EXPECT_EQ(Grid->Cells(2, 4), "Delta");
    EXPECT_EQ(Grid->Cells(4, 1), "Y");
    bool state = false;
    ASSERT_TRUE(Grid->GetCheckBoxState(4, 2, state));
    EXPECT_FALSE(state);
    ASSERT_TRUE(Grid->GetCheckBoxState(3, 1, state));
    EXPECT_TRUE(state);
    EXPECT_EQ(Grid->CellGraphicAt(1, 2)->CellType(), grid::TCellType::ctProgress);
    // Changing the data shows after Reload.
    Data->First();
    Data->Edit();
    Data->FieldByName("Name")->SetAsString("Changed");
    Data->Post();
    EXPECT_EQ(Grid->Cells(2, 1), "Alpha");
    Grid->Reload();
    EXPECT_EQ(Grid->Cells(2, 1), "Changed");
    // Boolean check boxes back to texts.
    Grid->SetShowBooleanFields(false);
    EXPECT_EQ(Grid->Cells(3, 1), "True");
    // Back in page mode, the cells hold nothing and GetCellText reads the record itself.
    Grid->SetPageMode(true);
    EXPECT_EQ(Grid->Cells(2, 1), "");
    EXPECT_EQ(Grid->GetCellText(2, 1), "Changed");
}

// A graphic field added as a fifth field takes column 5, giving 6 columns. It shows as (GRAPHIC)
// text until ShowPictureFields is on.
TEST_F(DBExFixture, PictureColumnsInBothModes)
{
    Data->Close();
    Grid->RemoveAllFields();
    Data->AddFieldDef("Pic", db::TFieldType::ftGraphic);
    Data->ClearRecords();
    // The valid bitmap is 6 pixels wide, and the grid's picture takes that width at 566.
    const std::string bmp = SmallBitmapBytes(6, 4, gui::clRed);
    Data->AppendRecord({int64_t(1), std::string("A"), int64_t(1), std::string("Y"), bmp});
    // Record 2 stores bytes that are not a picture, which is what makes OnInvalidPicture fire at
    // 569.
    Data->AppendRecord({int64_t(2), std::string("B"), int64_t(0), std::string("N"), std::string("junk data")});
    Data->Open();
    EXPECT_EQ(Grid->ColCount(), 6);
    EXPECT_EQ(Grid->GetCellText(5, 1), "(GRAPHIC)");
    Grid->SetShowPictureFields(true);
    grid::TCellGraphic* g = Grid->CellGraphicAt(5, 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->CellType(), grid::TCellType::ctPicture);
    EXPECT_EQ(Grid->GridPicture()->Width(), 6);
    int invalid = 0;
    Grid->OnInvalidPicture = [&](rtl::TObject*, int, int) { ++invalid; };
    // The result is not needed. The call is made for its event and for the grid picture it leaves
    // behind.
    Grid->CellGraphicAt(5, 2);
    EXPECT_EQ(invalid, 1);
    // After an invalid picture, the grid picture takes the size of the grid's invalid-picture
    // image.
    EXPECT_EQ(Grid->GridPicture()->Width(), Grid->InvalidPicture()->Width());
    Grid->SetPageMode(false);
    g = Grid->CellGraphicAt(5, 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->CellType(), grid::TCellType::ctPicture);
}

// In page mode the boolean graphic appears and goes away with the switch; no stale graphic is left
// in the cell.
TEST_F(DBExFixture, ShowBooleanFieldsSwitchInPageMode)
{
    EXPECT_EQ(Grid->GetCellText(3, 1), "True");
    EXPECT_EQ(Grid->CellGraphicAt(3, 1), nullptr);
    Grid->SetShowBooleanFields(true);
    EXPECT_NE(Grid->CellGraphicAt(3, 1), nullptr);
    Grid->SetShowBooleanFields(false);
    EXPECT_EQ(Grid->CellGraphicAt(3, 1), nullptr);
}

// The column's settings reach the grid's per-cell hooks. The Id column's float format "%.2f" turns
// 2 into 2.00, while Name has no format and keeps its text.
TEST_F(DBExFixture, ColumnSettingsReachTheCellHooks)
{
    TDBGridColumnItem* id = Grid->Columns()->Items(1);
    id->SetFloatFormat("%.2f");
    std::string text;
    Grid->FormattedText(1, 2, text);
    EXPECT_EQ(text, "2.00");
    Grid->FormattedText(2, 2, text);
    EXPECT_EQ(text, "Bravo") << "no format on the column";
    // A combo editor is reported only for cells of the column that has it.
    id->SetEditor(grid::TEditorType::edComboList);
    EXPECT_TRUE(Grid->ComboAt(1, 2));
    EXPECT_FALSE(Grid->ComboAt(2, 2));
    id->SetEditMask("!999;1;_");
    EXPECT_EQ(Grid->MaskAt(1, 2), "!999;1;_");
    // Header strings are matched to columns by position, so the third string, Called, becomes item
    // 2's header.
    Grid->ColumnHeaders()->Add("");
    Grid->ColumnHeaders()->Add("Number");
    Grid->ColumnHeaders()->Add("Called");
    EXPECT_EQ(Grid->Columns()->Items(2)->Header(), "Called");
    EXPECT_EQ(Grid->GetCellText(2, 0), "Called");
    // The column's borders and border pen are what the border hook reports, with 0xC0C0C0 as the
    // pen colour the test expects.
    id->SetBorders(grid::TCellBorders{grid::TCellBorder::cbBottom});
    gui::TPen pen;
    grid::TCellBorders b;
    Grid->BorderAt(1, 2, &pen, b);
    EXPECT_TRUE(b.Contains(grid::TCellBorder::cbBottom));
    EXPECT_EQ(pen.Color(), gui::TColor(0xC0C0C0));
}

// Both column classes are registered by name, and the item class publishes its settings for form
// streams.
TEST(DBExGridColumns, ClassesAreRegisteredWithPublishedSettings)
{
    const rtl::TClassInfo* item = rtl::GetClass("TDBGridColumnItem");
    ASSERT_NE(item, nullptr);
    EXPECT_NE(rtl::GetClass("TDBGridColumnCollection"), nullptr);
    for (const char* name : {"FieldName", "Header", "Width", "CheckTrue", "PictureField", "HTMLTemplate"})
        EXPECT_NE(rtl::GetPropInfo(*item, name), nullptr) << name;
}

// On paper a column's data cells take its print colour and print font, its
// title the print settings' fixed font; a cell with a look of its own and
// the screen colours are left alone.
TEST_F(DBExFixture, PrintColoursComeFromTheColumn)
{
    // Column 2 gets different screen and print colours, so each call to look can show which of the
    // two it used.
    TDBGridColumnItem* item = Grid->Columns()->Items(2);
    item->SetColor(gui::clAqua);
    item->SetPrintColor(gui::clYellow);
    gui::TFont printFont;
    printFont.SetName("Liberation Serif");
    printFont.SetSize(14);
    item->SetPrintFont(&printFont);
    Grid->PrintSettings()->FixedFont()->SetSize(7);
    // look returns the brush colour, font name and font size that GetVisualProperties chooses for
    // one cell, either for print or for screen.
    auto look = [&](int c, int r, bool print) {
        grid::TGridDrawState state;
        gui::TBrush brush;
        gui::TFont font;
        gui::TColor to = gui::clNone, mirror = gui::clNone, mirrorTo = gui::clNone;
        grid::TAlignment ha{};
        grid::TVAlignment va{};
        bool ww = false;
        grid::TCellGradientDirection gd{};
        Grid->GetVisualProperties(c, r, state, print, false, true, brush, to, mirror, mirrorTo, font, ha, va, ww, gd);
        return std::make_tuple(brush.Color(), font.Name(), font.Size());
    };
    EXPECT_EQ(look(2, 2, true), std::make_tuple(gui::clYellow, std::string("Liberation Serif"), 14));
    EXPECT_EQ(std::get<0>(look(2, 2, false)), gui::clAqua);
    // On paper, the header row takes the print settings' fixed font size, 7.
    EXPECT_EQ(std::get<2>(look(2, 0, true)), 7);
    // A cell colour of its own outranks the column's print colour.
    Grid->SetCellColor(2, 3, gui::clLime);
    EXPECT_NE(std::get<0>(look(2, 3, true)), gui::clYellow);
}

// ------------------------------------------------ column item settings

TEST_F(DBExFixture, ColumnPensListsAndEditLinkAreTheItemsOwn)
{
    // Pens and string lists given to a column are copied into the item. Changing or clearing the
    // caller's object afterwards leaves the item unchanged.
    TDBGridColumnItem* item = Grid->Columns()->Items(2);
    gui::TPen pen;
    pen.SetColor(gui::clRed);
    pen.SetWidth(3);
    item->SetBorderPen(&pen);
    item->SetPrintBorderPen(&pen);
    pen.SetColor(gui::clBlue);
    EXPECT_EQ(item->BorderPen()->Color(), gui::clRed) << "a copy, not the caller's pen";
    EXPECT_EQ(item->PrintBorderPen()->Width(), 3);
    item->SetBorders(grid::TCellBorders{grid::TCellBorder::cbLeft});
    gui::TPen drawn;
    grid::TCellBorders b;
    Grid->BorderAt(2, 1, &drawn, b);
    EXPECT_EQ(drawn.Color(), gui::clRed);

    rtl::TStringList list;
    list.Add("Alpha");
    list.Add("Bravo");
    item->SetComboItems(&list);
    item->SetFilter(&list);
    list.Clear();
    EXPECT_EQ(item->ComboItems()->Count(), 2);
    EXPECT_EQ(item->Filter()->Count(), 2);

    // An edit link that goes is cleared from every column that had it.
    auto* link = new grid::TEditLink(Form.get());
    item->SetEditLink(link);
    // Add copies from the last item (column 4), which has no edit link.
    TDBGridColumnItem* added = Grid->Columns()->Add();
    EXPECT_EQ(added->EditLink(), nullptr) << "the last item's visuals are copied, not column 2's";
    // AssignVisuals copies the edit link along with the look, so two columns now share it.
    added->AssignVisuals(item);
    EXPECT_EQ(added->EditLink(), link);
    // Deleting the link clears it from both columns, so neither keeps a dangling pointer.
    delete link;
    EXPECT_EQ(item->EditLink(), nullptr);
    EXPECT_EQ(added->EditLink(), nullptr);
}

// The data set makes its fields anew at each opening: a column's field is
// always one of the open data set's.
TEST_F(DBExFixture, ColumnFieldIsBoundAnewAtEachOpening)
{
    // Closing the data set unbinds the column's field, and reopening binds it to the newly made
    // field of the same name.
    TDBGridColumnItem* item = Grid->Columns()->Items(2);
    ASSERT_EQ(item->Field(), Data->FieldByName("Name"));
    Data->Close();
    EXPECT_EQ(item->Field(), nullptr);
    Data->Open();
    EXPECT_EQ(item->Field(), Data->FieldByName("Name"));
}

// A value that cannot be read as its field's type shows as stored; it
// neither raises out of the cell reads nor gets a check box.
TEST_F(DBExFixture, DamagedValuesShowAsStored)
{
    // Record 1 stores the text maybe in the boolean field. It shows as stored, with no check box.
    // Record 2 stores 1, which reads as true.
    Data->Close();
    Data->ClearRecords();
    Data->AppendRecord({int64_t(1), std::string("A"), std::string("maybe"), std::string("Y")});
    Data->AppendRecord({int64_t(2), std::string("B"), int64_t(1), std::string("N")});
    Data->Open();
    EXPECT_EQ(Grid->GetCellText(3, 1), "maybe");
    // An OnGetText handler that throws does not stop the cell read; the stored A is shown instead.
    Data->FieldByName("Name")->OnGetText = [](db::TField*, std::string&, bool) {
        throw rtl::Exception("no text");
    };
    EXPECT_EQ(Grid->GetCellText(2, 1), "A");
    Grid->SetShowBooleanFields(true);
    EXPECT_EQ(Grid->CellGraphicAt(3, 1), nullptr);
    ASSERT_NE(Grid->CellGraphicAt(3, 2), nullptr);
    EXPECT_TRUE(Grid->CellGraphicAt(3, 2)->CellBoolean());
    // In a full load the same values are copied without raising, and record 2's box is checked.
    Grid->SetPageMode(false);
    EXPECT_EQ(Grid->Cells(2, 2), "B");
    bool state = false;
    EXPECT_TRUE(Grid->GetCheckBoxState(3, 2, state) && state);
}

// A column edited as a data check box shows boxes in page mode, checked
// where the record's text is the column's CheckTrue.
TEST_F(DBExFixture, DataCheckBoxColumnShowsBoxesInPageMode)
{
    // A data check box editor gives a check box that reads its state from the cell text, with no
    // need for CheckBoxField.
    TDBGridColumnItem* flag = Grid->Columns()->Items(4);
    EXPECT_EQ(Grid->CellGraphicAt(4, 1), nullptr);
    flag->SetEditor(grid::TEditorType::edDataCheckBox);
    // A check box that reads its state from the cell's text.
    const grid::TCellType t = static_cast<grid::TExStringGrid*>(Grid)->GetCellType(4, 1);
    EXPECT_TRUE(t == grid::TCellType::ctDataCheckBox || t == grid::TCellType::ctVirtCheckBox);
    grid::TCellGraphic* g = Grid->CellGraphicAt(4, 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->CellType(), grid::TCellType::ctVirtCheckBox);
    EXPECT_EQ(static_cast<grid::TExStringGrid*>(Grid)->GetCellType(4, 0), grid::TCellType::ctEmpty) << "not in the header";
    // Rows 1 (Y) and 2 (N) draw differently.
    Form->Show();
    const gui::TRect r1 = Grid->CellRect(4, 1), r2 = Grid->CellRect(4, 2);
    // boxes counts the pixels that differ between row 1's and row 2's cells, over row 1's cell
    // size. A count above 4 means the Y and N boxes are drawn differently.
    auto boxes = [&] {
        const std::unique_ptr<gui::TBitmap> shot = Grid->GetImage();
        int differ = 0;
        for (int y = 0; y < r1.Height(); ++y)
            for (int x = 0; x < r1.Width(); ++x)
                if (shot->Canvas()->Pixels(r1.Left + x, r1.Top + y) != shot->Canvas()->Pixels(r2.Left + x, r2.Top + y))
                    ++differ;
        return differ;
    };
    EXPECT_GT(boxes(), 4);
    bool state = false;
    EXPECT_TRUE(Grid->GetCheckBoxState(4, 1, state) && state);
    // With CheckTrue set to N, the N record is checked and the Y record is not.
    flag->SetCheckTrue("N");
    EXPECT_TRUE(Grid->GetCheckBoxState(4, 2, state) && state) << "the column's CheckTrue decides";
    EXPECT_TRUE(Grid->GetCheckBoxState(4, 1, state) && !state);
    flag->SetEditor(grid::TEditorType::edNormal);
    EXPECT_EQ(Grid->CellGraphicAt(4, 1), nullptr);
}

// Switching modes leaves no graphic of a full load in the cells (the
// pictures are freed with the load); so does turning pictures off.
TEST_F(DBExFixture, ModeSwitchesLeaveNoLoadedGraphicsBehind)
{
    // Full-load graphics belong to the copied cells. Turning pictures off removes them from the
    // cells, and going back to page mode leaves no stored graphics behind.
    Data->Close();
    Grid->RemoveAllFields();
    Data->AddFieldDef("Pic", db::TFieldType::ftGraphic);
    Data->ClearRecords();
    const std::string bmp = SmallBitmapBytes(6, 4, gui::clRed);
    Data->AppendRecord({int64_t(1), std::string("A"), int64_t(1), std::string("Y"), bmp});
    Data->AppendRecord({int64_t(2), std::string("B"), int64_t(0), std::string("N"), bmp});
    Data->Open();
    Grid->SetShowPictureFields(true);
    Grid->SetShowBooleanFields(true);
    Grid->Columns()->Items(1)->SetProgressField(true);
    Grid->SetPageMode(false);
    // Qualified calls to TExStringGrid::GetCellGraphic skip the data grid's own lookup, so they
    // show only what the cells themselves store.
    grid::TExStringGrid* cells = Grid;
    ASSERT_NE(cells->TExStringGrid::GetCellGraphic(5, 1), nullptr);
    EXPECT_EQ(cells->TExStringGrid::GetCellGraphic(5, 1)->CellType(), grid::TCellType::ctPicture);
    Grid->SetShowPictureFields(false);
    EXPECT_EQ(cells->TExStringGrid::GetCellGraphic(5, 1), nullptr);
    EXPECT_EQ(Grid->Cells(5, 1), "(GRAPHIC)");
    Grid->SetShowPictureFields(true);
    Grid->SetPageMode(true);
    for (int c : {1, 3, 5})
        EXPECT_EQ(cells->TExStringGrid::GetCellGraphic(c, 1), nullptr) << "column " << c;
    // In page mode CellGraphicAt still gives graphics, built from the record rather than stored in
    // the cell.
    EXPECT_EQ(Grid->CellGraphicAt(5, 1)->CellType(), grid::TCellType::ctPicture) << "read from the record";
    EXPECT_EQ(Grid->CellGraphicAt(1, 1)->CellType(), grid::TCellType::ctProgress);
}

// Setting CheckBoxField on a fully loaded column converts the copied texts. Y matches CheckTrue y
// with case ignored, and an unchecked cell's text becomes the CheckFalse value n.
TEST_F(DBExFixture, CheckBoxFieldConvertsTheCopiedColumn)
{
    Grid->SetPageMode(false);
    TDBGridColumnItem* flag = Grid->Columns()->Items(4);
    flag->SetCheckTrue("y");
    flag->SetCheckFalse("n");
    flag->SetCheckBoxField(true);
    bool state = false;
    ASSERT_TRUE(Grid->GetCheckBoxState(4, 1, state));
    EXPECT_TRUE(state) << "Y matches CheckTrue y, case ignored";
    ASSERT_TRUE(Grid->GetCheckBoxState(4, 2, state));
    EXPECT_FALSE(state);
    EXPECT_EQ(Grid->Cells(4, 2), "n");
    flag->SetCheckBoxField(false);
    EXPECT_FALSE(Grid->HasCheckBox(4, 1));
}

// A data set without record numbers counts its records while one is being
// appended or inserted, and the new record stays until it is posted.
TEST(DBExGridRecords, UnnumberedDataSetKeepsItsAppendWhileCounted)
{
    // This data set has no record numbers, so the grid treats it as non-sequenced and counts
    // records by walking them.
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 520, 360);
    auto* data = new TUnnumberedData(&form);
    data->AddFieldDef("Id", db::TFieldType::ftInteger);
    for (int i = 0; i < 5; ++i) data->AppendRecord({int64_t(i + 1)});
    auto* src = new db::TDataSource(&form);
    src->SetDataSet(data);
    auto* g = new TTestDBGrid(&form);
    g->SetParent(&form);
    g->SetBounds(0, 0, 500, 340);
    g->SetDataSource(src);
    data->Open();
    EXPECT_EQ(g->DataSetType(), TDataSetType::dtNonSequenced);
    EXPECT_EQ(g->CountRecords(), 5);
    // Counting during an append includes the new record (6) and leaves the data set in insert
    // state, so the unposted record is not lost.
    data->Append();
    EXPECT_EQ(data->State(), db::TDataSetState::dsInsert);
    EXPECT_EQ(g->CountRecords(), 6);
    EXPECT_EQ(data->State(), db::TDataSetState::dsInsert);
    data->FieldByName("Id")->SetAsInteger(6);
    data->Post();
    EXPECT_EQ(g->CountRecords(), 6);
    // After the post, the appended record is the last one, with Id 6.
    data->Last();
    EXPECT_EQ(data->FieldByName("Id")->AsInteger(), 6);
}

// The grid's own hooks: the corner select-all leaves the floating footer's
// row out, AdvanceInsert advances from left to right, a filter picked from
// a column's drop-down takes its case rule.
TEST_F(DBExFixture, SelectAllNavigationAndFilterHooks)
{
    // The rectangle spans columns 1 to 4 and rows 1 to 5. Bottom stays 5 without a footer.
    gui::TGridRect all{1, 1, 4, 5};
    Grid->PrepareCornerSelectAll(all);
    EXPECT_EQ(all.Bottom, 5);
    Grid->FloatingFooter()->SetVisible(true);
    // With the floating footer visible, its row is left out of the selection, so Bottom drops to
    // 4.
    Grid->PrepareCornerSelectAll(all);
    EXPECT_EQ(all.Bottom, 4);
    Grid->FloatingFooter()->SetVisible(false);

    // Switching AdvanceInsert on changes the direction from top-to-bottom to left-to-right.
    Grid->Navigation()->SetAdvanceDirection(grid::TAdvanceDirection::adTopBottom);
    Grid->Navigation()->SetAdvanceInsert(true);
    EXPECT_EQ(Grid->Navigation()->AdvanceDirection(), grid::TAdvanceDirection::adLeftRight);

    Grid->SetPageMode(false);
    Form->Show();
    // Each round starts with an empty filter and picks the first drop-down entry. The single
    // filter item must carry the column's case rule, and the filter is then switched off for the
    // next round.
    for (bool caseSensitive : {true, false}) {
        Grid->Filter()->Clear();
        Grid->Columns()->Items(2)->SetFilterCaseSensitive(caseSensitive);
        ASSERT_TRUE(Grid->ShowFilterDropDown(2));
        Grid->FilterDropListSelect(0);
        ASSERT_EQ(Grid->Filter()->Count(), 1);
        EXPECT_EQ(Grid->Filter()->Items(0)->CaseSensitive(), caseSensitive);
        Grid->SetFilterActive(false);
    }
}

// Page-mode graphics are one shared object, never a cell's own: removing
// a cell's check box or picture there frees nothing the grid still uses.
TEST_F(DBExFixture, RemovingPageModeGraphicsFreesNoSharedObject)
{
    // Check boxes and pictures are removed from rows 1 to 3. The shared graphics still answer
    // afterwards with the records' states, so nothing they use was freed.
    Grid->SetShowBooleanFields(true);
    Grid->Columns()->Items(4)->SetCheckBoxField(true);
    for (int r = 1; r <= 3; ++r) {
        Grid->RemoveCheckBox(3, r);
        Grid->RemoveCellGraphic(4, r);
        Grid->RemovePicture(3, r);
    }
    ASSERT_NE(Grid->CellGraphicAt(3, 1), nullptr);
    EXPECT_TRUE(Grid->CellGraphicAt(3, 1)->CellBoolean());
    EXPECT_FALSE(Grid->CellGraphicAt(4, 2)->CellBoolean());
}

// Copied records sort as string grid cells do, by the column's sort style.
TEST_F(DBExFixture, CopiedRecordsSortByTheColumnsStyle)
{
    // The Ids 10, 2 and 1 are added in that order, so sorted output differs from insertion order.
    Data->Close();
    Data->ClearRecords();
    for (int id : {10, 2, 1})
        Data->AppendRecord({int64_t(id), std::string("N") + std::to_string(id), int64_t(0), std::string("Y")});
    Data->Open();
    Grid->SetPageMode(false);
    auto column = [&](int c) {
        std::string s;
        for (int r = 1; r < Grid->RowCount(); ++r) s += Grid->Cells(c, r) + " ";
        return s;
    };
    // Id is sorted as numbers (1 2 10), and each Name moves with its Id.
    Grid->SortByColumn(1);
    EXPECT_EQ(column(1), "1 2 10 ");
    EXPECT_EQ(column(2), "N1 N2 N10 ") << "whole records move";
    // As alphabetic text the same Ids sort as 1 10 2, because "10" sorts before "2" as a string.
    Grid->Columns()->Items(1)->SetSortStyle(grid::TSortStyle::ssAlphabetic);
    Grid->SortSettings()->SetDirection(grid::TSortDirection::sdAscending);
    Grid->QSort();
    EXPECT_EQ(column(1), "1 10 2 ");
}

// When a data cell's editor is chosen, the grid takes the column's edit
// length and edit link; the grid answers CM_GETDATALINK with its link.
TEST_F(DBExFixture, EditorTakesTheColumnsLengthAndLink)
{
    // The Name column's edit length, 20, was taken from the field's size when the data set opened.
    TDBGridColumnItem* name = Grid->Columns()->Items(2);
    EXPECT_EQ(name->EditLength(), 20) << "the field's size, taken at activation";
    // Resolve chooses the editor for a cell, and the grid takes the column's edit length and edit
    // link at that point.
    Grid->Resolve(2, 1);
    EXPECT_EQ(Grid->MaxEditLength(), 20);
    name->SetEditLength(5);
    auto* link = new grid::TEditLink(Form.get());
    name->SetEditLink(link);
    Grid->Resolve(2, 1);
    EXPECT_EQ(Grid->MaxEditLength(), 5);
    EXPECT_EQ(Grid->EditLink(), link);
    // Resolving a cell in a column with no link leaves the grid with none.
    Grid->Resolve(1, 1);
    EXPECT_EQ(Grid->EditLink(), nullptr) << "column 1 has none";

    // CM_GETDATALINK is answered with the grid's data link pointer in Result.
    gui::TMessage m;
    m.Msg = gui::CM_GETDATALINK;
    Grid->Dispatch(m);
    EXPECT_EQ(m.Result, reinterpret_cast<gui::LRESULT>(Grid->DataLink()));
}

// The column settings a form stream holds, with their stream defaults.
TEST(DBExGridColumns, PublishedSettingsAndDefaults)
{
    // These object-valued and enum settings must be published for a form stream to hold them.
    const rtl::TClassInfo* item = rtl::GetClass("TDBGridColumnItem");
    ASSERT_NE(item, nullptr);
    for (const char* name : {"Font", "HeaderFont", "PrintFont", "BorderPen", "PrintBorderPen", "ComboItems", "Filter",
                             "Editor", "Color", "ColumnPopup", "ColumnPopupType", "EditLink"})
        EXPECT_NE(rtl::GetPropInfo(*item, name), nullptr) << name;
    struct Default {
        const char* Name;
        int64_t Value;
    };
    // A fresh column is as wide as the grid's columns and prints all four borders:
    // these two are always stored, so that any width or border set comes back.
    for (const char* name : {"Width", "PrintBorders"})
        EXPECT_FALSE(rtl::GetPropInfo(*item, name)->HasDefault()) << name;
    // Booleans are given as 1 and 0. A property holding its default is not written, so these
    // values decide what a stream leaves out.
    for (const Default& d : {Default{"SpinStep", 1}, Default{"PrintColor", 16777215},
                             Default{"ProgressColor", 255}, Default{"ProgressTextBKColor", 255},
                             Default{"UseLookupEditor", 1}, Default{"Tag", 0}, Default{"ReadOnly", 0}}) {
        const rtl::TPropInfo* p = rtl::GetPropInfo(*item, d.Name);
        ASSERT_NE(p, nullptr) << d.Name;
        EXPECT_TRUE(p->HasDefault()) << d.Name;
        EXPECT_EQ(p->Default(), d.Value) << d.Name;
    }
}

// A closed data set: one empty data row, the headers from the columns, and
// every cell's text through OnGetDisplText; nothing to load or count.
TEST_F(DBExFixture, ClosedDataSetShowsColumnHeadersOnly)
{
    // With the data set closed, headers come from the columns: the header if one is set, otherwise
    // the field name.
    Grid->Columns()->Items(1)->SetHeader("Number");
    Data->Close();
    EXPECT_EQ(Grid->RowCount(), 2);
    // A closed data set has nothing to count, so CountRecords gives 0.
    EXPECT_EQ(Grid->CountRecords(), 0);
    EXPECT_EQ(Grid->GetCellText(1, 0), "Number");
    EXPECT_EQ(Grid->GetCellText(2, 0), "Name") << "the field name without a header";
    EXPECT_EQ(Grid->GetCellText(0, 0), "") << "the indicator column has none";
    int fired = 0;
    // The event fires for data cells and header cells alike: one read of each makes 2.
    Grid->OnGetDisplText = [&](rtl::TObject*, int, int, std::string&) { ++fired; };
    Grid->GetCellText(2, 1);
    Grid->GetCellText(2, 0);
    EXPECT_EQ(fired, 2);
    // Reloading or switching to full load with nothing open still leaves one empty data row.
    Grid->Reload();
    Grid->SetPageMode(false);
    EXPECT_EQ(Grid->RowCount(), 2);
    EXPECT_EQ(Grid->Cells(2, 1), "");
}

// After a form stream is read the grid synchronises no scrolling and has
// one column item per column.
TEST_F(DBExFixture, LoadedOrganisesTheColumns)
{
    // Two added items also add two grid columns, so the item count matches ColCount before Loaded
    // runs.
    Grid->SetScrollSynch(true);
    Grid->Columns()->Add();
    Grid->Columns()->Add();
    ASSERT_EQ(Grid->Columns()->Count(), Grid->ColCount());
    Grid->Loaded();
    EXPECT_FALSE(Grid->ScrollSynch());
    EXPECT_EQ(Grid->Columns()->Count(), Grid->ColCount());
    // After Loaded, each item's DefIdx equals its position.
    for (int i = 0; i < Grid->Columns()->Count(); ++i) EXPECT_EQ(Grid->Columns()->Items(i)->DefIdx(), i);
}

// A header click sorts the copied records of a full load; in page mode the
// cells hold no records, so the grid's own sort is not run over them.
TEST_F(DBExFixture, HeaderSortRunsOnCopiedRecordsOnly)
{
    // The handler is called directly. In page mode it clears doSort, and in a full load it leaves
    // doSort set.
    bool doSort = true;
    Grid->OnCanSort(Grid, 2, doSort);
    EXPECT_FALSE(doSort);
    Grid->SetPageMode(false);
    doSort = true;
    Grid->OnCanSort(Grid, 2, doSort);
    EXPECT_TRUE(doSort);
}

// Rows equal in the sorted column are ordered by the columns after it, also
// where most values repeat (the next columns are then read once, too).
TEST_F(DBExFixture, CopiedRecordsTiesGoToTheNextColumns)
{
    // Done alternates 0 and 1 over the six records, with flags c a b f e d, and every Name is N.
    Data->Close();
    Data->ClearRecords();
    const char* flags[] = {"c", "a", "b", "f", "e", "d"};
    for (int i = 0; i < 6; ++i)
        Data->AppendRecord({int64_t(i + 1), std::string("N"), int64_t(i % 2), std::string(flags[i])});
    Data->Open();
    Grid->SetPageMode(false);
    auto column = [&](int c) {
        std::string s;
        for (int r = 1; r < Grid->RowCount(); ++r) s += Grid->Cells(c, r);
        return s;
    };
    Grid->SortSettings()->SetDirection(grid::TSortDirection::sdAscending);
    Grid->SortSettings()->SetColumn(3);
    // Sorting by Done puts the false rows first (flags c, b, e), and ties are broken by Name (all
    // equal) and then by Flag, giving b c e. The true rows (a, f, d) give a d f.
    Grid->QSort();
    EXPECT_EQ(column(3), "FalseFalseFalseTrueTrueTrue");
    EXPECT_EQ(column(4), "bceadf");
    // Sorting by Name finds every row equal, so the columns after it (Done, then Flag) decide,
    // giving the same order. Id, which comes before Name, is not consulted.
    Grid->SortSettings()->SetColumn(2);
    Grid->QSort();
    EXPECT_EQ(column(4), "bceadf") << "all Names equal: Done, then Flag decide";
}

// Page mode and a full load show the same texts for memo, wide-string and
// picture fields.
TEST_F(DBExFixture, BothModesShowTheSameFieldTexts)
{
    // Memo, wide-string and graphic fields follow the 4 base fields, so with the indicator there
    // are 8 columns, and the new fields are in columns 5 to 7.
    Data->Close();
    Grid->RemoveAllFields();
    Data->AddFieldDef("Memo", db::TFieldType::ftMemo);
    Data->AddFieldDef("Wide", db::TFieldType::ftWideString, 10);
    Data->AddFieldDef("Pic", db::TFieldType::ftGraphic);
    Data->ClearRecords();
    Data->AppendRecord({int64_t(1), std::string("A"), int64_t(1), std::string("Y"), std::string("long text"),
                        std::string("\xCE\xB1"), std::string("BM")});
    Data->Open();
    ASSERT_EQ(Grid->ColCount(), 8);
    // With ShowUnicode on, the wide column's text is the value encoded by EncodePrefixedWideText,
    // in both modes.
    Grid->Columns()->Items(6)->SetShowUnicode(true);
    struct Case {
        bool ShowMemo;
        std::string Memo, Wide, Pic;
    };
    const std::string alpha = gridbase::EncodePrefixedWideText("\xCE\xB1");
    // A memo field shows (MEMO) until ShowMemoFields is on. The graphic field shows (GRAPHIC)
    // either way.
    for (const Case& c : {Case{false, "(MEMO)", alpha, "(GRAPHIC)"}, Case{true, "long text", alpha, "(GRAPHIC)"}}) {
        Grid->SetShowMemoFields(c.ShowMemo);
        for (bool pageMode : {true, false}) {
            Grid->SetPageMode(pageMode);
            SCOPED_TRACE(pageMode ? "page mode" : "full load");
            EXPECT_EQ(Grid->GetCellText(5, 1), c.Memo);
            EXPECT_EQ(Grid->GetCellText(6, 1), c.Wide);
            EXPECT_EQ(Grid->GetCellText(7, 1), c.Pic);
        }
    }
}

// The column's editor and edit link are taken only for a record the link
// can put into edit state; otherwise the editor passed in stays.
TEST_F(DBExFixture, ColumnEditLinkOnlyForAnEditableRecord)
{
    // While the data link is read-only, Resolve keeps edNormal, takes no link and leaves the data
    // set browsing.
    auto* link = new grid::TEditLink(Form.get());
    Grid->Columns()->Items(1)->SetEditLink(link);
    Grid->DataLink()->SetReadOnly(true);
    EXPECT_EQ(Grid->Resolve(1, 1), grid::TEditorType::edNormal);
    EXPECT_EQ(Grid->EditLink(), nullptr);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    // Once the link is writable, the integer Id column resolves to a numeric editor and takes the
    // column's edit link.
    Grid->DataLink()->SetReadOnly(false);
    EXPECT_EQ(Grid->Resolve(1, 1), grid::TEditorType::edNumeric);
    EXPECT_EQ(Grid->EditLink(), link);
}

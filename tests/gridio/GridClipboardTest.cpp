// Clipboard exchange of the string grid: the copied text, the private cell
// format between grids, paste with growth, the clipboard
// keys and the selection-resize drag, a clipboard held by another program.
// The smart fill is in GridFillTest.cpp, the cuts in GridCutTest.cpp.
#include <stdexcept>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <algorithm>
#include <climits>

#include "ClipFixture.h"
#include "GridCellText.h"
#include "HangWatch.h"

#include "gridbase/BaseGrid.h"
#include "gridbase/ExObj.h"
#include "gridbase/grddd.h"
#include "grid/ExGridFilter.h"
#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/DateTime.h"

namespace grid_clipboard_test {

using namespace grid;
using gui::TShiftStateItem;

// A cell's stored text comes back from a copy and a paste as it was, or
// the copy is refused before the clipboard changes: a text that only
// opens with the wide-text mark (nothing after it, or an odd character the
// decoding would drop) goes as stored; character 11 in a quoted field, the
// paste's line break there, has no escape.
TEST_F(ClipFixture, CopiedCellsPasteBackAsStoredOrTheCopyIsRefused)
{
    const struct {
        const char* Name;
        std::string Text;
        bool Refused;
    } cases[] = {
        {"the wide-text mark alone", "|\\", false},
        {"the mark and an odd character", "|\\abc", false},
        {"character 11 in a plain field", "a\vb", false},
        {"character 11 with a line break", "a\vb\r\nc", true},
        {"character 11 with a tab", "a\vb\tc", true},
        {"character 11 after a leading quote", "\"a\vb", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        G->SetCells(1, 1, c.Text);
        G->SetCells(2, 1, "c");
        gui::Clipboard()->SetAsText("OLD");
        G->SetSelection({1, 1, 2, 1});
        if (c.Refused) {
            EXPECT_THROW(Clip().CopySelectionToClipboard(), grid::ZEziDoroZezuz);
            EXPECT_EQ(gui::Clipboard()->AsText(), "OLD");
            continue;
        }
        Clip().CopySelectionToClipboard();
        G->SetSelection({1, 5, 1, 5});
        Clip().PasteSelectionFromClipboard();
        EXPECT_EQ(G->Cells(1, 5), c.Text);
        EXPECT_EQ(G->Cells(2, 5), "c");
    }
}

TEST_F(ClipFixture, CopiedText)
{
    G->SetCells(1, 1, "a");
    G->SetCells(2, 1, "b");
    G->SetCells(3, 1, "c");
    G->SetCells(1, 2, "line1\r\nline2");
    G->SetCells(2, 2, "<b>bold</b>");
    G->SetCells(3, 2, "<b>open");
    G->SetCells(1, 3, gridbase::EncodePrefixedWideText("\xce\x94x"));

    G->SetSelection({1, 1, 3, 1});
    Clip().CopySelectionToClipboard();
    EXPECT_EQ(gui::Clipboard()->AsText(), "a\tb\tc\t");
    EXPECT_EQ(G->ClipTopLeft(), (gui::TPoint{1, 1}));

    G->SetSelection({1, 1, 3, 3});
    Clip().CopySelectionToClipboard();
    EXPECT_EQ(gui::Clipboard()->AsText(),
              "a\tb\tc\r\n\"line1\nline2\"\t<b>bold</b>\t<b>open\r\n\xce\x94x\t\t\r\n");

    G->Navigation()->SetCopyHTMLTagsToClipboard(false);
    Clip().CopySelectionToClipboard();
    EXPECT_EQ(gui::Clipboard()->AsText(),
              "a\tb\tc\r\n\"line1\nline2\"\tbold\t<b>open\r\n\xce\x94x\t\t\r\n");
}

// A cell holding a TAB or a line break goes quoted, and the paste reads it
// as one field: the cells after it stay in their columns.  The copy writes
// each line break as LF; the paste reads it back as the grid's CR LF.
TEST_F(ClipFixture, CellsHoldingTabsAndBreaksComeBackWhole)
{
    const struct {
        const char* a;
        const char* copied;
        const char* pasted;  // nullptr: a itself
    } cases[] = {
        {"a\tb", "\"a\tb\"\tc\td\t", nullptr},
        {"\t", "\"\t\"\tc\td\t", nullptr},
        {"say \"x\"\t\"y\"", "\"say \"\"x\"\"\t\"\"y\"\"\"\tc\td\t", nullptr},
        {"tab\tand\nbreak", "\"tab\tand\nbreak\"\tc\td\t", "tab\tand\r\nbreak"},
        {"x\r\ny", "\"x\ny\"\tc\td\t", nullptr},
        {"p\rq", "\"p\nq\"\tc\td\t", "p\r\nq"},
        {"line\r\n", "\"line\n\"\tc\td\t", nullptr},
        // U+FEFF opening the block is the cell's, not a byte-order mark.
        {"\xEF\xBB\xBFmark", "\xEF\xBB\xBFmark\tc\td\t", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a);
        G->Clear();
        Fill(1, 1, {c.a});
        G->SetCells(2, 1, "c");
        G->SetCells(3, 1, "d");
        G->SetCells(4, 4, "kept");
        G->SetSelection({1, 1, 3, 1});
        Clip().CopySelectionToClipboard();
        EXPECT_EQ(gui::Clipboard()->AsText(), c.copied);
        G->SetSelection({1, 4, 1, 4});
        Clip().PasteSelectionFromClipboard();
        EXPECT_EQ(Row(4, 1, 4), std::string(c.pasted ? c.pasted : c.a) + "|c|d|kept|");
    }
}

TEST_F(ClipFixture, MergedCornersAndDisjunctRows)
{
    G->MergeCells(1, 1, 2, 2);  // columns 1..2, rows 1..2
    G->MergeCells(3, 3, 2, 1);  // columns 3..4, row 3
    G->SetSelection({2, 2, 3, 3});
    Clip().CopySelectionToClipboard();
    EXPECT_EQ(G->Selection(), (gui::TGridRect{1, 1, 4, 3}));

    // A merge copies its text once, at its base; a covered cell goes empty,
    // a check box it holds too: the block pasted back in place leaves the
    // base's text as it was.
    G->SetCells(1, 1, "base");
    G->AddCheckBox(2, 2, true, false);
    G->SetSelection({1, 1, 2, 2});
    Clip().CopySelectionToClipboard();
    EXPECT_EQ(gui::Clipboard()->AsText(), "base\t\r\n\t\r\n");
    Clip().PasteSelectionFromClipboard();
    EXPECT_EQ(G->Cells(1, 1), "base");
    G->RemoveCheckBox(2, 2);

    for (int r = 1; r < 10; ++r) G->SetCells(1, r, "r" + std::to_string(r));
    G->SplitCells(1, 1);
    G->SplitCells(3, 3);
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->SetRowSelect(2, true);
    G->SetRowSelect(5, true);
    G->SetSelection({1, 5, 1, 5});
    Clip().CopySelectionToClipboard();
    EXPECT_EQ(gui::Clipboard()->AsText(), "\tr2\t\t\t\t\r\n\tr5\t\t\t\t\r\n");
    G->SetCells(3, 2, "x");
    Clip().CutSelectionToClipboard();
    EXPECT_EQ(Column(1, 1, 5), "r1||r3|r4||");
    EXPECT_EQ(G->Cells(3, 2), "");
}

TEST_F(ClipFixture, HtmlDescriptionOffsetsCountBytes)
{
    G->SetColCount(2);
    G->SetRowCount(2);
    G->SetCells(0, 0, "\xc3\xa9t\xc3\xa9");
    G->SetCells(1, 1, "\xe2\x82\xac 5");
    Clip().CopyToClipBoardAsHTML();
    const std::vector<uint8_t> raw = gui::Clipboard()->GetData(gui::RegisterClipboardFormat("HTML Format"));
    const std::string block(raw.begin(), raw.end());
    EXPECT_EQ(gui::Clipboard()->AsText(), block);
    auto number = [&](const std::string& key) { return std::stoi(block.substr(block.find(key) + key.size(), 8)); };
    EXPECT_EQ(number("StartHTML:"), 97);
    EXPECT_EQ(number("StartFragment:"), 269);
    EXPECT_EQ(block.substr(97, 9), "<!DOCTYPE");
    const int start = number("StartFragment:"), end = number("EndFragment:");
    EXPECT_EQ(block.substr(start - 20, 20), "<!--StartFragment-->");
    EXPECT_EQ(block.substr(end, 18), "<!--EndFragment-->");
    EXPECT_EQ(static_cast<size_t>(number("EndHTML:")), block.size());
    const std::string fragment = block.substr(start, end - start);
    EXPECT_NE(fragment.find("\xe2\x82\xac 5"), std::string::npos);
}

// The whole block, byte for byte, for a grid with markup, non-Latin text
// and characters HTML reserves: the text format carries the same bytes.
TEST_F(ClipFixture, HtmlFormatBytes)
{
    G->SetColCount(2);
    G->SetRowCount(3);
    G->SetCells(0, 0, "<b>K\xc3\xb6pfe</b>");
    G->SetCells(1, 0, "\xd0\xa1\xd0\xbe\xd0\xbb\xd0\xbd\xd1\x86\xd0\xb5");
    G->SetCells(0, 1, "a < b & \"c\"");
    G->SetCells(1, 1, "\xe6\x97\xa5\xe9\xa3\x9f \xe2\x82\xac");
    G->SetCells(0, 2, "two\rlines");
    G->SetCells(1, 2, "");
    Clip().CopyToClipBoardAsHTML();
    const std::vector<uint8_t> raw = gui::Clipboard()->GetData(gui::RegisterClipboardFormat("HTML Format"));
    const std::string block(raw.begin(), raw.end());
    const std::string expected =
        "Version:1.0\r\nStartHTML:00000097\r\nEndHTML:00000925\r\nStartFragment:00000269\r\nEndFragment:00000893\r\n"
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"><html><head><META http-equiv=Content-Type "
        "content=\"text/html; charset=utf-8\"></head><body><!--StartFragment--><style>\r\n"
        ".c0 {background-color: #D4D0C8;font-size:8pt;font-weight: bold;font-family: Tahoma;vertical-align: top;}\r\n"
        ".c1 {background-color: #FFFFFF;font-size:8pt;font-weight: bold;font-family: Tahoma;vertical-align: top;}\r\n"
        ".c2 {font-size:8pt;font-family: Tahoma;vertical-align: top;}\r\n"
        "</style>\r\n"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"0\"  width=\"100%\">\r\n"
        "<tr><td class=\"c0\" nowrap><b>K\xc3\xb6pfe</b></td><td class=\"c0\" nowrap>"
        "\xd0\xa1\xd0\xbe\xd0\xbb\xd0\xbd\xd1\x86\xd0\xb5</td></tr>"
        "<tr><td class=\"c1\" nowrap>a < b & \"c\"</td><td class=\"c2\" nowrap>\xe6\x97\xa5\xe9\xa3\x9f \xe2\x82\xac</td></tr>"
        "<tr><td class=\"c1\" nowrap>two<br>lines</td><td class=\"c2\" nowrap>&nbsp;</td></tr>\r\n"
        "</table>\r\n"
        "<!--EndFragment--></body></html>";
    EXPECT_EQ(block, expected);
    EXPECT_EQ(gui::Clipboard()->AsText(), block);
}

TEST_F(ClipFixture, PrivateFormatBetweenGrids)
{
    G->Navigation()->SetAllowFmtClipboard(true);
    G->SetCells(1, 1, "x");
    G->SetCells(2, 1, "y");
    G->SetCells(1, 2, "z");
    G->GetCellProperties(2, 1)->SetBrushColor(0x00112233);
    gui::TBitmap* bmp = G->CreateBitmap(1, 2, false, TCellHAlign::haRight, TCellVAlign::vaBottom);
    bmp->SetSize(5, 3);
    bmp->Canvas()->Brush()->SetColor(0x0000FF);
    bmp->Canvas()->FillRect(gui::TRect{0, 0, 5, 3});
    gui::TBitmap unowned;  // the caller's: not carried
    unowned.SetSize(2, 2);
    G->AddBitmap(2, 2, &unowned, false, TCellHAlign::haLeft, TCellVAlign::vaTop);
    G->SetSelection({1, 1, 2, 2});
    G->CopySelectionToClipboard();
    EXPECT_EQ(gui::Clipboard()->AsText(), "x\ty\r\nz\t\r\n");
    ASSERT_TRUE(gui::Clipboard()->HasFormat(GridCellClipboardFormat()));

    auto* H = new PasteGrid(&Form);
    H->SetParent(&Form);
    H->SetColCount(3);
    H->SetRowCount(3);
    H->SetOptions(H->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    H->Navigation()->SetAllowFmtClipboard(true);
    H->SetSelection({2, 2, 2, 2});
    H->PasteSelectionFromClipboard();
    EXPECT_EQ(H->ColCount(), 4);  // grown to hold the block
    EXPECT_EQ(H->RowCount(), 4);
    EXPECT_EQ(H->Cells(2, 2), "x");
    EXPECT_EQ(H->Cells(3, 2), "y");
    EXPECT_EQ(H->Cells(2, 3), "z");
    ASSERT_NE(H->FindCellProperties(3, 2), nullptr);
    EXPECT_EQ(H->FindCellProperties(3, 2)->BrushColor(), 0x00112233u);
    TCellGraphic* pasted = H->GetCellGraphic(2, 3);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->CellType(), TCellType::ctBitmap);
    EXPECT_EQ(pasted->CellHAlign(), TCellHAlign::haRight);
    EXPECT_TRUE(pasted->CellCreated());  // the pasting grid owns its copy
    auto* copy = dynamic_cast<gui::TBitmap*>(pasted->CellBitmap());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, bmp);
    EXPECT_EQ(copy->Width(), 5);
    EXPECT_EQ(copy->Canvas()->Pixels(2, 1) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(H->GetCellGraphic(3, 3), nullptr);
    ASSERT_FALSE(H->Sources.empty());
    EXPECT_EQ(H->Sources.back(), (gui::TPoint{-1, -1}));

    // Without growth the block is clipped at the grid's edge.
    H->Navigation()->SetAllowClipboardColGrow(false);
    H->Navigation()->SetAllowClipboardRowGrow(false);
    H->SetSelection({3, 3, 3, 3});
    H->PasteSelectionFromClipboard();
    EXPECT_EQ(H->ColCount(), 4);
    EXPECT_EQ(H->Cells(3, 3), "x");

    G->SetSelection({4, 4, 4, 4});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(G->Cells(5, 4), "y");
    EXPECT_EQ(G->Sources.back(), (gui::TPoint{1, 1}));
}

// Far down a large grid, with an undo history, the cell format's copy,
// cut and paste and their Undo and Redo work as near the top: the block
// is kept from its first cell, not at its place.
TEST_F(ClipFixture, CellsFarDownALargeGridAreCopiedCutPastedAndUndoneInTheCellFormat)
{
    G->Navigation()->SetAllowFmtClipboard(true);
    G->SetRowCount(100000);
    auto* undo = new gridbase::ZAdiZaviDuraRavi(&Form);
    G->SetUndoRedo(undo);
    const int far = 70000;
    G->SetCells(1, far, "deep");
    G->SetCells(2, far, "\xce\x94");
    G->SetCellColor(1, far, 0x00123456);
    G->AddCheckBox(2, far + 1, true, false);
    const auto looks = [this](int row) {
        const gridbase::TCellProperties* p = G->FindCellProperties(1, row);
        return G->Cells(1, row) + "|" + G->Cells(2, row) + "|" + (p ? std::to_string(p->BrushColor()) : "-") + "|" +
               std::to_string(G->HasCheckBox(2, row + 1));
    };
    const std::string kept = looks(far);
    G->SetSelection({1, far, 2, far + 1});
    Clip().CopySelectionToClipboard();
    EXPECT_EQ(gui::Clipboard()->AsText(), "deep\t\xce\x94\r\n\tY\r\n");
    EXPECT_TRUE(gui::Clipboard()->HasFormat(GridCellClipboardFormat()));
    Clip().CutSelectionToClipboard();
    EXPECT_EQ(looks(far), "||-|0");
    undo->Undo();
    EXPECT_EQ(looks(far), kept);
    undo->Redo();
    EXPECT_EQ(looks(far), "||-|0");
    undo->Undo();
    G->SetSelection({1, far + 10, 1, far + 10});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(looks(far + 10), kept);
    undo->Undo();
    EXPECT_EQ(looks(far + 10), "||-|0");
    undo->Redo();
    EXPECT_EQ(looks(far + 10), kept);
    G->SetUndoRedo(nullptr);
}

// A cell-format cut, or a paste, whose kept cells are more rows than a
// cell stream holds works as it does without a history: the history keeps
// their texts and merges, the looks of the merges' bases and the cells'
// check boxes, and Undo and Redo give them back.  A small cut across a
// merge one row taller than a stream holds takes the whole merge.
TEST_F(ClipFixture, ACutOrPasteOverMoreRowsThanACellStreamHoldsWorksWithAHistoryAndIsUndone)
{
    const int tall = gridio::kMaxCellStreamCoord + 10;
    // Check boxes of column 1: a plain checked and unchecked one, and a
    // data check box, whose state is its text.
    const int boxRows[] = {2, tall - 1, 4};
    const auto addBoxes = [this, &boxRows] {
        G->AddCheckBox(1, boxRows[0], true, false);
        G->AddCheckBox(1, boxRows[1], false, false);
        G->AddCheckBox(1, boxRows[2], true, true);
    };
    const auto sample = [this, tall, &boxRows] {
        const gridbase::TCellProperties* base = G->FindCellProperties(1, 1);
        std::string boxes;
        for (int r : boxRows) {
            bool checked = false;
            boxes += "|" + std::to_string(static_cast<int>(G->GetCellType(1, r))) + ":" +
                     std::to_string(G->GetCheckBoxState(1, r, checked) && checked);
        }
        return G->Cells(1, 1) + "|" + G->Cells(1, tall / 2) + "|" + G->Cells(1, tall) + "|" + G->Cells(2, 3) + "|" +
               std::to_string(G->IsMergedCell(1, tall)) + "|" + std::to_string(G->IsMergedCell(2, 2)) + "|" +
               (base ? std::to_string(base->BrushColor()) : "-") + boxes;
    };
    const struct {
        const char* Name;
        std::function<void()> Setup, Run;
    } cases[] = {
        {"a cut",
         [&] {
             G->SetCells(1, 1, "top");
             G->SetCells(1, tall / 2, "middle");
             G->SetCells(1, tall, "bottom");
             addBoxes();
         },
         [&] {
             G->SetSelection({1, 1, 1, tall});
             Clip().CutSelectionToClipboard();
         }},
        {"a paste of column 3 onto check boxes, flipping them",
         [&] {
             G->SetCells(3, 1, "top");
             G->SetCells(3, boxRows[0], G->CheckFalse());
             G->SetCells(3, boxRows[1], G->CheckTrue());
             G->SetCells(3, boxRows[2], G->CheckFalse());
             addBoxes();
             G->SetSelection({3, 1, 3, tall});
             Clip().CopySelectionToClipboard();
         },
         [&] {
             int lines = 0, fields = 0;
             Clip().PasteClipboardAtCell(1, 1, lines, fields);
         }},
        {"a one-cell paste onto a merge",
         [&] {
             G->SetCells(2, 3, "P");
             G->SetSelection({2, 3, 2, 3});
             Clip().CopySelectionToClipboard();
             G->SetCells(1, 1, "merged");
             G->MergeCells(1, 1, 1, tall);
         },
         [&] {
             int lines = 0, fields = 0;
             Clip().PasteClipboardAtCell(1, 1, lines, fields);
         }},
        {"a 3 x 3 cut across a coloured merge of 65,537 rows",
         [&] {
             G->SetCells(1, 1, "merged");
             G->MergeCells(1, 1, 2, gridio::kMaxCellStreamCoord + 2);
             G->SetCellColor(1, 1, 0x00010203);
         },
         [&] {
             G->SetSelection({0, 5, 2, 7});
             Clip().CutSelectionToClipboard();
         }},
    };
    for (const auto& k : cases) {
        std::string without;
        for (const bool history : {false, true}) {
            SCOPED_TRACE(std::string(k.Name) + (history ? ", with a history" : ", without"));
            FreshGrid(4, tall + 2);
            G->Navigation()->SetAllowFmtClipboard(true);
            k.Setup();
            const std::string before = sample();
            auto* undo = history ? new gridbase::ZAdiZaviDuraRavi(&Form) : nullptr;
            G->SetUndoRedo(undo);
            ASSERT_NO_THROW(k.Run());
            const std::string after = sample();
            EXPECT_NE(after, before);
            if (!history) without = after;
            if (!history) continue;
            EXPECT_EQ(after, without);
            undo->Undo();
            EXPECT_EQ(sample(), before);
            undo->Redo();
            EXPECT_EQ(sample(), after);
            G->SetUndoRedo(nullptr);
        }
    }
}

// A rectangle reaching outside the grid is refused at once with the cell
// format's message, the clipboard and the grid as they were: a corner at
// 2^31 - 1 froze the copy, one 10^8 rows down ran out of memory, a
// reversed one raised a length error.
TEST_F(ClipFixture, ACopyOfARectangleOutsideTheGridIsRefusedAsTheCellFormatRefusesIt)
{
    Fill(1, 1, {"a", "b"});
    const gui::TRect rects[] = {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {1, 1, 3, 100000000}, {1, 1, -1, -1},
                                {-5, -5, 2, 2}, {1, 1, 6, 2}, {3, 3, 1, 1}, {INT_MIN, 1, 2, 2}};
    for (const gui::TRect& r : rects) {
        SCOPED_TRACE(std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
                     std::to_string(r.Bottom));
        gui::Clipboard()->SetAsText("before");
        std::string cellsSay;
        try {
            Clip().CopyCellsToClipboard(r);
        } catch (const ZEziDoroZezuz& e) {
            cellsSay = e.Message();
        }
        tectest::THangWatch watch("CopyRectToClipboard", 10);
        try {
            Clip().CopyRectToClipboard(r, false);
            ADD_FAILURE() << "copied";
        } catch (const ZEziDoroZezuz& e) {
            EXPECT_EQ(e.Message(), cellsSay);
        }
        EXPECT_EQ(gui::Clipboard()->AsText(), "before");
        EXPECT_TRUE(G->Notices.empty()) << "the copy announced rows";
    }
    // The empty rectangle copies nothing; the grid's own cells go as ever.
    EXPECT_NO_THROW(Clip().CopyRectToClipboard({1, 1, 0, 0}, false));
    Clip().CopyRectToClipboard({1, 1, 1, 2}, false);
    EXPECT_EQ(gui::Clipboard()->AsText(), "a\r\nb\r\n");
}

// A copy of more columns than any paste that grows a grid takes is refused
// first, in the paste's words (it went onto the clipboard, then every
// growing paste refused it); a disjunct copy counts the columns it takes.
TEST_F(ClipFixture, ACopyHoldsNoMoreColumnsThanAGrowingPasteTakes)
{
    G->SetColCount(16386);
    G->SetCells(16385, 1, "far");
    gui::Clipboard()->SetAsText("before");
    std::string copySays, pasteSays;
    try {
        Clip().CopyRectToClipboard({1, 1, 16385, 1}, false);
    } catch (const ZEziDoroZezuz& e) {
        copySays = e.Message();
    }
    EXPECT_TRUE(gui::Clipboard()->AsText() == "before");
    G->Navigation()->SetAllowClipboardColGrow(true);
    int lines = 0, fields = 0;
    G->SetColCount(2);
    try {
        G->PasteTextAtCell(0, 1, lines, fields, "x" + std::string(16384, '\t') + "y");
    } catch (const ZEziDoroZezuz& e) {
        pasteSays = e.Message();
    }
    const std::string limit = "16385 columns, more than 16384";
    EXPECT_NE(copySays.find(limit), std::string::npos) << copySays;
    EXPECT_NE(pasteSays.find(limit), std::string::npos) << pasteSays;

    G->SetColCount(16386);
    G->MouseActions()->SetDisjunctColSelect(true);
    G->SelectCols(16385, 1);
    G->SetCells(16385, 1, "far");
    Clip().CopyRectToClipboard({1, 1, 16385, 1}, true);
    EXPECT_EQ(gui::Clipboard()->AsText(), "far\t");
    Clip().CopyRectToClipboard({2, 1, 16385, 1}, false);  // 16384 columns: a paste at column 0 takes them
    G->SetColCount(2);
    G->PasteTextAtCell(0, 1, lines, fields, gui::Clipboard()->AsText());
    EXPECT_EQ(G->ColCount(), 16384);
    EXPECT_EQ(G->Cells(16383, 1), "far");
}

// An inserting paste puts each line, an empty one too, on a row of its
// own, the old rows below them in order, also where a handler the paste calls inserts
// or removes rows above the next line's row (or in its place): the lines
// keep to their inserted rows and no old row is written over.
TEST_F(ClipFixture, InsertingPasteKeepsEveryLineOnItsOwnRow)
{
    struct Case {
        const char* name;
        std::function<void(PasteGrid&)> reshape;  // as line 2's cell is pasted
        const char* rows;                         // rows 1 .. 10, the pasted column or the old one
    };
    const Case cases[] = {
        {"no handler", nullptr, "o1|a|b||c|d|o2|o3|o4||"},
        {"a row inserted above", [](PasteGrid& g) { g.InsertRows(1, 1); g.SetCells(2, 1, "H"); }, "H|o1|a|b||c|d|o2|o3|o4|"},
        {"a row removed above", [](PasteGrid& g) { g.RemoveRows(1, 1); }, "a|b||c|d|o2|o3|o4|||"},
        {"a row inserted in the next line's place", [](PasteGrid& g) { g.InsertRows(4, 1); g.SetCells(2, 4, "H"); },
         "o1|a|b|H||c|d|o2|o3|o4|"},
        {"a row inserted in a later line's place", [](PasteGrid& g) { g.InsertRows(6, 1); g.SetCells(2, 6, "H"); },
         "o1|a|b||c|H|d|o2|o3|o4|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G->Clear();
        G->SetRowCount(6);
        Fill(2, 1, {"o1", "o2", "o3", "o4"});
        G->Navigation()->SetClipboardPasteAction(TClipboardPasteAction::paInsert);
        G->OnClipboardBeforePasteCell = [&](rtl::TObject*, int, int, std::string& v, bool&) {
            if (v == "b" && c.reshape) c.reshape(*G);
        };
        int lines = 0, fields = 0;
        // The empty line between the two runs of lines gets its row too.
        G->PasteTextAtCell(1, 2, lines, fields, "a\r\nb\r\n\r\nc\r\nd");
        G->OnClipboardBeforePasteCell = nullptr;
        std::string shown;
        for (int r = 1; r <= 10; ++r) shown += (G->Cells(1, r).empty() ? G->Cells(2, r) : G->Cells(1, r)) + "|";
        EXPECT_EQ(shown, c.rows);
    }
}

// Every line's row goes in at once, an empty line's too: the old rows
// stay together below the block (an empty line written over an old row
// emptied its cell).
TEST_F(ClipFixture, InsertingPasteWithEmptyLinesKeepsTheOldRowsBelow)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a\r\nb\r\n\r\nc\r\nd", "o1|a|b||c|d|o2|o3|o4||"},
        {"a\r\n\r\nb\r\n\r\nc", "o1|a||b||c|o2|o3|o4||"},
        {"\r\na\r\n\r\n\r\nb\r\n", "o1||a|||b|o2|o3|o4||"},
    };
    for (const auto& [text, rows] : cases) {
        SCOPED_TRACE(text);
        G->Clear();
        G->SetRowCount(6);
        Fill(2, 1, {"o1", "o2", "o3", "o4"});
        G->Navigation()->SetClipboardPasteAction(TClipboardPasteAction::paInsert);
        int lines = 0, fields = 0;
        G->PasteTextAtCell(1, 2, lines, fields, text);
        std::string shown;
        for (int r = 1; r <= 10; ++r) shown += (G->Cells(1, r).empty() ? G->Cells(2, r) : G->Cells(1, r)) + "|";
        EXPECT_EQ(shown, rows);
    }
}

// A merge takes the first field of a paste that reaches it (its base's,
// when the block covers the base); a later field aimed at one of its cells
// is not written, and no before-paste handler is asked about it.  Its
// covered cells keep their own texts.
TEST_F(ClipFixture, AMergeTakesTheFirstPastedFieldThatReachesIt)
{
    struct Case {
        const char* name;
        int col, row;      // where the block goes
        const char* text;
        const char* merged;  // the merge's text afterwards
        const char* asked;   // the values the before-paste handler saw
    };
    // The merge covers (2..3, 2..3).
    const Case cases[] = {
        {"block over the whole merge", 2, 2, "a\tb\r\nc\td\r\n", "a", "a|"},
        {"block from its covered column", 3, 2, "a\tb\r\nc\td\r\n", "a", "a|b|d|"},
        {"block from its covered row", 2, 3, "a\tb\r\nc\td\r\n", "a", "a|c|d|"},
        {"block from above it", 2, 1, "x\ty\r\na\tb\r\nc\td\r\n", "a", "x|y|a|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G->Clear();
        G->SetColCount(6);
        G->SetRowCount(6);
        for (int r = 1; r < 6; ++r)
            for (int col = 1; col < 6; ++col) G->SetCells(col, r, "o" + std::to_string(col) + std::to_string(r));
        G->MergeCells(2, 2, 2, 2);
        G->SetCells(2, 2, "m");
        std::string asked;
        G->OnClipboardBeforePasteCell = [&](rtl::TObject*, int, int, std::string& v, bool&) { asked += v + "|"; };
        int lines = 0, fields = 0;
        G->PasteTextAtCell(c.col, c.row, lines, fields, c.text);
        G->OnClipboardBeforePasteCell = nullptr;
        EXPECT_EQ(G->Cells(2, 2), c.merged);
        EXPECT_EQ(asked, c.asked);
        G->SplitCells(2, 2);
        EXPECT_EQ(G->Cells(3, 2) + "|" + G->Cells(2, 3) + "|" + G->Cells(3, 3), "o32|o23|o33");
    }
}

TEST_F(ClipFixture, PasteTextAndGrowth)
{
    struct Case {
        const char* name;
        const char* text;
        bool colGrow, insert;
        int result, cols, lastCol;
        const char* row1;  // columns 3 .. lastCol of rows 1 and 2
        const char* row2;
        int inserted = 2;  // rows an inserting paste adds
    };
    const Case cases[] = {
        {"plain", "a\tb\r\nc\td\r\n", true, false, 5, 6, 4, "a|b|", "c|d|"},
        {"no final break", "a\tb\r\nc\td", true, false, 4, 6, 4, "a|b|", "c|d|"},
        {"widens", "1\t2\t3\t4\t5\t6\t7\r\n", true, false, 8, 10, 9, "1|2|3|4|5|6|7|", "o|||||||"},
        {"drops", "1\t2\t3\t4\t5\t6\t7\r\n", false, false, 8, 6, 5, "1|2|3|", "o|||"},
        {"inserts", "p\r\nq\r\n", true, true, 3, 6, 3, "p|", "q|"},
        // An empty line gets its row too: the old row moves below the block.
        {"inserts around an empty line", "p\r\n\r\nq\r\n", true, true, 4, 6, 3, "p|", "|", 3},
        {"quoted break", "\"x\ny\"\tz\r\n", true, false, 3, 6, 4, "x\r\ny|z|", "o||"},
        {"quoted tab", "\"x\ty\"\tz\r\n", true, false, 3, 6, 4, "x\ty|z|", "o||"},
        {"quote then tab", "\"x\"y\tz\r\n", true, false, 3, 6, 4, "\"x\"y|z|", "o||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G->Clear();
        G->SetColCount(6);
        G->SetRowCount(4);
        G->SetCells(3, 2, "o");
        G->Navigation()->SetAllowClipboardColGrow(c.colGrow);
        G->Navigation()->SetClipboardPasteAction(c.insert ? TClipboardPasteAction::paInsert
                                                          : TClipboardPasteAction::paReplace);
        int lines = 0, fields = 0;
        EXPECT_EQ(G->PasteTextAtCell(3, 1, lines, fields, c.text), c.result);
        EXPECT_EQ(G->ColCount(), c.cols);
        EXPECT_EQ(Row(1, 3, c.lastCol), c.row1);
        EXPECT_EQ(Row(2, 3, c.lastCol), c.row2);
        if (c.insert) {
            EXPECT_EQ(G->RowCount(), 4 + c.inserted);
            EXPECT_EQ(G->Cells(3, 2 + c.inserted), "o");  // the old row moved below the block
        }
    }
    // Rows grow one at a time with AllowClipboardRowGrow, and not without.
    G->Clear();
    G->SetRowCount(3);
    G->Navigation()->SetClipboardPasteAction(TClipboardPasteAction::paReplace);
    int lines = 0, fields = 0;
    G->PasteTextAtCell(1, 1, lines, fields, "1\r\n2\r\n3\r\n4");
    EXPECT_EQ(G->RowCount(), 5);
    EXPECT_EQ(Column(1, 1, 4), "1|2|3|4|");
    EXPECT_EQ(lines, 4);
    G->Navigation()->SetAllowClipboardRowGrow(false);
    G->PasteTextAtCell(1, 3, lines, fields, "7\r\n8\r\n9");
    EXPECT_EQ(G->RowCount(), 5);
    EXPECT_EQ(Column(1, 3, 4), "7|8|");

    // A floating footer in the last row is not pasted over.
    G->FloatingFooter()->SetFooterStyle(TFooterStyle::fsFixedLastRow);
    G->FloatingFooter()->SetVisible(true);
    G->SetCells(1, G->RowCount() - 1, "sum");
    G->PasteTextAtCell(1, 2, lines, fields, "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(G->Cells(1, G->RowCount() - 1), "sum");
    EXPECT_EQ(G->Cells(1, 3), "b");
    // Nor are fixed footer rows.
    G->FloatingFooter()->SetVisible(false);
    G->SetFixedFooters(2);
    G->SetCells(1, G->RowCount() - 2, "min");
    G->PasteTextAtCell(1, 1, lines, fields, "p\r\nq\r\nr\r\ns");
    EXPECT_EQ(Column(1, 1, 4), "p|q|min|sum|");
}

// A growing paste that follows its columns (a before-paste handler) grows
// them past the last column it named: a hidden column the handler shows,
// at its first or second call, moves no value onto another, and the grid
// grows by the columns the block needs.
TEST_F(ClipFixture, AGrowingPasteWhoseHandlerShowsAColumnKeepsEachValueInItsOwn)
{
    for (const int at : {1, 2}) {
        SCOPED_TRACE("the hidden column shown at call " + std::to_string(at));
        G->UnHideColumnsAll();
        G->SetColCount(6);
        for (int c = 1; c < 6; ++c)
            for (int r = 1; r <= 2; ++r) G->SetCells(c, r, "k" + std::to_string(c) + std::to_string(r));
        G->HideColumn(4);  // display column 4 is real 5, the last
        int calls = 0;
        G->OnClipboardBeforePasteCell = [&](rtl::TObject*, int, int, std::string&, bool&) {
            if (++calls == at) G->UnHideColumn(4);
        };
        int lines = 0, fields = 0;
        Clip().PasteTextAtCell(4, 1, lines, fields, "P1\tP2\tP3\r\nP4\tP5\tP6");
        G->OnClipboardBeforePasteCell = nullptr;
        G->UnHideColumnsAll();
        EXPECT_EQ(G->ColCount(), 8);
        EXPECT_EQ(Row(1, 4, 7) + Row(2, 4, 7), "k41|P1|P2|P3|k42|P4|P5|P6|");
    }
}

// A text that would grow the grid past what its own stores hold is refused
// with the grid unchanged: a line of 3,000,000 tabs (it grew the grid to
// 3,000,002 columns), and more inserted rows than a grid file holds; a text
// at the limit is pasted.
TEST_F(ClipFixture, APasteGrowsTheGridNoFurtherThanItsLimits)
{
    G->SetCells(1, 1, "kept");
    G->SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&Form));
    int lines = 0, fields = 0;
    const std::string tabs = "x" + std::string(3000000, '\t') + "y";
    try {
        G->PasteTextAtCell(1, 1, lines, fields, tabs);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("3000002 columns, more than 16384"), std::string::npos) << e.what();
    }
    EXPECT_EQ(G->ColCount(), 6);
    EXPECT_EQ(G->RowCount(), 10);
    EXPECT_EQ(G->Cells(1, 1), "kept");
    EXPECT_FALSE(G->UndoRedo()->CanUndo());

    G->Navigation()->SetClipboardPasteAction(TClipboardPasteAction::paInsert);
    std::string many;
    for (int i = 0; i < (1 << 24); ++i) many += "a\r";
    EXPECT_THROW(G->PasteTextAtCell(1, 1, lines, fields, many), std::exception);
    EXPECT_EQ(G->RowCount(), 10);
    EXPECT_EQ(G->Cells(1, 1), "kept");

    G->Navigation()->SetClipboardPasteAction(TClipboardPasteAction::paReplace);
    G->PasteTextAtCell(0, 1, lines, fields, "x" + std::string(16383, '\t') + "y");
    EXPECT_EQ(G->ColCount(), 16384);
    EXPECT_EQ(G->Cells(16383, 1), "y");

    // A whole row copied pastes back into a grid at the limit: the empty
    // field after the copy's last TAB is no column (it was counted as the
    // 16,385th and the paste refused).
    G->SetCells(16383, 1, "far");
    G->SetSelection({0, 1, 16383, 1});
    G->CopySelectionToClipboard();
    G->SetSelection({0, 2, 0, 2});
    EXPECT_NO_THROW(G->PasteSelectionFromClipboard());
    EXPECT_EQ(G->ColCount(), 16384);
    EXPECT_EQ(G->Cells(16383, 2), "far");

    // The same block in the cell format grows the grid by the same limit
    // (it grew the grid to 16,385 columns where its text was refused).
    G->Navigation()->SetAllowFmtClipboard(true);
    G->SetColCount(16385);
    G->SetCells(16384, 1, "far");
    G->SetSelection({1, 1, 16384, 1});
    G->CopySelectionToClipboard();
    G->SetColCount(3);
    G->SetSelection({1, 3, 1, 3});
    try {
        G->PasteSelectionFromClipboard();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("16385 columns, more than 16384"), std::string::npos) << e.what();
    }
    EXPECT_EQ(G->ColCount(), 3);
    EXPECT_EQ(G->Cells(1, 3), "");
    Clip().PasteClipboardAtCell(0, 3, lines, fields);
    EXPECT_EQ(G->ColCount(), 16384);
    EXPECT_EQ(G->Cells(16383, 3), "far");
}

TEST_F(ClipFixture, CheckBoxCellsTakeTheCheckTrueValue)
{
    auto* undo = new gridbase::ZAdiZaviDuraRavi(&Form);
    G->SetUndoRedo(undo);
    G->AddCheckBox(2, 1, false, false);
    G->AddCheckBox(2, 2, true, false);
    Fill(2, 1, {"first", "second"});
    gui::Clipboard()->SetAsText(G->CheckTrue() + "\r\nno\r\n");
    G->SetSelection({2, 1, 2, 2});
    G->PasteSelectionFromClipboard();
    EXPECT_TRUE(G->IsChecked(2, 1));
    EXPECT_FALSE(G->IsChecked(2, 2));
    // Undo and Redo give the boxes their states back, and keep their labels.
    for (const bool redo : {false, true}) {
        if (redo) undo->Redo();
        else undo->Undo();
        EXPECT_EQ(G->IsChecked(2, 1), redo);
        EXPECT_EQ(G->IsChecked(2, 2), !redo);
        EXPECT_EQ(Column(2, 1, 2), "first|second|");
    }
    G->SetUndoRedo(nullptr);
}

// A check box keeps its state through the text clipboard, labelled or not,
// above a hidden row too: the copy writes a box's check text, which the
// paste sets it from (a labelled box went as its label and came back
// unchecked).  The label stays in the cell.  Every writer saves an
// unlabelled box's state the same way (below a hidden row it saved the
// state of another row's box).
TEST_F(ClipFixture, ACheckBoxKeepsItsStateThroughTheTextClipboard)
{
    G->Navigation()->SetAllowFmtClipboard(false);
    for (bool hidden : {false, true})
        for (const char* label : {"", "label"})
            for (bool checked : {true, false}) {
                SCOPED_TRACE(std::string(label) + (checked ? " checked" : " unchecked") + (hidden ? " hidden" : ""));
                G->UnHideRowsAll();
                G->SetCells(2, 3, label);
                G->AddCheckBox(2, 3, checked, false);
                G->AddCheckBox(3, 3, !checked, false);
                if (hidden) G->HideRow(1);
                const int row = hidden ? 2 : 3;  // the boxes' displayed row
                const std::string check = checked ? G->CheckTrue() : G->CheckFalse();
                if (*label == 0) {
                    std::string saved;
                    G->SaveCellText(2, row, saved);
                    EXPECT_EQ(saved, check);
                }
                G->SetSelection({2, row, 2, row});
                Clip().CopySelectionToClipboard();
                EXPECT_EQ(gui::Clipboard()->AsText(), check + "\t");
                G->PasteSelectionFromClipboard();
                G->SetSelection({3, row, 3, row});
                G->PasteSelectionFromClipboard();
                G->UnHideRowsAll();
                EXPECT_EQ(G->IsChecked(2, 3), checked);
                EXPECT_EQ(G->Cells(2, 3), label);
                EXPECT_EQ(G->IsChecked(3, 3), checked);
            }
}

TEST_F(ClipFixture, TextDropMeasuresAndPastes)
{
    struct Case {
        const char* text;
        int x, y;
    };
    const Case cases[] = {{"a\tb\r\nc\td\r\ne\tf\r\n", 2, 2}, {"a\r\n\r\nb\tc\td", 3, 2}, {"", 0, -1}, {"\r\n", 1, 0}};
    for (const Case& c : cases) {
        gui::TPoint size;
        G->MeasurePasteText(c.text, size);
        EXPECT_EQ(size, (gui::TPoint{c.x, c.y})) << c.text;
    }
    int lines = 0, fields = 0;
    G->PasteTextAtCell(2, 3, lines, fields, "a\tb\r\nc\td\r\ne\tf");
    EXPECT_EQ(Row(3, 2, 3) + Row(4, 2, 3) + Row(5, 2, 3), "a|b|c|d|e|f|");
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(fields, 2);

    // A dropped text selects what it filled: two columns, three rows.
    G->DragDropSettings()->SetOleDropTarget(true);
    const gui::TRect cell = G->gui::TCustomGrid::CellRect(1, 5);
    G->GridDropTarget()->DropText({cell.Left + 2, cell.Top + 2}, "p\tq\r\nr\ts\r\nt\tu\r\n");
    EXPECT_EQ(G->Selection(), (gui::TGridRect{1, 5, 2, 7}));
    EXPECT_EQ(Row(7, 1, 2), "t|u|");
}

TEST_F(ClipFixture, KeysAndSelectionDrag)
{
    Form.Show();
    G->SetFocus();
    G->Navigation()->SetAllowClipboardShortCuts(true);
    G->Navigation()->SetAllowSmartClipboard(true);
    Fill(1, 1, {"1", "2"});
    G->SetSelection({1, 1, 1, 2});
    gui::sim::KeyPress('C', {TShiftStateItem::ssCtrl}, G);
    EXPECT_EQ(gui::Clipboard()->AsText(), "1\r\n2\r\n");
    G->SetSelection({2, 1, 2, 4});
    gui::sim::KeyPress('V', {TShiftStateItem::ssCtrl}, G);
    EXPECT_EQ(Column(2, 1, 4), "1|2|3|4|");
    G->SetSelection({2, 4, 2, 4});
    gui::sim::KeyPress('X', {TShiftStateItem::ssCtrl}, G);
    EXPECT_EQ(G->Cells(2, 4), "");
    EXPECT_EQ(gui::Clipboard()->AsText(), "4\t");
}

TEST_F(ClipFixture, AClipboardHeldElsewhereFailsCleanly)
{
    G->SetCells(1, 1, "new");
    gui::Clipboard()->SetAsText("before");
    gui::SetClipboardHeldByOtherProgram(true);
    G->Navigation()->SetAllowFmtClipboard(true);
    G->SetSelection({1, 1, 1, 1});
    EXPECT_THROW(Clip().CopySelectionToClipboard(), gui::EClipboardException);
    EXPECT_THROW(Clip().CutSelectionToClipboard(), gui::EClipboardException);
    EXPECT_EQ(G->Cells(1, 1), "new");  // a failed cut empties nothing
    gui::SetClipboardHeldByOtherProgram(false);
    EXPECT_EQ(gui::Clipboard()->AsText(), "before");
    // The clipboard was closed: the next copy publishes at once.
    Clip().CopySelectionToClipboard();
    EXPECT_EQ(gui::Clipboard()->AsText(), "new\t");
}

TEST_F(ClipFixture, ChangeScaleScalesTheGridFonts)
{
    G->FixedFont()->SetSize(10);
    G->ActiveCellFont()->SetSize(10);
    gridio::ChangeScale(*G, 3, 2);
    EXPECT_EQ(G->FixedFont()->Size(), 15);
    EXPECT_EQ(G->ActiveCellFont()->Size(), 15);
    gridio::ChangeScale(*G, 2, 2);
    EXPECT_EQ(G->FixedFont()->Size(), 15);
}

TEST_F(ClipFixture, RadioGroupsAndImageListsTravelInThePrivateFormat)
{
    G->Navigation()->SetAllowFmtClipboard(true);
    rtl::TStringList* captions = G->CreateRadio(1, 1, 1, 2);
    captions->Add("N");
    captions->Add("S");
    captions->Add("E");
    TCellGraphic* images = G->CreateCellGraphic(2, 1);
    images->SetMultiImage(2, 1, 1, TCellHAlign::haRight, TCellVAlign::vaCenter, {});
    G->GetMultiImageList(2, 1)->Add(4);
    G->GetMultiImageList(2, 1)->Add(7);
    G->SetSelection({1, 1, 2, 1});
    G->CopySelectionToClipboard();

    auto* H = new PasteGrid(&Form);
    H->SetParent(&Form);
    H->SetColCount(5);
    H->SetRowCount(5);
    H->SetOptions(H->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    H->Navigation()->SetAllowFmtClipboard(true);
    H->SetSelection({2, 3, 2, 3});
    H->PasteSelectionFromClipboard();
    ASSERT_TRUE(H->IsRadio(2, 3));
    rtl::TStringList* pasted = H->GetRadioStrings(2, 3);
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(pasted, captions);
    EXPECT_EQ(pasted->Text(), captions->Text());
    EXPECT_EQ(H->GetCellGraphic(2, 3)->CellIndex(), 2);
    gridbase::TIntList* list = H->GetMultiImageList(3, 3);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Items(1), 7);
    EXPECT_EQ(H->GetCellGraphic(3, 3)->CellHAlign(), TCellHAlign::haRight);
    EXPECT_FALSE(H->GetCellGraphic(3, 3)->CellBoolean());  // direction kept
}

TEST_F(ClipFixture, NodesAreRecountedAfterABinaryLoad)
{
    G->AddNode(2, 3);
    G->AddNode(6, 2);
    ASSERT_EQ(G->NumNodes(), 2);
    rtl::TMemoryStream s;
    gridio::SaveToBinStream(*G, s);
    auto* H = new PasteGrid(&Form);
    H->SetParent(&Form);
    s.SetPosition(0);
    gridio::LoadFromBinStream(*H, s);
    EXPECT_EQ(H->GetCellType(0, 2), TCellType::ctNode);
    EXPECT_EQ(H->NumNodes(), 2);
    EXPECT_TRUE(H->IsNode(6));
}

// A copy announces its rows twice (measured, then built): as selected rows
// when the rectangle leaves data rows out, as new rows when it covers them
// all; a copy that fails ends its export run all the same.
TEST_F(ClipFixture, CopyAnnouncesItsRowsAndEndsItsRunOnFailure)
{
    G->SetRowCount(4);
    G->SetSelection({1, 2, 2, 3});
    G->Notices.clear();
    Clip().CopySelectionToClipboard();
    EXPECT_EQ(G->Notices, (std::vector<std::string>{"start", "sel2", "sel3", "new2", "new3", "done"}));
    G->SetSelection({1, 1, 2, 3});
    G->Notices.clear();
    Clip().CopySelectionToClipboard();
    EXPECT_EQ(G->Notices, (std::vector<std::string>{"start", "new1", "new2", "new3", "new1", "new2", "new3", "done"}));
    gui::SetClipboardHeldByOtherProgram(true);
    G->Notices.clear();
    EXPECT_THROW(Clip().CopySelectionToClipboard(), gui::EClipboardException);
    ASSERT_FALSE(G->Notices.empty());
    EXPECT_EQ(G->Notices.back(), "done");
}

// A copy whose export notice (its start, its first, measuring walk's row
// notices, or its second's) or display hook (measuring, or taking the rich text before the cell
// format) reshapes the grid is refused: "The grid changed while it was
// saved", the clipboard as it was.  Never lines of cells no longer there,
// nor columns shifted.
TEST_F(ClipFixture, ACopyWhoseHandlerReshapesTheGridIsRefused)
{
    struct NoticeGrid : PasteGrid {
        using PasteGrid::PasteGrid;
        int Notice = 0, At = 0;  // the notice that reshapes (0: none)
        std::function<void(TExStringGrid&)> Reshape;
        void ExportNotification(TGridExportState s, int aRow) override
        {
            PasteGrid::ExportNotification(s, aRow);
            if (s != TGridExportState::esExportDone && ++Notice == At && Reshape) Reshape(*this);
        }
    };
    const struct {
        const char* Name;
        std::function<void(TExStringGrid&)> Change;
    } reshapes[] = {
        {"cuts to 3 rows", [](TExStringGrid& g) { g.SetRowCount(3); }},
        {"removes rows 1..3", [](TExStringGrid& g) { g.RemoveRows(1, 3); }},
        {"hides rows 1..5", [](TExStringGrid& g) { g.HideRows(1, 5); }},
        {"cuts to 3 columns", [](TExStringGrid& g) { g.SetColCount(3); }},
        {"hides columns 1..5", [](TExStringGrid& g) { g.HideColumns(1, 5); }},
    };
    const auto make = [](gui::TForm& form) {
        auto* g = new NoticeGrid(&form);
        g->SetParent(&form);
        g->SetColCount(10);
        g->SetRowCount(10);
        for (int c = 0; c < 10; ++c)
            for (int r = 0; r < 10; ++r) g->SetCells(c, r, "K" + std::to_string(c) + std::to_string(r));
        g->SetCells(6, 6, "{\\rtf1 K66}");
        g->Navigation()->SetAllowRTFClipboard(true);
        g->Navigation()->SetAllowFmtClipboard(true);
        g->SetSelection({6, 6, 8, 8});
        return g;
    };
    // The calls of each kind a copy makes.
    int notices = 0, texts = 0;
    {
        gui::TForm form(nullptr);
        NoticeGrid* g = make(form);
        g->OnGetDisplText = [&](rtl::TObject*, int, int, std::string&) { ++texts; };
        gridio::TGridClipboard(*g).CopySelectionToClipboard();
        notices = g->Notice;
    }
    ASSERT_EQ(notices, 11);  // the start, three rows measured, three built; the cell format's start and rows
    ASSERT_GT(texts, 9);
    for (const auto& change : reshapes)
        for (int k = 1; k <= notices + texts; ++k) {
            SCOPED_TRACE(std::string(change.Name) + (k <= notices ? " at export notice " : " at display call ") +
                         std::to_string(k <= notices ? k : k - notices));
            gui::TForm form(nullptr);
            NoticeGrid* g = make(form);
            int calls = 0;
            if (k <= notices) {
                g->At = k;
                g->Reshape = change.Change;
            } else {
                g->OnGetDisplText = [&, k](rtl::TObject*, int, int, std::string&) {
                    if (++calls == k - notices) change.Change(*g);
                };
            }
            gui::Clipboard()->SetAsText("OLD");
            try {
                gridio::TGridClipboard(*g).CopySelectionToClipboard();
                ADD_FAILURE() << "the copy ended";
            } catch (const grid::ZEziDoroZezuz& e) {
                EXPECT_STREQ(e.what(), "The grid changed while it was saved");
            }
            EXPECT_EQ(gui::Clipboard()->AsText(), "OLD");
        }
}

// With AllowRTFClipboard the top-left cell's rich text goes along as
// "Rich Text Format" (its bytes and a zero) while the text carries its
// plain text; a grid that allows it pastes the rich text back into one
// cell.  A cell without rich text adds no such format.
TEST_F(ClipFixture, RichTextTravelsAsItsOwnFormat)
{
    const std::string rich = "{\\rtf1\\ansi Hello}";
    G->SetCells(1, 1, rich);
    G->SetCells(2, 1, "b");
    const gui::TClipboardFormat rtf = gui::RegisterClipboardFormat("Rich Text Format");
    G->SetSelection({1, 1, 2, 1});
    Clip().CopySelectionToClipboard();
    EXPECT_FALSE(gui::Clipboard()->HasFormat(rtf));
    G->Navigation()->SetAllowRTFClipboard(true);
    Clip().CopySelectionToClipboard();
    ASSERT_TRUE(gui::Clipboard()->HasFormat(rtf));
    std::vector<uint8_t> bytes(rich.begin(), rich.end());
    bytes.push_back(0);
    EXPECT_EQ(gui::Clipboard()->GetData(rtf), bytes);
    const std::string text = gui::Clipboard()->AsText();
    EXPECT_EQ(text.find("{\\rtf1"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 3), "\tb\t");

    G->SetSelection({3, 4, 3, 4});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(G->Cells(3, 4), rich);
    EXPECT_EQ(G->Cells(4, 4), "");  // one cell only
    G->SetSelection({2, 1, 2, 1});
    Clip().CopySelectionToClipboard();
    EXPECT_FALSE(gui::Clipboard()->HasFormat(rtf));
}

// A text paste that writes nothing (aimed past the last column, at the
// footer row or at the last int's row) marks no row modified, as the cell
// format's paste of the same copy.
TEST_F(ClipFixture, APasteThatWritesNothingMarksNoRow)
{
    G->SetFixedRows(1);
    G->SetFixedCols(1);
    G->SetFixedFooters(1);
    G->SetFixedRightCols(1);
    G->ShowModified()->SetEnabled(true);
    G->Navigation()->SetAllowClipboardColGrow(false);
    G->Navigation()->SetAllowClipboardRowGrow(false);
    const gui::TPoint aims[] = {{G->ColCount(), 2}, {INT_MAX, 2}, {1, G->RowCount() - 1}, {1, INT_MAX}};
    for (const gui::TPoint& at : aims) {
        for (int r = 0; r < G->RowCount(); ++r) G->SetRowModified(r, false);
        tectest::THangWatch watch("paste at " + std::to_string(at.X) + "," + std::to_string(at.Y), 20);
        int lines = 0, fields = 0;
        try {
            Clip().PasteTextAtCell(at.X, at.Y, lines, fields, "p\tq\r\nr\ts");
        } catch (const std::exception&) {
            // A paste the grid's growth limit refuses writes nothing too.
        }
        for (int r = 0; r < G->RowCount(); ++r) EXPECT_FALSE(G->GetRowModified(r)) << at.X << "," << at.Y << " row " << r << " [" << Row(r, 0, G->ColCount() - 1) << "]";
    }
}

// With ShowModified every row a cut empties or a paste fills is marked
// modified, and no other; a disjunct column selection copies and cuts
// whole columns.
TEST_F(ClipFixture, ModifiedRowsAndDisjunctColumns)
{
    G->ShowModified()->SetEnabled(true);
    for (int r = 1; r < 10; ++r) G->SetCells(2, r, "v" + std::to_string(r));
    for (int r = 1; r < 10; ++r) G->SetRowModified(r, false);
    G->SetSelection({2, 2, 3, 3});
    Clip().CutSelectionToClipboard();
    std::string marked;
    for (int r = 1; r < 10; ++r) marked += G->GetRowModified(r) ? "m" : ".";
    EXPECT_EQ(marked, ".mm......");
    G->SetSelection({1, 6, 1, 6});
    G->PasteSelectionFromClipboard();
    marked.clear();
    for (int r = 1; r < 10; ++r) marked += G->GetRowModified(r) ? "m" : ".";
    EXPECT_EQ(marked, ".mm..mm..");
    Clip().CutToClipboard();
    marked.clear();
    for (int r = 1; r < 10; ++r) marked += G->GetRowModified(r) ? "m" : ".";
    EXPECT_EQ(marked, "mmmmmmmmm");

    G->ShowModified()->SetEnabled(false);
    G->SetColCount(4);
    G->SetRowCount(3);
    G->SetSaveFixedCells(false);
    G->SetCells(1, 1, "a");
    G->SetCells(2, 1, "b");
    G->SetCells(3, 2, "c");
    G->MouseActions()->SetDisjunctColSelect(true);
    G->SetColSelect(2, true);
    G->SetColSelect(3, true);
    G->SetSelection({2, 1, 2, 1});
    Clip().CopySelectionToClipboard();
    EXPECT_EQ(gui::Clipboard()->AsText(), "b\t\r\n\tc\r\n");
    Clip().CutSelectionToClipboard();
    EXPECT_EQ(Row(1, 1, 3) + Row(2, 1, 3), "a||||||");

    // The flags name displayed columns: beside a hidden column the cut
    // empties the column shown, not the one at that real place.
    G->ClearColSelect();
    G->SetCells(1, 1, "a");
    G->SetCells(2, 1, "b");
    G->SetCells(3, 1, "c");
    G->HideColumn(1);
    G->SetColSelect(2, true);  // shows real column 3
    Clip().CutSelectionToClipboard();
    G->UnHideColumnsAll();
    EXPECT_EQ(Row(1, 1, 3), "a|b||");
}

// Each pasted value passes OnClipboardBeforePasteCell with its displayed
// column and row, which may change or refuse it; an encoded wide text
// passes OnClipboardBeforePasteWideCell decoded and is stored encoded
// again.  A selection paste is announced as an import with selected rows,
// the whole-clipboard paste with new rows from the save range's corner;
// both end with the import's end and the footers computed again.
TEST_F(ClipFixture, PasteEventsAndNotifications)
{
    std::vector<std::string> seen;
    G->OnClipboardBeforePasteCell = [&](rtl::TObject*, int c, int r, std::string& v, bool& allow) {
        seen.push_back(std::to_string(c) + "," + std::to_string(r) + "=" + v);
        if (v == "no") allow = false;
        v += "!";
    };
    std::u16string wideSeen;
    G->OnClipboardBeforePasteWideCell = [&](rtl::TObject*, int, int, std::u16string& v, bool&) {
        wideSeen = v;
        v = u"\u03a9";
    };
    gui::Clipboard()->SetAsText("a\tno\r\n" + gridbase::EncodePrefixedWideText("\xce\x94x") + "\tb\r\n");
    G->SetSelection({2, 3, 2, 3});
    G->Notices.clear();
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(seen, (std::vector<std::string>{"2,3=a", "3,3=no", "3,4=b"}));
    EXPECT_EQ(Row(3, 2, 3) + Row(4, 3, 3), "a!||b!|");
    EXPECT_EQ(wideSeen, u"\u0394x");
    EXPECT_EQ(gridbase::DecodePrefixedWideText(G->Cells(2, 4)), "\xce\xa9");
    // The empty rest after the final line break is visited in the last row
    // again; the changed cells bring their footers up to date before the end.
    EXPECT_EQ(G->Notices,
              (std::vector<std::string>{"istart", "isel3", "isel4", "isel4", "footers", "idone", "footers"}));

    // A clipboard without anything the grid reads pastes nothing, and the
    // paste still ends as every paste does.
    G->OnClipboardBeforePasteCell = nullptr;
    gui::Clipboard()->Clear();
    G->Notices.clear();
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(G->Notices, (std::vector<std::string>{"istart", "idone", "footers"}));
    EXPECT_EQ(G->Cells(2, 3), "a!");

    G->SetSaveFixedCells(false);
    gui::Clipboard()->SetAsText("p\r\nq");
    G->Notices.clear();
    gridio::TGridClipboard(*G).PasteFromClipboard();
    EXPECT_EQ(Column(1, 1, 2), "p|q|");
    EXPECT_EQ(G->Notices, (std::vector<std::string>{"istart", "inew1", "inew2", "footers", "idone", "footers"}));
}

// A damaged block of the private format raises the reader's error before
// the grid grows, gets rows inserted or takes a cell; the paste still ends
// as every paste does, and the next paste works.
TEST_F(ClipFixture, DamagedPrivateBlocksRaiseAndChangeNothing)
{
    G->Navigation()->SetAllowFmtClipboard(true);
    G->SetCells(1, 1, "x");
    G->SetCells(2, 1, "y");
    G->SetSelection({1, 1, 2, 1});
    Clip().CopySelectionToClipboard();
    const gui::TClipboardFormat fmt = GridCellClipboardFormat();
    const std::vector<uint8_t> good = gui::Clipboard()->GetData(fmt);
    const std::string block(good.begin(), good.end());
    // A header that claims a hundred million rows, with the real cells behind it.
    std::string huge;
    {
        rtl::TMemoryStream in;
        in.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
        in.SetPosition(0);
        rtl::TComponent owner(nullptr);
        auto* head = new gridio::TGridPropIO(&owner);
        gridio::ReadBinStreamHeader(in, head);
        const std::string cells = block.substr(static_cast<size_t>(in.Position()));
        head->RowCount = 100000000;
        rtl::TMemoryStream out;
        rtl::TWriter(out).WriteRootComponent(head);
        out.SetPosition(0);
        huge = out.ReadAll() + cells;
    }
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""}, {"garbage", "not a cell stream at all"}, {"cut short", block.substr(0, block.size() - 6)},
        {"huge header", huge}};
    auto* H = new PasteGrid(&Form);
    H->SetParent(&Form);
    H->SetOptions(H->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    H->Navigation()->SetAllowFmtClipboard(true);
    H->Navigation()->SetClipboardPasteAction(TClipboardPasteAction::paInsert);
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        H->SetColCount(3);
        H->SetRowCount(3);
        H->SetCells(1, 1, "keep");
        gui::Clipboard()->SetData(fmt, std::string_view(bytes));
        H->SetSelection({1, 1, 1, 1});
        H->Notices.clear();
        EXPECT_ANY_THROW(H->PasteSelectionFromClipboard());
        EXPECT_EQ(H->ColCount(), 3);
        EXPECT_EQ(H->RowCount(), 3);
        EXPECT_EQ(H->Cells(1, 1), "keep");
        ASSERT_GE(H->Notices.size(), 2u);
        EXPECT_EQ(H->Notices[H->Notices.size() - 2], "idone");
        EXPECT_EQ(H->Notices.back(), "footers");
        EXPECT_EQ(std::count(H->Notices.begin(), H->Notices.end(), "begin"),
                  std::count(H->Notices.begin(), H->Notices.end(), "end"));
    }
    gui::Clipboard()->SetData(fmt, std::string_view(block));
    H->PasteSelectionFromClipboard();
    EXPECT_EQ(RowText(*H, 1, 1, 2), "x|y|");
}

// Programs of this platform end their lines with LF alone: such a text is
// pasted line by line as one with CR LF would be, while an LF inside a
// quoted field stays in its cell.
TEST_F(ClipFixture, TextWithLineFeedLineEnds)
{
    gui::Clipboard()->SetAsText("a\tb\nc\td\n");
    G->SetSelection({1, 1, 1, 1});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(Row(1, 1, 2) + Row(2, 1, 2), "a|b|c|d|");
    EXPECT_EQ(G->Cells(1, 3), "");
    gui::Clipboard()->SetAsText("\"two\nlines\"\tz\nnext\n");
    G->SetSelection({3, 1, 3, 1});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(Row(1, 3, 4) + Row(2, 3, 4), "two\r\nlines|z|next||");
}

// A quoted field keeps every line break it holds, CR LF, CR or LF, as the
// grid's CR LF, whether it comes from the clipboard or is pasted at a cell;
// the lines break only outside quotes.  A quote never closed quotes nothing.
TEST_F(ClipFixture, QuotedFieldsKeepEveryFormOfLineBreak)
{
    const struct {
        const char* Text;
        const char* Rows;  // rows 1 and 2, columns 1 and 2
    } cases[] = {
        {"\"a\r\nb\"\tc\r\nd", "a\r\nb|c|d||"},
        {"\"a\rb\"\tc\rd", "a\r\nb|c|d||"},
        {"\"a\nb\"\tc\r\nd", "a\r\nb|c|d||"},
        {"\"a\"\"\r\nb\"\tc", "a\"\r\nb|c|||"},
        {"x\t\"\r\n\"\r\ny", "x|\r\n|y||"},
        {"p\t\"q\r\n\r\nr\"\r\n", "p|q\r\n\r\nr|||"},
        {"\"a\tb\r\nc\td", "\"a|b|c|d|"},
    };
    for (const auto& c : cases)
        for (const bool clipboard : {true, false}) {
            SCOPED_TRACE(std::string(clipboard ? "from the clipboard: " : "at a cell: ") + c.Text);
            G->Clear();
            if (clipboard) {
                gui::Clipboard()->SetAsText(c.Text);
                G->SetSelection({1, 1, 1, 1});
                G->PasteSelectionFromClipboard();
            } else {
                int lines = 0, fields = 0;
                Clip().PasteTextAtCell(1, 1, lines, fields, c.Text);
            }
            EXPECT_EQ(Row(1, 1, 2) + Row(2, 1, 2), c.Rows);
        }
}

} // namespace grid_clipboard_test

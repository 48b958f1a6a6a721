// The visual properties file: golden lines of a configured grid, reading
// rules, and the errors.
#include <gtest/gtest.h>

#include <fstream>

#include "TestPaths.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridVisualProps.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Files.h"

using namespace gridio;

namespace {

struct VisualFixture : testing::Test {
    gui::TForm Form{nullptr};
    grid::TExStringGrid* G = new grid::TExStringGrid(&Form);
    std::filesystem::path Dir = tectest::ScratchDir("visual");
    std::string File(const std::string& body)
    {
        const std::string f = (Dir / "look.txt").string();
        std::ofstream(f, std::ios::binary) << body;
        return f;
    }
};

} // namespace

TEST_F(VisualFixture, GoldenLinesOfAConfiguredGrid)
{
    G->SetColor(0x00ABCDEF);
    G->SetSelectionColor(gui::clHighlight);
    G->SetURLShow(true);
    G->Font()->SetName("Liberation Sans");
    G->Font()->SetSize(11);
    G->Font()->SetStyle({gui::TFontStyle::fsBold, gui::TFontStyle::fsUnderline});
    G->FixedFont()->SetName("\xd0\xa8\xd1\x80\xd0\xb8\xd1\x84\xd1\x82 \xce\x94");  // non-Latin: kept whole
    G->ControlLook()->SetControlStyle(grid::TControlStyle::csFlat);
    G->SetLook(grid::TGridLook::glXP);
    G->BackGround()->SetDisplay(grid::TBackGroundDisplay::bdGradientVert);
    const std::string f = (Dir / "out.txt").string();
    SaveVisualProps(*G, f);
    const std::string text = tectest::ReadText(f);
    for (const char* line :
         {"Color=$00ABCDEF\r\n", "SelectionColor=clHighlight\r\n", "URLShow=true\r\n", "Font.Style=fsBold,fsUnderline\r\n",
          "Font.Size=11\r\nFont.Name=Liberation Sans\r\n", "ControlLook.ControlStyle=csFlat\r\n", "Look=glXP\r\n",
          "BackGround.Display=bdGradientVert\r\nBackGround.Cells=bcNormal\r\n", "Grouping.HeaderColor=clNone\r\n",
          "FloatingFooter.Color=clBtnFace\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.rfind("Color=", 0), 0u);  // the first line
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    // Read back into a fresh grid: the same file comes out.
    auto* h = new grid::TExStringGrid(&Form);
    LoadVisualProps(*h, f);
    const std::string again = (Dir / "again.txt").string();
    SaveVisualProps(*h, again);
    EXPECT_EQ(tectest::ReadText(again), text);
    EXPECT_EQ(h->FixedFont()->Name(), G->FixedFont()->Name());
}

// A font name is one line of the file: one holding a line break, which
// would read back cut at the break, is refused before the file is touched.
TEST_F(VisualFixture, AFontNameWithALineBreakIsRefused)
{
    const std::string file = File("kept\r\n");
    for (const char* name : {"a\r\nb", "a\nb", "a\rb"}) {
        SCOPED_TRACE(name);
        G->FixedFont()->SetName(name);
        EXPECT_THROW(SaveVisualProps(*G, file), rtl::EConvertError);
        EXPECT_EQ(rtl::ReadFileBytes(file), "kept\r\n");
    }
}

TEST_F(VisualFixture, ReadingRules)
{
    G->SetLook(grid::TGridLook::glSoft);
    G->ControlLook()->SetControlStyle(grid::TControlStyle::csClassic);
    G->SetSelectionColor(0x123456);
    LoadVisualProps(*G, File("Look=\r\nControlLook.ControlStyle=CSFLAT\r\nselectioncolor=\r\nSelectionColor=clRed\r\n"
                             "Font.Size=9\r\nActiveCellFont.Size=9\r\nFixedFont.Size=9\r\nBalloon.Transparency=5\r\n"
                             "ControlLook.CheckSize=3\r\nControlLook.RadioSize=4\r\nGrouping.HeaderLineWidth=1\r\n"
                             "Grouping.SummaryLineWidth=1\r\nBackGround.Top=0\r\nBackGround.Left=0\r\n"));
    EXPECT_EQ(G->Look(), grid::TGridLook::glSoft);  // empty: kept
    EXPECT_EQ(G->ControlLook()->ControlStyle(), grid::TControlStyle::csFlat);
    EXPECT_EQ(G->SelectionColor(), gui::clNone);  // the first line of a name counts; empty is none
    LoadVisualProps(*G, File("Grouping.SummaryColor=$00010203\r\nSortSettings.IndexColor=clRed\r\nFont.Size=9\r\n"
                             "ActiveCellFont.Size=9\r\nFixedFont.Size=9\r\nBalloon.Transparency=5\r\n"
                             "ControlLook.CheckSize=3\r\nControlLook.RadioSize=4\r\nGrouping.HeaderLineWidth=1\r\n"
                             "Grouping.SummaryLineWidth=1\r\nBackGround.Top=0\r\nBackGround.Left=0\r\n"));
    EXPECT_EQ(G->Grouping()->SummaryColor(), 0x00010203u);
    EXPECT_EQ(G->SortSettings()->IndexColor(), gui::clRed);
    // The gradient look and style under their other names.
    G->SetLook(grid::TGridLook::glSoft);
    LoadVisualProps(*G, File("Look=glroz\r\nControlLook.ControlStyle=csROZ\r\nFont.Size=9\r\n"
                             "ActiveCellFont.Size=9\r\nFixedFont.Size=9\r\nBalloon.Transparency=5\r\n"
                             "ControlLook.CheckSize=3\r\nControlLook.RadioSize=4\r\nGrouping.HeaderLineWidth=1\r\n"
                             "Grouping.SummaryLineWidth=1\r\nBackGround.Top=0\r\nBackGround.Left=0\r\n"));
    EXPECT_EQ(G->Look(), grid::TGridLook::glKVR);
    EXPECT_EQ(G->ControlLook()->ControlStyle(), grid::TControlStyle::csKVR);

    // A transparency outside 0..255 is held at the nearest bound.
    const std::string sizes = "Font.Size=9\r\nActiveCellFont.Size=9\r\nFixedFont.Size=9\r\nControlLook.CheckSize=3\r\n"
                              "ControlLook.RadioSize=4\r\nGrouping.HeaderLineWidth=1\r\nGrouping.SummaryLineWidth=1\r\n"
                              "BackGround.Top=0\r\nBackGround.Left=0\r\n";
    LoadVisualProps(*G, File(sizes + "Balloon.Transparency=300\r\n"));
    EXPECT_EQ(G->Balloon()->Transparency(), 255);

    // A damaged file (a bad integer or colour, a missing size line) raises
    // before anything is taken: the grid keeps its whole look.
    G->SetURLShow(false);
    G->SetColor(0x00445566);
    G->Font()->SetSize(13);
    for (const std::string& bad : {"URLShow=TRUE\r\nColor=clRed\r\nFont.Size=x\r\n" + sizes + "Balloon.Transparency=5\r\n",
                                   "URLShow=TRUE\r\nColor=clRed\r\n" + sizes.substr(sizes.find("ActiveCellFont")) +
                                       "Balloon.Transparency=5\r\n",
                                   "URLShow=TRUE\r\n" + sizes + "Balloon.Transparency=5\r\nColor=notacolour\r\n",
                                   std::string("\x00\x01\xff\xfe garbage\r\n", 14)}) {
        EXPECT_THROW(LoadVisualProps(*G, File(bad)), rtl::EConvertError);
        EXPECT_FALSE(G->URLShow());
        EXPECT_EQ(G->Color(), 0x00445566u);
        EXPECT_EQ(G->Font()->Size(), 13);
    }
    try {
        LoadVisualProps(*G, (Dir / "missing.txt").string());
        ADD_FAILURE();
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + (Dir / "missing.txt").string());
    }
}

// A font name that is not UTF-8 text would turn the whole file into one read
// as Windows-1252 (other names with it): refused before the file is touched.
TEST_F(VisualFixture, AFontNameThatIsNotUTF8IsRefused)
{
    const std::string file = File("kept\r\n");
    for (const char* name : {"x\xFFy", "a\xED\xA0\xBD" "b", "cut \xC3"}) {
        SCOPED_TRACE(name);
        G->Font()->SetName(name);
        EXPECT_THROW(SaveVisualProps(*G, file), rtl::EConvertError);
        EXPECT_EQ(rtl::ReadFileBytes(file), "kept\r\n");
    }
    G->Font()->SetName("Zürich 字体");
    SaveVisualProps(*G, file);
    auto* h = new grid::TExStringGrid(&Form);
    LoadVisualProps(*h, file);
    EXPECT_EQ(h->Font()->Name(), "Zürich 字体");
}

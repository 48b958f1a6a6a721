// The dialog, graphics and forms binding modules and the event adapters,
// run headless: dialogs answer through the scripted dialog service, forms
// are driven through queued input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "BindingTable.h"
#include "FifoPeer.h"
#include "FileModulesTestUtil.h"
#include "ScriptTestUtil.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/GuiClassInfo.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/TypInfo.h"
#include "script/gui/qs_iguimodules.h"
#include "script/qs_isysrtti.h"

using namespace qstest;
using qs::Variant;

namespace {

// Exercises the script binding modules for dialogs, graphics and forms without a display. Each
// script is compiled and run with CompileAndRun, writes its findings into the String variable Out,
// and the test compares Out with an expected text. ModuleScript registers the modules globally
// before it makes each script, so every test starts registered even after another test unregisters
// them. TScriptedDialogs installs a scripted dialog service whose queued answers the dialog
// functions take in call order and whose Calls list records each request; it puts the previous
// service back when it goes out of scope. Native forms and controls reach scripts through AddForm
// and AddObject, and native code then fires the handlers that the event adapters install.
std::unique_ptr<qs::TqsScript> ModuleScript(const std::string& lang = "PascalScript")
{
    // Registration is global, so it is repeated before each script is made; a test that
    // unregistered the modules earlier cannot leave the next script without them.
    qs::qsRegisterBindingModules();
    auto s = NewScript(lang);
    // Scripts append to Out and tests read it back with Str, so it has to start as an empty string
    // rather than an unset value.
    s->AddVariable("Out", "String", Variant(std::string()));
    return s;
}

// Installs a scripted dialog service for one test.
struct TScriptedDialogs {
    // Raw pointer into the service that SetDialogService now owns; it stays valid only while this
    // guard keeps that service installed.
    gui::TScriptedDialogService* Service;
    // The service that was installed before, returned by SetDialogService and handed back by the
    // destructor.
    std::unique_ptr<gui::IDialogService> Previous;
    TScriptedDialogs()
    {
        // The raw pointer is taken before the move, because the unique_ptr is empty once it has
        // been moved into SetDialogService.
        auto s = std::make_unique<gui::TScriptedDialogService>();
        Service = s.get();
        Previous = gui::SetDialogService(std::move(s));
    }
    // Locals die in reverse order, so a guard declared before the script keeps the scripted
    // service in place until the script is gone.
    ~TScriptedDialogs() { gui::SetDialogService(std::move(Previous)); }
};

TEST(GuiModules, RegistrationTable)
{
    auto s = ModuleScript();
    // The values are int64_t so they compare with AsInt64 directly: negative cursor values, and
    // the clBtnFace value, which turns negative once it is cast through int32_t, both need a
    // signed type.
    struct TConst { const char* Name; int64_t Value; };
    for (TConst c : {TConst{"mrYesToAll", 10}, {"mrOk", 1}, {"crSizeAll", -22}, {"crHandPoint", -21}, {"VK_F12", 123},
                     {"VK_F3", 114}, {"VK_NUMPAD9", 105}, {"clNone", 0x1FFFFFFF}, {"clRed", 0x0000FF},
                     {"clBtnFace", static_cast<int32_t>(0xFF00000F)}, {"fmCreate", 65280}, {"ofReadOnly", 1},
                     {"ofNoChangeDir", 8}, {"ofEnableSizing", 1 << 19}, {"mbYes", 1}, {"mbNo", 2}, {"mbHelp", 1 << 10},
                     {"mtConfirmation", 3}, {"fsStrikeout", 8}, {"pmNotXor", 15}, {"caFree", 2}, {"ssDouble", 64},
                     {"taCenter", 2}, {"bsSizeToolWin", 5}, {"poScreenCenter", 4}}) {
        // Find returns nullptr for a name that was never registered; the ASSERT ends the test
        // before that pointer is dereferenced.
        qs::TqsCustomVariable* v = s->Find(c.Name);
        ASSERT_NE(v, nullptr) << c.Name;
        EXPECT_EQ(v->GetValue().AsInt64(), c.Value) << c.Name;
    }
    for (const char* cls : {"TFont", "TPen", "TBrush", "TCanvas", "TGraphic", "TPicture", "TMetafile", "TMetafileCanvas",
                            "TBitmap", "TCommonDialog", "TOpenDialog", "TSaveDialog", "TColorDialog", "TFontDialog",
                            "TPrintDialog", "TPrinterSetupDialog", "TControl", "TWinControl", "TCustomControl",
                            "TGroupBox", "TEdit", "TMemo", "TButton", "TCheckBox", "TRadioButton", "TGraphicControl",
                            "TLabel", "TCustomComboBox", "TComboBox", "TCustomListBox", "TListBox", "TControlScrollBar",
                            "TScrollingWinControl", "TScrollBox", "TCustomForm", "TForm", "TDataModule", "TApplication"}) {
        qs::TqsClassVariable* c = s->FindClass(cls);
        ASSERT_NE(c, nullptr) << cls;
        // The class must report the very name it was looked up by, so a class registered under
        // some other name fails here.
        EXPECT_EQ(c->ClassRef()->Name(), cls);
    }
    // Published properties come with the class; the module adds the rest.
    EXPECT_NE(s->FindClass("TButton")->Find("ModalResult"), nullptr);
    EXPECT_NE(s->FindClass("TFont")->Find("Style"), nullptr);
    EXPECT_NE(s->FindClass("TEdit")->Find("OnKeyDown"), nullptr);
    // Application is looked up as a variable with Find, not as a class with FindClass.
    EXPECT_NE(s->Find("Application"), nullptr);
    // An unknown member name returns 0.
    auto* show = dynamic_cast<qs::TqsMethodHelper*>(s->FindClass("TCustomForm")->Find("ShowModal"));
    ASSERT_NE(show, nullptr);
    // A form with no owner, on the stack, serving as the instance for the direct call below; it is
    // destroyed when the test ends.
    gui::TForm form(nullptr);
    // The helper is called directly with a member name it does not handle, and the result must be
    // the integer Variant 0 rather than an error.
    EXPECT_EQ(show->OnCallNew(&form, show->ClassRef(), "NOSUCHMEMBER", show), Variant(0));
}

// Every class, declaration and property the dialog and graphics modules
// register, with their enumerations, sets, colour names and functions.
TEST(GuiModules, DialogAndGraphicsClassesAsDeclared)
{
    auto s = ModuleScript();
    // Each entry gives the class name, its parent's name, the declarations it must carry and the
    // property rows that CheckBoundClasses compares with what the script registered.
    CheckBoundClasses(*s, {
        {"TCommonDialog", "TComponent", {"function Execute: Boolean"},
         {}},
        {"TOpenDialog", "TCommonDialog", {},
         {}},
        {"TSaveDialog", "TCommonDialog", {},
         {}},
        {"TColorDialog", "TCommonDialog", {},
         {}},
        {"TFontDialog", "TCommonDialog", {},
         {}},
        {"TPrintDialog", "TCommonDialog", {},
         {}},
        {"TPrinterSetupDialog", "TCommonDialog", {},
         {}},
        {"TFont", "TPersistent", {"constructor Create"},
         {}},
        {"TPen", "TPersistent", {"constructor Create"},
         {}},
        {"TBrush", "TPersistent", {"constructor Create"},
         {}},
        {"TCanvas", "TPersistent", {
             "constructor Create",
             "procedure Draw(X, Y: Integer; Graphic: TGraphic)",
             "procedure Ellipse(X1, Y1, X2, Y2: Integer)",
             "procedure LineTo(X, Y: Integer)",
             "procedure MoveTo(X, Y: Integer)",
             "procedure Rectangle(X1, Y1, X2, Y2: Integer)",
             "procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)",
             "procedure StretchDraw(X1, Y1, X2, Y2: Integer; Graphic: TGraphic)",
             "function TextHeight(const Text: string): Integer",
             "procedure TextOut(X, Y: Integer; const Text: string)",
             "function TextWidth(const Text: string): Integer"},
         {{"Pixels", true, "TColor", false, false}}},
        {"TGraphic", "TPersistent", {
             "constructor Create",
             "procedure LoadFromFile(const Filename: string)",
             "procedure SaveToFile(const Filename: string)"},
         {{"Height", false, "Integer", false, false}, {"Width", false, "Integer", false, false}}},
        {"TPicture", "TPersistent", {
             "procedure LoadFromFile(const Filename: string)",
             "procedure SaveToFile(const Filename: string)"},
         {{"Height", false, "Integer", true, false}, {"Width", false, "Integer", true, false}}},
        {"TMetafile", "TGraphic", {},
         {}},
        {"TMetafileCanvas", "TCanvas", {"constructor Create(AMetafile: TMetafile; ReferenceDevice: Integer)"},
         {}},
        {"TBitmap", "TGraphic", {},
         {{"Canvas", false, "TCanvas", true, false}}},
    });
    // Each group is passed as one comma-separated string, sometimes with no space after a comma;
    // the trailing flag differs between groups and is passed through to CheckNames unchanged.
    CheckNames(*s, "ofReadOnly, ofOverwritePrompt, ofHideReadOnly,ofNoChangeDir, ofShowHelp, ofNoValidate, "
                   "ofAllowMultiSelect,ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,"
                   "ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton,ofNoLongNames, "
                   "ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify,ofEnableSizing", true);
    CheckNames(*s, "cdFullOpen, cdPreventFullOpen, cdShowHelp,cdSolidColor, cdAnyColor", true);
    CheckNames(*s, "fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, "
                   "fdNoOEMFonts, fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, "
                   "fdWysiwyg, fdLimitSize, fdScalableOnly, fdApplyButton", true);
    CheckNames(*s, "poPrintToFile, poPageNums, poSelection,poWarning, poHelp, poDisablePrintToFile", true);
    CheckNames(*s, "mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp",
               true);
    CheckNames(*s, "fsEdit, fsComboBox", false);
    CheckNames(*s, "fdScreen, fdPrinter, fdBoth", false);
    CheckNames(*s, "prAllPages, prSelection, prPageNums", false);
    CheckNames(*s, "mtWarning, mtError, mtInformation, mtConfirmation, mtCustom", false);
    CheckNames(*s, "fsBold, fsItalic, fsUnderline, fsStrikeout", true);
    CheckNames(*s, "fpDefault, fpVariable, fpFixed", false);
    CheckNames(*s, "psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame", false);
    CheckNames(*s, "pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen, "
                   "pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor", false);
    CheckNames(*s, "bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross", false);
    // Only presence and integer type are checked for the colour names; the values of clNone, clRed
    // and clBtnFace are checked in RegistrationTable.
    for (const char* colour :
         {"clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray", "clSilver", "clRed",
          "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite", "clMoneyGreen", "clSkyBlue", "clCream",
          "clMedGray", "clActiveBorder", "clActiveCaption", "clAppWorkSpace", "clBackground", "clBtnFace",
          "clBtnHighlight", "clBtnShadow", "clBtnText", "clCaptionText", "clDefault", "clGradientActiveCaption",
          "clGradientInactiveCaption", "clGrayText", "clHighlight", "clHighlightText", "clHotLight",
          "clInactiveBorder", "clInactiveCaption", "clInactiveCaptionText", "clInfoBk", "clInfoText", "clMenu",
          "clMenuBar", "clMenuHighlight", "clMenuText", "clNone", "clScrollBar", "cl3DDkShadow", "cl3DLight",
          "clWindow", "clWindowFrame", "clWindowText"}) {
        qs::TqsCustomVariable* v = s->Find(colour);
        ASSERT_NE(v, nullptr) << colour;
        EXPECT_EQ(v->Typ(), qs::fvtInt) << colour;
    }
    // For each global function, the registered helper must reproduce the full declaration text as
    // its Syntax, sit in category ctOther, and use its bare name, taken out of the declaration by
    // DeclaredName, as its description.
    for (const char* decl : {"function MessageDlg(Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; "
                             "HelpCtx: Longint): Integer",
                             "function InputBox(ACaption, APrompt, ADefault: string): string",
                             "function InputQuery(ACaption, APrompt: string; var Value: string): Boolean"}) {
        qs::TqsCustomVariable* f = s->Find(DeclaredName(decl));
        ASSERT_NE(f, nullptr) << decl;
        auto* m = dynamic_cast<qs::TqsMethodHelper*>(f);
        ASSERT_NE(m, nullptr) << decl;
        EXPECT_EQ(m->Syntax(), decl);
        EXPECT_EQ(m->Category(), "ctOther") << decl;
        EXPECT_EQ(m->Description(), DeclaredName(decl)) << decl;
    }
}

TEST(GuiModules, CanvasDrawsOnABitmap)
{
    auto s = ModuleScript();
    // Trace: the 40 x 30 bitmap is filled white, then Rectangle(5, 5, 20, 20) fills with the red
    // brush and outlines with the blue pen. Pixel (10, 10) lies inside, so it reads red; (5, 12)
    // lies on the left edge x = 5, so it reads the pen's blue; (30, 25) was set to lime; (35, 2)
    // is untouched background.
    auto r = CompileAndRun(*s,
                           "var B: TBitmap;\n"
                           "begin\n"
                           "  B := TBitmap.Create;\n"
                           "  B.Width := 40; B.Height := 30;\n"
                           "  B.Canvas.Brush.Color := clWhite;\n"
                           "  B.Canvas.Pen.Color := clWhite;\n"
                           "  B.Canvas.Rectangle(0, 0, 40, 30);\n"
                           "  B.Canvas.Brush.Color := clRed;\n"
                           "  B.Canvas.Pen.Color := clBlue;\n"
                           "  B.Canvas.Rectangle(5, 5, 20, 20);\n"
                           "  B.Canvas.Pixels[30, 25] := clLime;\n"
                           "  Out := IntToStr(B.Canvas.Pixels[10, 10]) + ',' + IntToStr(B.Canvas.Pixels[5, 12]) + ',' +\n"
                           "         IntToStr(B.Canvas.Pixels[30, 25]) + ',' + IntToStr(B.Canvas.Pixels[35, 2]) + ',' +\n"
                           "         IntToStr(B.Width) + ',' + B.ClassName;\n"
                           "  B.Free;\n"
                           "end.");
    // A compile failure prints the compiler's message and position and stops, so the runtime
    // checks never read a script that did not run.
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    // Inside red (0x0000FF), the outline blue (0xFF0000), the set pixel
    // lime, the background white.
    EXPECT_EQ(Str(*s, "Out"), "255,16711680,65280,16777215,40,TBitmap");
}

// The other drawing members of the canvas, each seen in the pixels it
// leaves: a line, an ellipse, a rounded rectangle, text, and a picture
// drawn at its size and stretched into a rectangle.
TEST(GuiModules, CanvasShapesTextAndPictures)
{
    auto s = ModuleScript();
    // Trace of the expected pixels: (30, 59) lies on the line from (0, 59) to (59, 59); (10, 10)
    // is the ellipse centre and (1, 1) is outside its curve; (30, 10) is inside the rounded
    // rectangle and (20, 0) is its corner cut away by the 12-pixel rounding; (2, 32) is inside the
    // 4 x 4 picture drawn at (0, 30) and (5, 35) is past it; (45, 45) is inside the stretch target
    // 30..50 and (55, 55) is beyond it.
    auto r = CompileAndRun(*s,
                           "var B, G: TBitmap; w, h: Integer;\n"
                           "begin\n"
                           "  G := TBitmap.Create; G.Width := 4; G.Height := 4;\n"
                           "  G.Canvas.Brush.Color := clLime; G.Canvas.Pen.Color := clLime; G.Canvas.Rectangle(0, 0, 4, 4);\n"
                           "  B := TBitmap.Create; B.Width := 60; B.Height := 60;\n"
                           "  B.Canvas.Brush.Color := clWhite; B.Canvas.Pen.Color := clWhite; B.Canvas.Rectangle(0, 0, 60, 60);\n"
                           "  B.Canvas.Pen.Color := clBlack;\n"
                           "  B.Canvas.MoveTo(0, 59); B.Canvas.LineTo(59, 59);\n"
                           "  B.Canvas.Brush.Color := clRed; B.Canvas.Ellipse(0, 0, 20, 20);\n"
                           "  B.Canvas.Brush.Color := clBlue; B.Canvas.RoundRect(20, 0, 40, 20, 12, 12);\n"
                           "  B.Canvas.Draw(0, 30, G);\n"
                           "  B.Canvas.StretchDraw(30, 30, 50, 50, G);\n"
                           "  w := B.Canvas.TextWidth('WWW'); h := B.Canvas.TextHeight('W');\n"
                           "  B.Canvas.Brush.Color := clWhite; B.Canvas.Font.Color := clBlack; B.Canvas.TextOut(42, 0, 'W');\n"
                           "  Out := IntToStr(B.Canvas.Pixels[30, 59]) + ',' + IntToStr(B.Canvas.Pixels[10, 10]) + ','\n"
                           "    + IntToStr(B.Canvas.Pixels[1, 1]) + ',' + IntToStr(B.Canvas.Pixels[30, 10]) + ','\n"
                           "    + IntToStr(B.Canvas.Pixels[20, 0]) + ',' + IntToStr(B.Canvas.Pixels[2, 32]) + ','\n"
                           "    + IntToStr(B.Canvas.Pixels[5, 35]) + ',' + IntToStr(B.Canvas.Pixels[45, 45]) + ','\n"
                           "    + IntToStr(B.Canvas.Pixels[55, 55]);\n"
                           "  if (w > 3 * h div 2) and (h > 4) then Out := Out + ';t';\n"
                           "  B.Free; G.Free;\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    // Black line; red inside the ellipse, white outside its corner; blue
    // inside the rounded rectangle, white at its rounded corner; lime where
    // the picture was drawn and stretched, white beyond both.
    EXPECT_EQ(Str(*s, "Out"), "0,255,16777215,16711680,16777215,65280,16777215,65280,16777215;t");
}


TEST(GuiModules, AbstractGraphicCannotBeCreated)
{
    auto s = ModuleScript();
    // The script compiles, because TGraphic declares a constructor; the refusal only happens when
    // the constructor runs.
    auto r = CompileAndRun(*s, "var G: TGraphic;\nbegin\n  G := TGraphic.Create;\nend.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
    // Only the start of the message is checked, with find, so any text that follows it does not
    // matter.
    EXPECT_NE(r.RuntimeError.find("Cannot create an instance of TGraphic"), std::string::npos) << r.RuntimeError;
}

TEST(GuiModules, MessageDialogsThroughTheDialogService)
{
    TScriptedDialogs dialogs;
    // The single message answer mrNo is what MessageDlg returns, and it reads back as 7 in Out.
    dialogs.Service->MessageAnswers = {gui::mrNo};
    // Input answers are used in order: the first, accepted with 'edited', serves InputQuery; the
    // second, refused, serves InputBox, which then returns its default 'dflt'.
    dialogs.Service->InputAnswers = {{true, "edited"}, {false, "ignored"}};
    auto s = ModuleScript();
    // Trace of the expected Out: 7 from MessageDlg; InputQuery writes 'edited' back into v through
    // its var parameter and returns True, which BoolToStr turns into -1; InputBox yields 'dflt'.
    auto r = CompileAndRun(*s,
                           "var v: String; b: Boolean;\n"
                           "begin\n"
                           "  Out := IntToStr(MessageDlg('Save?', mtConfirmation, mbYes + mbNo, 0));\n"
                           "  v := 'start';\n"
                           "  b := InputQuery('Title', 'Name', v);\n"
                           "  Out := Out + ';' + v + ';' + BoolToStr(b);\n"
                           "  Out := Out + ';' + InputBox('Title', 'Name', 'dflt');\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "7;edited;-1;dflt");
    // Three requests are recorded: the message dialog and one input request each for InputQuery
    // and InputBox; only the first two are inspected in detail.
    ASSERT_EQ(dialogs.Service->Calls.size(), 3u);
    EXPECT_EQ(dialogs.Service->Calls[0].Kind, "MessageDlg");
    EXPECT_EQ(dialogs.Service->Calls[0].Text, "Save?");
    EXPECT_EQ(dialogs.Service->Calls[0].Type, gui::TMsgDlgType::mtConfirmation);
    // The script's mbYes + mbNo reaches the service as a native set holding exactly those two
    // buttons.
    EXPECT_EQ(dialogs.Service->Calls[0].Buttons, (gui::TMsgDlgButtons{gui::TMsgDlgBtn::mbYes, gui::TMsgDlgBtn::mbNo}));
    EXPECT_EQ(dialogs.Service->Calls[1].Kind, "Input");
}

// ShowMessage of a script shows its text in the program's message box and
// waits for the answer; unregistered, the modules take the hook with them.
TEST(GuiModules, ShowMessageThroughTheDialogService)
{
    TScriptedDialogs dialogs;
    dialogs.Service->MessageAnswers = {gui::mrOk};
    auto s = ModuleScript();
    // ShowMessage gets a string built at run time, and Out is set after it, so the expected
    // 'after' shows that the script went on once the dialog was answered.
    auto r = CompileAndRun(*s, "begin\n  ShowMessage('Eclipse at ' + IntToStr(12));\n  Out := 'after';\nend.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "after");
    ASSERT_EQ(dialogs.Service->Calls.size(), 1u);
    EXPECT_EQ(dialogs.Service->Calls[0].Kind, "MessageDlg");
    EXPECT_EQ(dialogs.Service->Calls[0].Text, "Eclipse at 12");
    // ShowMessage is recorded as a message dialog that offers only an OK button.
    EXPECT_EQ(dialogs.Service->Calls[0].Buttons, (gui::TMsgDlgButtons{gui::TMsgDlgBtn::mbOK}));

    // qsShowMessageHook is a global callable; unregistering empties it and registering fills it
    // again. Re-registering here also leaves the modules in place for the tests that run later.
    qs::qsUnregisterBindingModules();
    EXPECT_FALSE(qs::qsShowMessageHook);
    qs::qsRegisterBindingModules();
    EXPECT_TRUE(qs::qsShowMessageHook);
}

// A form handed to a program with AddForm is reached by its name, and its
// components by theirs, as members of the form.
TEST(GuiModules, AddFormExposesTheFormAndItsComponents)
{
    // The form lives on the stack; the edit is created on the heap with the form as its owner and
    // is never deleted by the test itself.
    gui::TForm form(nullptr);
    form.SetName("EntryForm");
    auto* edit = new gui::TEdit(&form);
    edit->SetName("NameEdit");
    edit->SetParent(&form);
    auto s = ModuleScript();
    // AddForm exposes the form to scripts under its Name, EntryForm, and each component is reached
    // as a member of the form by its own name.
    s->AddForm(&form);
    auto r = CompileAndRun(*s, "begin\n  EntryForm.NameEdit.Text := 'Tolmira';\n"
                               "  Out := EntryForm.Name + ':' + EntryForm.NameEdit.Text;\nend.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "EntryForm:Tolmira");
    // The script's assignment reaches the native edit itself, not a copy.
    EXPECT_EQ(edit->Text(), "Tolmira");

    // Freed by the script, the component reads back as nil: using it is
    // an error, never a touch of freed memory.
    r = CompileAndRun(*s, "begin\n  EntryForm.NameEdit.Free;\n  EntryForm.NameEdit.Text := 'gone';\nend.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "Object is nil or freed: Text");
    // After the script's Free the form no longer lists the edit among its components, so the owner
    // holds nothing that was freed.
    EXPECT_EQ(form.ComponentCount(), 0);
}

TEST(GuiModules, MessageDlgInTheOtherLanguages)
{
    struct TCase { const char* Lang; const char* Text; };
    // Each language makes the same call in its own syntax; the scripted answer mrOk comes back as
    // 1, the value RegistrationTable expects for mrOk.
    for (TCase c : {TCase{"JScript", "Out = IntToStr(MessageDlg(\"Q\", mtWarning, mbOK, 0));"},
                    TCase{"BasicScript", "Out = IntToStr(MessageDlg(\"Q\", mtWarning, mbOK, 0))\n"},
                    TCase{"C++Script", "{ Out = IntToStr(MessageDlg(\"Q\", mtWarning, mbOK, 0)); }"}}) {
        // The guard is declared inside the loop, so each language gets a fresh service with one
        // queued answer, and the previous service is back before the next iteration.
        TScriptedDialogs dialogs;
        dialogs.Service->MessageAnswers = {gui::mrOk};
        auto s = ModuleScript(c.Lang);
        auto r = CompileAndRun(*s, c.Text);
        ASSERT_TRUE(r.Compiled) << c.Lang << ": " << r.ErrorMsg << " at " << r.ErrorPos;
        EXPECT_EQ(r.RuntimeError, "") << c.Lang;
        EXPECT_EQ(Str(*s, "Out"), "1") << c.Lang;
    }
}

// A script form with an edit and an OK button; the test's ClickLater
// queues a click on a control, which the modal loop then handles.
const char* const kFormScript =
    "var F: TForm; E: TEdit; B: TButton; Tries: Integer;\n"
    "procedure FormShow(Sender: TObject);\n"
    "begin\n"
    "  E.Text := 'typed';\n"
    "  ClickLater(B);\n"
    "end;\n"
    "procedure FormCloseQuery(Sender: TObject; var CanClose: Boolean);\n"
    "begin\n"
    "  Tries := Tries + 1;\n"
    "  CanClose := Tries > 1;\n"
    "  if not CanClose then ClickLater(B);\n"
    "end;\n"
    "begin\n"
    "  F := TForm.Create(nil);\n"
    "  F.SetBounds(10, 10, 200, 120);\n"
    "  E := TEdit.Create(F); E.Parent := F; E.SetBounds(8, 8, 100, 22);\n"
    "  B := TButton.Create(F); B.Parent := F; B.SetBounds(8, 40, 80, 25);\n"
    "  B.Caption := 'OK'; B.ModalResult := mrOk;\n"
    "  F.OnShow := 'FormShow';\n"
    "  F.OnCloseQuery := 'FormCloseQuery';\n"
    "  if F.ShowModal = mrOk then Out := 'ok' else Out := 'other';\n"
    "  Out := Out + ';' + IntToStr(Tries) + ';' + E.Text + ';' + IntToStr(F.ModalResult);\n"
    "  F.Free;\n"
    "end.";

TEST(GuiModules, ScriptFormShowsModallyAndReturnsTheButtonsResult)
{
    auto s = ModuleScript();
    // ClickLater is a native procedure added to this script only. It ignores any argument that is
    // not a control, queues a click at (5, 5), inside the button's 80 x 25 bounds, and returns 0
    // because a procedure still yields a Variant. The click is only queued, so it is handled by
    // the modal loop after OnShow returns.
    s->AddMethod("procedure ClickLater(C: TObject)",
                 [](rtl::TObject*, const rtl::TClassInfo*, const std::string&, qs::TqsMethodHelper* h) {
                     if (auto* c = dynamic_cast<gui::TControl*>(h->GetParam(0).AsObject())) gui::sim::PostClick(c, 5, 5);
                     return Variant(0);
                 });
    // Trace: ShowModal fires OnShow, which types into the edit and queues a click. The click on
    // the mrOk button asks to close, but OnCloseQuery with Tries = 1 refuses and queues another
    // click. The second attempt, with Tries = 2, is allowed, so ShowModal returns mrOk and
    // F.ModalResult reads 1.
    auto r = CompileAndRun(*s, kFormScript);
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    // The first close was refused by OnCloseQuery, the second went through.
    EXPECT_EQ(Str(*s, "Out"), "ok;2;typed;1");
}

// Events fired on a control built by the script, with handlers of each
// adapter kind.
TEST(GuiModules, EventAdaptersWriteBackTheVarParameters)
{
    auto s = ModuleScript();
    gui::TForm form(nullptr);
    gui::TEdit edit(&form);
    edit.SetParent(&form);
    // AddObject exposes the native edit under the name Edit; the script only assigns handlers, and
    // the test then fires them from native code.
    s->AddObject("Edit", &edit);
    auto r = CompileAndRun(*s,
                           "procedure KeyDown(Sender: TObject; var Key: Integer; Shift: Integer);\n"
                           "begin\n"
                           "  Out := Out + 'down' + IntToStr(Key) + ',' + IntToStr(Shift) + ';';\n"
                           "  Key := 0;\n"
                           "end;\n"
                           "procedure KeyPress(Sender: TObject; var Key: String);\n"
                           "begin\n"
                           "  Out := Out + 'press' + Key + ';';\n"
                           "  if Key = 'a' then Key := 'b' else Key := '';\n"
                           "end;\n"
                           "procedure CanResize(Sender: TObject; var NewWidth, NewHeight: Integer; var Resize: Boolean);\n"
                           "begin\n"
                           "  NewWidth := NewWidth * 2; NewHeight := 7; Resize := False;\n"
                           "end;\n"
                           "procedure Short(Sender: TObject);\n"
                           "begin\n"
                           "  Out := Out + 'short;';\n"
                           "end;\n"
                           "procedure Mouse(Sender: TObject; Button, Shift, X, Y: Integer);\n"
                           "begin\n"
                           "  Out := Out + 'mouse' + IntToStr(Button) + ',' + IntToStr(X) + ',' + IntToStr(Y) + ';';\n"
                           "end;\n"
                           "begin\n"
                           "  Edit.OnKeyDown := 'KeyDown';\n"
                           "  Edit.OnKeyPress := 'KeyPress';\n"
                           "  Edit.OnCanResize := 'CanResize';\n"
                           "  Edit.OnKeyUp := 'Short';\n"
                           "  Edit.OnMouseDown := 'Mouse';\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    ASSERT_EQ(r.RuntimeError, "");
    // Assigning handler names by text must leave the native event callables set, or the calls
    // below would have nothing to run.
    ASSERT_TRUE(edit.OnKeyDown && edit.OnKeyPress && edit.OnCanResize && edit.OnKeyUp);

    uint16_t key = 65;
    // The native shift set {ssCtrl} reaches the script's Integer Shift parameter as 4, as the
    // expected 'down65,4' shows.
    edit.OnKeyDown(&edit, key, gui::TShiftState{gui::TShiftStateItem::ssCtrl});
    // The handler's Key := 0 is written back through the var parameter into the native uint16_t.
    EXPECT_EQ(key, 0);

    char16_t ch = u'a';
    // The native char16_t arrives as the one-letter string 'a', and the handler's 'b' is written
    // back as a char16_t.
    edit.OnKeyPress(&edit, ch);
    EXPECT_EQ(ch, u'b');
    // An empty string leaves the key as it was.
    ch = u'x';
    edit.OnKeyPress(&edit, ch);
    EXPECT_EQ(ch, u'x');

    // The handler doubles the width, 50 to 100, sets the height to 7 and clears Resize; all three
    // var parameters are written back.
    int w = 50, h = 20;
    bool resize = true;
    edit.OnCanResize(&edit, w, h, resize);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 7);
    EXPECT_FALSE(resize);

    // A handler declaring fewer parameters than the event writes back runs
    // and leaves the native arguments alone.
    key = 13;
    // Short takes only Sender, yet it still runs and appends 'short;' to Out.
    edit.OnKeyUp(&edit, key, {});
    EXPECT_EQ(key, 13);

    // Through the control's own input handling.
    gui::sim::MouseDown(&edit, gui::TMouseButton::mbRight, 3, 4);
    // Out records the handlers in firing order: key down, the two key presses, the key-up handler,
    // then the mouse handler.
    EXPECT_EQ(Str(*s, "Out"), "down65,4;pressa;pressx;short;mouse1,3,4;");
}

// The text '0' and an empty name both detach a handler (an empty name was
// refused as "Event handler must be a procedure").
TEST(GuiModules, AssigningTheTextZeroOrNoNameClearsAnEvent)
{
    // Each clearing text gets its own script and button, so what the first text left behind cannot
    // affect the second.
    for (const char* clear : {"'0'", "''"}) {
        auto s = ModuleScript();
        gui::TButton button(nullptr);
        s->AddObject("Btn", &button);
        auto r = CompileAndRun(*s,
                               "procedure Clicked(Sender: TObject);\nbegin\n  Out := Out + 'c';\nend;\n"
                               "begin\n  Btn.OnClick := 'Clicked';\nend.");
        ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
        ASSERT_TRUE(button.OnClick);
        // Firing the handler from native code before clearing proves it was attached, so the later
        // false really comes from the clear.
        button.OnClick(&button);
        EXPECT_EQ(Str(*s, "Out"), "c");
        // The clearing program runs in the same script object that attached the handler.
        r = CompileAndRun(*s, std::string("begin\n  Btn.OnClick := ") + clear + ";\nend.");
        ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
        EXPECT_EQ(r.RuntimeError, "") << clear;
        // The native OnClick must be an empty callable afterwards, not a handler that does
        // nothing.
        EXPECT_FALSE(button.OnClick) << clear;
    }
}

// A routine hooking a handler by the address operator: the handler's
// name was emptied after the routine's first call, so the second button
// was refused ("Event handler must be a procedure").
TEST(GuiModules, ARoutineHooksAHandlerOnEveryCall)
{
    auto s = ModuleScript();
    gui::TButton b1(nullptr), b2(nullptr), b3(nullptr);
    s->AddObject("Btn1", &b1);
    s->AddObject("Btn2", &b2);
    s->AddObject("Btn3", &b3);
    // Hook is called once for each of three buttons, each time taking the handler's address with
    // @; every button must end up with a working handler.
    auto r = CompileAndRun(*s,
                           "procedure Clicked(Sender: TObject);\nbegin\n  Out := Out + 'c';\nend;\n"
                           "procedure Hook(B: TButton);\nbegin\n  B.OnClick := @Clicked;\nend;\n"
                           "begin\n  Hook(Btn1);\n  Hook(Btn2);\n  Hook(Btn3);\nend.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
    EXPECT_EQ(r.RuntimeError, "");
    for (gui::TButton* b : {&b1, &b2, &b3}) {
        ASSERT_TRUE(b->OnClick);
        b->OnClick(b);
    }
    // One 'c' per button shows that every button's handler ran.
    EXPECT_EQ(Str(*s, "Out"), "ccc");
}

// Reports how long a new program takes to add every module; never fails.
// A form freed by the script in one of its own handlers ends the call that
// fired it quietly; an error raised in OnDestroy reaches the script's own
// except, and a parent among a control's children is a catchable error.
TEST(GuiModules, AFormFreedInItsOwnHandlersAndParentRingsStayTheScripts)
{
    // Name labels the case in failure traces, Body is spliced into a shared program, and Want is
    // what Out must hold before ' after' is appended.
    struct TCase {
        const char* Name;
        const char* Body;  // runs between "F := TForm.Create(nil);" and the end
        const char* Want;
    };
    // In the cases that free the form, the handler frees F while the call that fired it is still
    // running; that call must return normally, so the text after it is reached and no except
    // branch runs. The raising cases must reach the script's except with the message. The parent
    // ring must be refused, leaving A's parent unchanged.
    const TCase cases[] = {
        {"OnResize during SetBounds",
         "  F.OnResize := 'FreeF';\n"
         "  try F.SetBounds(0, 0, 300, 200); Out := 'set'; except Out := 'caught'; end;\n",
         "set"},
        {"OnShow during Show", "  F.OnShow := 'FreeF';\n  try F.Show; Out := 'shown'; except Out := 'caught'; end;\n",
         "shown"},
        {"OnHide during Hide",
         "  F.Show; F.OnHide := 'FreeF';\n  try F.Hide; Out := 'hidden'; except Out := 'caught'; end;\n", "hidden"},
        {"OnCloseQuery during Close",
         "  F.Show; F.OnCloseQuery := 'FreeQuery';\n  try F.Close; Out := 'closed'; except Out := 'caught'; end;\n",
         "closed"},
        {"OnClose during Close",
         "  F.Show; F.OnClose := 'FreeClose';\n  try F.Close; Out := 'closed'; except Out := 'caught'; end;\n",
         "closed"},
        {"OnDestroy raising",
         "  F.OnDestroy := 'Raise';\n"
         "  try F.Free; Out := 'freed'; except Out := 'caught: ' + ExceptionMessage; end;\n",
         "caught: boom in OnDestroy"},
        {"OnResize of an aligned child during SetBounds",
         "  B := TGroupBox.Create(F); B.Parent := F; B.Align := alClient; B.OnResize := 'FreeF';\n"
         "  try F.SetBounds(0, 0, 300, 300); Out := 'set'; except Out := 'caught'; end;\n",
         "set"},
        {"OnActivate during Show",
         "  F.OnActivate := 'FreeF';\n  try F.Show; Out := 'shown'; except Out := 'caught'; end;\n", "shown"},
        {"OnPaint",
         "  F.OnPaint := 'FreeF'; F.Show;\n"
         "  try Application.ProcessMessages; Out := 'painted'; except Out := 'caught'; end;\n",
         "painted"},
        {"OnExit while the focus moves",
         "  E := TEdit.Create(F); E.Parent := F; E2 := TEdit.Create(F); E2.Parent := F; E2.Top := 40;\n"
         "  F.Show; E.SetFocus; E.OnExit := 'FreeF';\n"
         "  try E2.SetFocus; Out := 'moved'; except Out := 'caught'; end;\n",
         "moved"},
        {"OnDestroy freeing the form again",
         "  F.OnDestroy := 'FreeF';\n  try F.Free; Out := 'freed'; except Out := 'caught'; end;\n", "freed"},
        {"OnDestroy of an owned form raising",
         "  G := TForm.Create(F); G.OnDestroy := 'Raise';\n"
         "  try F.Free; Out := 'freed'; except Out := 'caught: ' + ExceptionMessage; end;\n",
         "caught: boom in OnDestroy"},
        {"OnDestroy of an owned form freeing the owner",
         "  G := TForm.Create(F); G.OnDestroy := 'FreeF';\n  try F.Free; Out := 'freed'; except Out := 'caught'; end;\n",
         "freed"},
        {"a parent ring",
         "  A := TGroupBox.Create(F); A.Parent := F;\n"
         "  B := TGroupBox.Create(A); B.Parent := A;\n"
         "  try A.Parent := B; Out := 'ring accepted'; except Out := 'refused'; end;\n"
         "  if A.Parent = F then Out := Out + ' kept';\n"
         "  F.Free;\n",
         "refused kept"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto s = ModuleScript();
        // The shared header declares every variable any Body uses, plus handlers whose signatures
        // fit the events: FreeF for plain events, FreeQuery for OnCloseQuery, FreeClose for
        // OnClose, and Raise for the error case. The appended ' after' proves that the program
        // reached its end.
        const std::string text = std::string(
                                     "var F, G: TForm; A, B: TGroupBox; E, E2: TEdit;\n"
                                     "procedure FreeF(Sender: TObject); begin F.Free; end;\n"
                                     "procedure FreeQuery(Sender: TObject; var CanClose: Boolean); begin F.Free; end;\n"
                                     "procedure FreeClose(Sender: TObject; var Action: TCloseAction); begin F.Free; end;\n"
                                     "procedure Raise(Sender: TObject); begin RaiseException('boom in OnDestroy'); end;\n"
                                     "begin\n"
                                     "  F := TForm.Create(nil);\n") +
                                 c.Body + "  Out := Out + ' after';\nend.";
        auto r = CompileAndRun(*s, text);
        ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
        // No case may let an error escape the script uncaught, whatever the handler did to the
        // form.
        EXPECT_EQ(r.RuntimeError, "");
        // For example, the OnDestroy raising case must give 'caught: boom in OnDestroy after'.
        EXPECT_EQ(Str(*s, "Out"), std::string(c.Want) + " after");
    }
}

TEST(GuiModules, BenchmarkAddRTTI)
{
    // Registration happens once, before the clock starts, so only AddRTTI is timed.
    qs::qsRegisterBindingModules();
    const int rounds = 50;
    auto t0 = std::chrono::steady_clock::now();
    // Each round builds a new script and adds the RTTI once; the script is destroyed at the end of
    // the round, so its teardown is timed as well.
    for (int i = 0; i < rounds; ++i) {
        qs::TqsScript s(nullptr);
        s.AddRTTI();
    }
    // Total elapsed milliseconds divided by the 50 rounds; for example, 100 ms in all prints 2.000
    // ms per program.
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / rounds;
    std::printf("[ bench    ] AddRTTI with every module: %.3f ms per program\n", ms);
    // The figure is stored as a test property as well as printed; there is no assertion, so the
    // result never fails the test.
    RecordProperty("AddRTTIMs", std::to_string(ms));
}

} // namespace

namespace {

// Scripts size a bitmap one side at a time: the width set first must
// survive until the height arrives.
TEST(GuiModules, BitmapKeepsTheWidthSetBeforeTheHeight)
{
    // A bitmap with only one side set reports that side but stays Empty until the other side is
    // set.
    gui::TBitmap b;
    b.SetWidth(40);
    EXPECT_EQ(b.Width(), 40);
    EXPECT_TRUE(b.Empty());
    b.SetHeight(30);
    EXPECT_EQ(b.Width(), 40);
    EXPECT_EQ(b.Height(), 30);
    EXPECT_FALSE(b.Empty());
    // SetSize(0, 0) brings the width back to zero in a single call.
    b.SetSize(0, 0);
    EXPECT_EQ(b.Width(), 0);
}

// A script's bitmaps held their pixels outside the value budget: five of
// 20000 x 20000 took 8 GB before the system refused the sixth.  Their
// pixels count now: a size past the budget is refused before they are
// made, with an error the script catches, and freeing gives them back.
TEST(GuiModules, BitmapPixelsCountInTheValueBudget)
{
    // The budget object sets a 64 << 20 byte (67108864) limit that script values, bitmap pixels
    // included, must fit in while it is in scope.
    TValueBudget budget(64 << 20);
    auto s = ModuleScript();
    // Trace: bitmaps of 2000 x 2000 are created until one is refused, which must happen before k
    // reaches 8. The refused bitmap reads height 0. All k bitmaps are freed; an 8000 x 8000 size
    // is refused, while 100 x 8000 gives 800000 pixels. Three more 2000 x 2000 bitmaps then fit
    // again, because freeing gave the budget back.
    auto r = CompileAndRun(*s,
                           "var Bs: array[1..40] of TBitmap; B: TBitmap; i, k: Integer;\n"
                           "begin\n"
                           "  k := 0;\n"
                           "  try while k < 40 do begin k := k + 1; Bs[k] := TBitmap.Create;\n"
                           "    Bs[k].Width := 2000; Bs[k].Height := 2000 end\n"
                           "  except Out := ExceptionMessage end;\n"
                           "  if k < 8 then Out := Out + ' within';\n"
                           "  Out := Out + ' ' + IntToStr(Bs[k].Height);\n"
                           "  for i := 1 to k do Bs[i].Free;\n"
                           "  B := TBitmap.Create; B.Height := 8000;\n"
                           "  try B.Width := 8000 except Out := Out + ' ' + ExceptionMessage end;\n"
                           "  B.Width := 100; Out := Out + ' ' + IntToStr(B.Width * B.Height); B.Free;\n"
                           "  for i := 1 to 3 do begin Bs[i] := TBitmap.Create; Bs[i].Width := 2000; Bs[i].Height := 2000 end;\n"
                           "  for i := 1 to 3 do Bs[i].Free;\n"
                           "  Out := Out + ' again';\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    // ' within' appears because fewer than 8 bitmaps were reached, and the 0 is the height of the
    // bitmap that was refused.
    EXPECT_EQ(Str(*s, "Out"), "Out of memory within 0 Out of memory 800000 again");
}

} // namespace

namespace {

TEST(GuiModules, RecordedPictureReplaysScaledAndReadsBack)
{
    auto s = ModuleScript();
    // The gtest random seed is put into the temporary file name so that the file name can differ
    // between runs.
    std::string file = (std::filesystem::temp_directory_path() /
                        ("qs-meta-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".emf"))
                           .string();
    s->AddVariable("FileName", "String", Variant(file));
    // Trace: a 50 x 50 metafile records a blue square from 0 to 25, is saved, and is loaded into
    // M2. Stretched onto a 100 x 100 bitmap, the square covers 0 to 50, so (40, 40) reads blue
    // (16711680) and (70, 70) reads white. M2.Width reads 50, so the size survives the save and
    // the load.
    auto r = CompileAndRun(*s,
                           "var M, M2: TMetafile; C: TMetafileCanvas; B: TBitmap;\n"
                           "begin\n"
                           "  M := TMetafile.Create;\n"
                           "  M.Width := 50; M.Height := 50;\n"
                           "  C := TMetafileCanvas.Create(M, 0);\n"
                           "  C.Brush.Color := clBlue; C.Pen.Color := clBlue;\n"
                           "  C.Rectangle(0, 0, 25, 25);\n"
                           "  C.Free;\n"
                           "  M.SaveToFile(FileName);\n"
                           "  M2 := TMetafile.Create;\n"
                           "  M2.LoadFromFile(FileName);\n"
                           "  B := TBitmap.Create; B.Width := 100; B.Height := 100;\n"
                           "  B.Canvas.StretchDraw(0, 0, 100, 100, M2);\n"
                           "  Out := IntToStr(B.Canvas.Pixels[40, 40]) + ',' + IntToStr(B.Canvas.Pixels[70, 70]) + ',' + IntToStr(M2.Width);\n"
                           "  M.Free; M2.Free; B.Free;\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    // The quarter square fills the top-left quarter of the doubled picture.
    EXPECT_EQ(Str(*s, "Out"), "16711680,16777215,50");
    // The temporary file is removed once the script has read it back.
    std::remove(file.c_str());
}

} // namespace

namespace {

TEST(GuiModules, CommonDialogsExecuteWithTheirPublishedProperties)
{
    TScriptedDialogs dialogs;
    // The file answer accepts the dialog with a chosen name and filter index 2; the print answer
    // refuses, so P.Execute returns False, which BoolToStr shows as 0.
    dialogs.Service->FileAnswers = {{true, "/tmp/chosen.txt", 2, {}}};
    dialogs.Service->PrintAnswers = {{false, {}}};
    auto s = ModuleScript();
    // Both dialogs are owned by the data module, so D.Free at the end frees them along with it;
    // O.Owner.ClassName reads TDataModule.
    auto r = CompileAndRun(*s,
                           "var O: TOpenDialog; P: TPrinterSetupDialog; D: TDataModule;\n"
                           "begin\n"
                           "  D := TDataModule.Create(nil);\n"
                           "  O := TOpenDialog.Create(D);\n"
                           "  O.Title := 'Pick'; O.Filter := 'Text|*.txt|All|*'; O.Options := ofFileMustExist + ofHideReadOnly;\n"
                           "  if O.Execute then Out := O.FileName + ';' + IntToStr(O.FilterIndex);\n"
                           "  P := TPrinterSetupDialog.Create(D);\n"
                           "  Out := Out + ';' + BoolToStr(P.Execute) + ';' + O.Owner.ClassName;\n"
                           "  D.Free;\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "/tmp/chosen.txt;2;0;TDataModule");
    ASSERT_EQ(dialogs.Service->Calls.size(), 2u);
    // The service receives the Title, Filter and Options the script set, so the published
    // properties reach the native request.
    EXPECT_EQ(dialogs.Service->Calls[0].File.Title, "Pick");
    EXPECT_EQ(dialogs.Service->Calls[0].File.Filter, "Text|*.txt|All|*");
    EXPECT_EQ(dialogs.Service->Calls[0].File.Options,
              (gui::TOpenOptions{gui::TOpenOption::ofFileMustExist, gui::TOpenOption::ofHideReadOnly}));
    EXPECT_EQ(dialogs.Service->Calls[1].Kind, "Print");
}

// The descriptors serve any caller by name, not only scripts.
TEST(GuiModules, PublishedPropertiesByName)
{
    // The class descriptors are built without any script, so SetPropValue and GetPropValue can
    // find the properties by name below.
    gui::DescribeGuiClasses();
    gui::TFont font;
    // A set property is written from its text form, with the element names in brackets.
    rtl::SetPropValue(&font, "Style", Variant("[fsBold,fsItalic]"));
    rtl::SetPropValue(&font, "Name", Variant("Arial"));
    EXPECT_EQ(font.Style(), (gui::TFontStyles{gui::TFontStyle::fsBold, gui::TFontStyle::fsItalic}));
    EXPECT_EQ(rtl::VarToStr(rtl::GetPropValue(&font, "Name")), "Arial");
    gui::TForm form(nullptr);
    gui::TEdit edit(&form);
    // A dotted path reaches a property of the edit's Font object.
    rtl::SetPropValue(&edit, "Font.Color", Variant(static_cast<int32_t>(gui::clRed)));
    EXPECT_EQ(edit.Font()->Color(), gui::clRed);
    // An enumerated property is written from the element's name.
    rtl::SetPropValue(&form, "BorderStyle", Variant("bsDialog"));
    EXPECT_EQ(form.BorderStyle(), gui::TBorderStyle::bsDialog);
    EXPECT_EQ(edit.ClassType()->Name(), "TEdit");
    EXPECT_TRUE(edit.ClassType()->InheritsFrom("TWinControl"));
}

} // namespace

namespace {

TEST(GuiModules, ListsCombosAndTheApplication)
{
    auto s = ModuleScript();
    // Trace: the list box selects index 1, so Selected[1] is True, which BoolToStr gives as -1,
    // and SelCount reads -1. The combo's CommaText 'x,y' makes two items, so index 1 gives the
    // text 'y'. L.Parent.ClassName is TForm, and the ExeName check adds ';exe'.
    auto r = CompileAndRun(*s,
                           "var F: TForm; L: TListBox; C: TComboBox;\n"
                           "begin\n"
                           "  F := TForm.Create(nil);\n"
                           "  L := TListBox.Create(F); L.Parent := F;\n"
                           "  L.Items.Add('a'); L.Items.Add('b'); L.Items.Add('c');\n"
                           "  L.ItemIndex := 1;\n"
                           "  C := TComboBox.Create(F); C.Parent := F;\n"
                           "  C.Items.CommaText := 'x,y';\n"
                           "  C.ItemIndex := 1;\n"
                           "  Out := IntToStr(L.ItemIndex) + ',' + BoolToStr(L.Selected[1]) + ',' + IntToStr(L.SelCount) + ';' +\n"
                           "         C.Text + ',' + IntToStr(C.ItemIndex) + ';' + L.Parent.ClassName;\n"
                           "  Application.ProcessMessages;\n"
                           "  if Application.ExeName <> '' then Out := Out + ';exe';\n"
                           "  F.Free;\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "1,-1,-1;y,1;TForm;exe");
}

// A parent that is no windowed control is refused: by the compiler where
// the types are known, at run time with a message otherwise.
TEST(GuiModules, ParentMustBeAWindowedControl)
{
    auto s = ModuleScript();
    // X is a Variant, so the compiler cannot see that it holds a TLabel; the refusal can only
    // happen when the assignment runs.
    auto r = CompileAndRun(*s,
                           "var F: TForm; L: TLabel; B: TButton; X: Variant;\n"
                           "begin\n"
                           "  F := TForm.Create(nil);\n"
                           "  L := TLabel.Create(F); B := TButton.Create(F);\n"
                           "  try\n"
                           "    X := L;\n"
                           "    B.Parent := X;\n"
                           "  finally\n"
                           "    F.Free;\n"
                           "  end;\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    // The finally frees the form but does not catch the error, so the message still ends up in
    // RuntimeError.
    EXPECT_NE(r.RuntimeError.find("windowed control"), std::string::npos) << r.RuntimeError;
}

} // namespace

namespace {

// Misuse from a script ends in an error message or nothing, never a crash.
TEST(GuiModules, MisuseIsHarmless)
{
    struct TCase { const char* Name; const char* Body; const char* Error; };
    // Each Body is spliced into a program that declares C and B. An empty Error means the case
    // must finish with no runtime error; otherwise the runtime error must contain Error.
    for (TCase c : {TCase{"canvas without a device", "C := TCanvas.Create; C.Rectangle(0, 0, 10, 10); C.TextOut(1, 1, 'a'); "
                                                     "Out := IntToStr(C.Pixels[1, 1]); C.Free;", ""},
                    TCase{"draw nothing", "B := TBitmap.Create; B.Width := 5; B.Height := 5; B.Canvas.Draw(0, 0, nil); "
                                          "B.Canvas.StretchDraw(0, 0, 5, 5, nil); B.Free;", ""},
                    TCase{"metafile canvas without metafile", "C := TMetafileCanvas.Create(nil, 0);", "A metafile is expected"},
                    TCase{"bad dialog type", "MessageDlg('x', 9, mbOK, 0);", "Invalid message dialog type"},
                    TCase{"missing file", "B := TBitmap.Create; B.LoadFromFile('/nonexistent/x.bmp');", "x.bmp"}}) {
        auto s = ModuleScript();
        auto r = CompileAndRun(*s, std::string("var C: TCanvas; B: TBitmap;\nbegin\n  ") + c.Body + "\nend.");
        ASSERT_TRUE(r.Compiled) << c.Name << ": " << r.ErrorMsg << " at " << r.ErrorPos;
        // find with an empty Error always succeeds, matching at position 0, so this check alone
        // proves nothing for the error-free cases.
        EXPECT_NE(r.RuntimeError.find(c.Error), std::string::npos) << c.Name << ": " << r.RuntimeError;
        // For those cases the exact check below requires the runtime error to be empty.
        if (!*c.Error) { EXPECT_EQ(r.RuntimeError, "") << c.Name; }
    }
}

// A picture read from or saved to a pipe waited for a peer for good, and
// a device was read or written as a picture file: both are refused.
TEST(GuiModules, PicturesRefuseDevicesAndPipes)
{
    // The pipe is made in the temporary directory under a name built from the process id; Made
    // must report that it was created before it is used.
    tectest::TFifoPeer fifo((std::filesystem::temp_directory_path() /
                             ("tec-gui-modules-pipe-" + std::to_string(::getpid()))).string());
    ASSERT_TRUE(fifo.Made());
    // Both the named pipe and /dev/null are tried with the same three calls.
    for (const std::string& file : {fifo.Path(), std::string("/dev/null")}) {
        auto s = ModuleScript();
        // T appends which call failed and the exception message, so Out records the load, the save
        // and the picture load in that order.
        auto r = CompileAndRun(*s, "var B: TBitmap; P: TPicture;\n"
                                   "procedure T(n: String); begin Out := Out + n + ':' + ExceptionMessage + ' '; end;\n"
                                   "begin\n  B := TBitmap.Create; B.Width := 2; B.Height := 2; P := TPicture.Create;\n"
                                   "  try B.LoadFromFile('" + file + "') except T('load') end;\n"
                                   "  try B.SaveToFile('" + file + "') except T('save') end;\n"
                                   "  try P.LoadFromFile('" + file + "') except T('picture') end;\n"
                                   "end.");
        ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
        // Loading a bitmap and loading a picture share this open message; saving reports a create
        // failure with the same reason.
        const std::string open = "Cannot open file \"" + file + "\". Not a regular file";
        EXPECT_EQ(Str(*s, "Out"), "load:" + open + " save:Cannot create file \"" + file + "\". Not a regular file picture:" +
                                      open + " ")
            << file;
        // fifo.Released() must still read false after each file's three attempts.
        EXPECT_FALSE(fifo.Released()) << file;
    }
}

} // namespace

// An edit box's CharCase is a property scripts set and read, and typed
// letters follow it.

// Published properties of every kind, read and written by a script: a set
// as its bit mask, a class as the object, a Boolean, a string and a number,
// and a class name used as a typecast.
TEST(GuiModules, PublishedPropertyKindsFromAScript)
{
    // The form and edit are set up as in AddFormExposesTheFormAndItsComponents, with the edit
    // named CodeEdit.
    gui::TForm form(nullptr);
    form.SetName("EntryForm");
    auto* edit = new gui::TEdit(&form);
    edit->SetName("CodeEdit");
    edit->SetParent(&form);
    auto s = ModuleScript();
    s->AddForm(&form);
    // Trace: the set fsBold + fsItalic reads back as 3 ('s'); Visible False reads back as not
    // visible ('b'); Hint reads back as 'h'; f is the edit's own font object, so setting f.Size to
    // 14 shows on the edit ('c'); and the TFont(o) typecast reads the same size ('t').
    auto r = CompileAndRun(*s, "var f: TFont; o: TObject;\n"
                               "begin\n"
                               "  EntryForm.CodeEdit.Font.Style := fsBold + fsItalic;\n"
                               "  if EntryForm.CodeEdit.Font.Style = 3 then Out := 's';\n"
                               "  EntryForm.CodeEdit.Visible := False;\n"
                               "  if not EntryForm.CodeEdit.Visible then Out := Out + 'b';\n"
                               "  EntryForm.CodeEdit.Hint := 'h'; Out := Out + EntryForm.CodeEdit.Hint;\n"
                               "  f := EntryForm.CodeEdit.Font; f.Size := 14;\n"
                               "  if EntryForm.CodeEdit.Font.Size = 14 then Out := Out + 'c';\n"
                               "  o := f; if TFont(o).Size = 14 then Out := Out + 't';\n"
                               "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "sbhct");
    // The native checks confirm that the script changed the edit's own font and visibility, not
    // copies of them.
    EXPECT_EQ(edit->Font()->Style(), (gui::TFontStyles{gui::TFontStyle::fsBold, gui::TFontStyle::fsItalic}));
    EXPECT_FALSE(edit->Visible());
    EXPECT_EQ(edit->Font()->Size(), 14);
}

TEST(GuiModules, EditCharCaseFromAScript)
{
    gui::TForm form(nullptr);
    form.SetName("EntryForm");
    auto* edit = new gui::TEdit(&form);
    edit->SetName("CodeEdit");
    edit->SetParent(&form);
    auto s = ModuleScript();
    s->AddForm(&form);
    // CharCase is set and compared using the enumeration's name, ecUpperCase.
    auto r = CompileAndRun(*s, "begin\n  EntryForm.CodeEdit.CharCase := ecUpperCase;\n"
                               "  if EntryForm.CodeEdit.CharCase = ecUpperCase then Out := 'upper';\nend.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "upper");
    // The native edit holds the value the script set.
    EXPECT_EQ(edit->CharCase(), gui::TEditCharCase::ecUpperCase);
}

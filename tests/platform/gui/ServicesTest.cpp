// Dialogs through the scripted dialog service, exception display, the
// clipboard, desktop opening, pop-up menus and hints.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

using namespace gui;

namespace {

// Installs a scripted dialog service for one test.
struct Scripted : ::testing::Test {
    TScriptedDialogService* dialogs = nullptr;
    std::unique_ptr<IDialogService> previous;
    void SetUp() override
    {
        auto s = std::make_unique<TScriptedDialogService>();
        dialogs = s.get();
        previous = SetDialogService(std::move(s));
        Application->SetTitle("Tolmira Eclipse Calculator");
    }
    void TearDown() override { SetDialogService(std::move(previous)); }
};

using Dialogs = Scripted;
using Errors = Scripted;

} // namespace

TEST_F(Dialogs, MessageBoxesAnswerFromTheScriptAndAreRecorded)
{
    dialogs->MessageAnswers = {mrYes, mrCancel, IDNO};
    EXPECT_EQ(MessageDlg("Save changes?", TMsgDlgType::mtConfirmation, mbYesNoCancel()), mrYes);
    EXPECT_EQ(MessageDlgCaptions("Replace the map?", "Maps", TMsgDlgType::mtCustom, mbYesNoCancel(),
                                 {"Replace", "Keep", "Cancel"}),
              mrCancel);
    EXPECT_EQ(Application->MessageBox("Overwrite?", "", MB_YESNO | MB_ICONQUESTION), IDNO);
    ShowMessage("Done");
    ASSERT_EQ(dialogs->Calls.size(), 4u);
    EXPECT_EQ(dialogs->Calls[0].Caption, "Confirm");
    EXPECT_TRUE(dialogs->Calls[0].Buttons == mbYesNoCancel());
    EXPECT_EQ(dialogs->Calls[1].ButtonCaptions[0], "Replace");
    EXPECT_EQ(dialogs->Calls[2].Caption, "Tolmira Eclipse Calculator");   // the title when none is given
    EXPECT_EQ(dialogs->Calls[2].Flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(dialogs->Calls[3].Text, "Done");
}

// The desktop's own file dialog, set up offscreen and read without showing
// it: texts with "&" as access keys, the controls asked to hide, filter
// lines whose description already names the patterns shown once, and the
// suggested file name.
TEST(DesktopFileDialog, ShowsTheTextsAndHidesTheControlsAsked)
{
    TFileDialogRequest r;
    r.Save = true;
    r.InitialDir = "/tmp";
    r.Filter = "PNG files (*.png)|*.png|JPEG files (*.jpg)|*.jpg;*.jpeg|Bitmap files|*.bmp|All files (*.*)|*.*";
    r.FileName = "2024-04-08 total solar eclipse.png";
    r.OkButtonText = "&Save";
    r.CancelButtonText = "Cancel";
    r.LookInLabel = "Look &in";
    r.FileNameLabel = "File &name";
    r.FileTypeLabel = "File &type";
    TDesktopFileDialogView v = ViewDesktopFileDialog(r);
    EXPECT_EQ(v.LookIn.Text, "Look &in");
    EXPECT_EQ(v.FileName.Text, "File &name");
    EXPECT_EQ(v.FileType.Text, "File &type");
    for (const auto* item : {&v.LookIn, &v.FileName, &v.FileType}) {
        EXPECT_TRUE(item->Shown) << item->Text;
        EXPECT_TRUE(item->AccessKey) << item->Text;   // an access key, not a literal "&"
    }
    EXPECT_EQ(v.OkButton.Text, "&Save");
    EXPECT_TRUE(v.OkButton.Shown);
    EXPECT_TRUE(v.CancelButton.Shown);
    EXPECT_TRUE(v.LookInListShown && v.FileNameEditShown && v.FileTypeListShown);
    EXPECT_EQ(v.Filters, (std::vector<std::string>{"PNG files (*.png)", "JPEG files (*.jpg *.jpeg)",
                                                   "Bitmap files (*.bmp)", "All files (*.*)"}));
    EXPECT_EQ(v.FileNameText, "2024-04-08 total solar eclipse.png");

    // Each control hidden on its own, with its label.
    struct Case {
        TFileDialogControl control;
        bool TDesktopFileDialogView::*list;
        TDesktopFileDialogView::Item TDesktopFileDialogView::*label;
    } cases[] = {
        {TFileDialogControl::fdcLookIn, &TDesktopFileDialogView::LookInListShown, &TDesktopFileDialogView::LookIn},
        {TFileDialogControl::fdcFileName, &TDesktopFileDialogView::FileNameEditShown, &TDesktopFileDialogView::FileName},
        {TFileDialogControl::fdcFileType, &TDesktopFileDialogView::FileTypeListShown, &TDesktopFileDialogView::FileType},
        {TFileDialogControl::fdcOkButton, nullptr, &TDesktopFileDialogView::OkButton},
        {TFileDialogControl::fdcCancelButton, nullptr, &TDesktopFileDialogView::CancelButton},
    };
    for (const Case& c : cases) {
        TFileDialogRequest h = r;
        h.HiddenControls = {c.control};
        v = ViewDesktopFileDialog(h);
        EXPECT_FALSE((v.*c.label).Shown) << static_cast<int>(c.control);
        if (c.list) {
            EXPECT_FALSE(v.*c.list) << static_cast<int>(c.control);
        }
        // The others stay.
        const int shown = v.LookIn.Shown + v.FileName.Shown + v.FileType.Shown + v.OkButton.Shown + v.CancelButton.Shown;
        EXPECT_EQ(shown, 4) << static_cast<int>(c.control);
    }
}

TEST_F(Dialogs, FileDialogsPassTheirSettingsAndAddTheFilterExtension)
{
    TSaveDialog save(nullptr);
    save.Title = "Export map";
    save.Filter = "PNG image|*.png|JPEG image|*.jpg;*.jpeg|All files|*.*";
    save.FilterIndex = 2;
    save.DefaultExt = "png";
    save.InitialDir = "/tmp";
    save.OkButtonText = "Export";
    save.LookInLabel = "Look &in";
    save.HiddenControls = {TFileDialogControl::fdcFileType};
    save.Options.Include(TOpenOption::ofOverwritePrompt);
    struct Case {
        std::string typed;
        int filterIndex;
        std::string expected;
    };
    const Case cases[] = {
        {"/tmp/map", 1, "/tmp/map.png"},       // the chosen filter's extension
        {"/tmp/map", 2, "/tmp/map.jpg"},
        {"/tmp/map", 3, "/tmp/map.png"},       // "*.*": the default extension
        {"/tmp/map.bmp", 1, "/tmp/map.bmp"},   // an extension typed is kept
    };
    for (const Case& c : cases) {
        dialogs->FileAnswers.push_back({true, c.typed, c.filterIndex, {}});
        ASSERT_TRUE(save.Execute());
        EXPECT_EQ(save.FileName, c.expected) << c.typed << " " << c.filterIndex;
        EXPECT_EQ(save.FilterIndex, c.filterIndex);
    }
    const auto& req = dialogs->Calls.front().File;
    EXPECT_TRUE(req.Save);
    EXPECT_EQ(req.Title, "Export map");
    EXPECT_EQ(req.FilterIndex, 2);
    EXPECT_EQ(req.OkButtonText, "Export");
    EXPECT_EQ(req.LookInLabel, "Look &in");
    EXPECT_TRUE(req.HiddenControls == TFileDialogControls{TFileDialogControl::fdcFileType});
    EXPECT_TRUE(req.Options.Contains(TOpenOption::ofOverwritePrompt));

    // Cancel leaves the name as it was.
    TOpenDialog open(nullptr);
    open.FileName = "old.sec";
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(open.FileName, "old.sec");

    std::string dir = "/home";
    dialogs->FolderAnswers.push_back({true, "/tmp/maps"});
    EXPECT_TRUE(SelectDirectory("Maps folder", "", dir));
    EXPECT_EQ(dir, "/tmp/maps");
    TColorDialog colors(nullptr);
    dialogs->ColorAnswers.push_back({true, clTeal});
    EXPECT_TRUE(colors.Execute());
    EXPECT_EQ(colors.Color, clTeal);
}

TEST_F(Errors, AnExceptionInAHandlerIsShownAndTheProgramGoesOn)
{
    TForm form(nullptr);
    auto* b = new TButton(&form);
    b->SetParent(&form);
    b->OnClick = [](rtl::TObject*) { throw rtl::EConvertError("'abc' is not a valid integer value"); };
    auto* quiet = new TButton(&form);
    quiet->SetParent(&form);
    quiet->SetLeft(100);
    quiet->OnClick = [](rtl::TObject*) { rtl::Abort(); };
    form.Show();
    sim::Click(b, 5, 5);
    ASSERT_EQ(dialogs->Calls.size(), 1u);
    EXPECT_EQ(dialogs->Calls[0].Text, "'abc' is not a valid integer value.");
    EXPECT_EQ(dialogs->Calls[0].Flags, MB_OK | MB_ICONSTOP);
    sim::Click(quiet, 5, 5);                  // EAbort is silent
    EXPECT_EQ(dialogs->Calls.size(), 1u);
    // An application events component may take the errors over.
    TApplicationEvents events(nullptr);
    std::string seen;
    events.OnException = [&](rtl::TObject*, const std::exception& e) { seen = e.what(); };
    sim::Click(b, 5, 5);
    EXPECT_EQ(seen, "'abc' is not a valid integer value");
    EXPECT_EQ(dialogs->Calls.size(), 1u);
    form.Hide();
}

// Every message taken from the program's queue is shown to the
// application's OnMessage and then to each events component before it goes
// to its window; one that handles it keeps it from the window.
TEST(Application, PostedMessagesPassOnMessageFirst)
{
    TForm form(nullptr);
    std::vector<uint32_t> reached;
    struct Receiver : TWinControl {
        using TWinControl::TWinControl;
        std::vector<uint32_t>* reached = nullptr;
        void Dispatch(TMessage& m) override
        {
            if (m.Msg >= WM_USER && m.Msg <= WM_USER + 3) reached->push_back(m.Msg);
            TWinControl::Dispatch(m);
        }
    };
    auto* target = new Receiver(&form);
    target->reached = &reached;
    target->SetParent(&form);
    std::vector<std::string> seen;
    Application->OnMessage = [&](TMessage& m, bool& handled) {
        if (m.Msg >= WM_USER && m.Msg <= WM_USER + 3) seen.push_back("app " + std::to_string(m.Msg - WM_USER));
        handled = m.Msg == WM_USER + 1;
    };
    TApplicationEvents events(nullptr);
    events.OnMessage = [&](TMessage& m, bool& handled) {
        if (m.Msg >= WM_USER && m.Msg <= WM_USER + 3) seen.push_back("events " + std::to_string(m.Msg - WM_USER) + " " + std::to_string(m.WParam));
        handled = m.Msg == WM_USER + 2;
    };
    for (uint32_t k = 1; k <= 3; ++k) PostMessage(target->Handle(), WM_USER + k, 7, 0);
    Application->ProcessMessages();
    Application->OnMessage = nullptr;
    EXPECT_EQ(seen, (std::vector<std::string>{"app 1", "app 2", "events 2 7", "app 3", "events 3 7"}));
    EXPECT_EQ(reached, (std::vector<uint32_t>{WM_USER + 3}));
}

TEST(Clipboard, TextAndNamedFormats)
{
    Clipboard()->SetAsText("51.4779 N");
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_EQ(Clipboard()->AsText(), "51.4779 N");
    const TClipboardFormat cells = RegisterClipboardFormat("TExStringGrid Cells");
    EXPECT_EQ(RegisterClipboardFormat("TExStringGrid Cells"), cells);
    EXPECT_GE(cells, 0xC000u);
    Clipboard()->Open();
    Clipboard()->SetAsText("a\tb");
    Clipboard()->SetData(cells, {1, 2, 3});
    Clipboard()->Close();
    EXPECT_EQ(Clipboard()->AsText(), "a\tb");
    EXPECT_EQ(Clipboard()->GetData(cells), (std::vector<uint8_t>{1, 2, 3}));
    // The edit's paste takes the text.
    TForm form(nullptr);
    auto* e = new TEdit(&form);
    e->SetParent(&form);
    Clipboard()->SetAsText("Tolmira");
    e->Perform(WM_PASTE);
    EXPECT_EQ(e->Text(), "Tolmira");
}

// Shared blocks read back like copied content: the text as it was, a named
// format's bytes, and for "HTML Format" the whole description; a later set
// of the same kind replaces the block.
TEST(Clipboard, SharedBlocksReadBackAndGiveWay)
{
    const TClipboardFormat html = RegisterClipboardFormat("HTML Format");
    auto block = std::make_shared<const std::string>(
        "Version:1.0\r\nStartHTML:00000042\r\n<!DOCTYPE HTML><html>K\xc3\xb6pfe \xe2\x82\xac</html>");
    Clipboard()->Open();
    Clipboard()->SetSharedText(block);
    Clipboard()->SetSharedData(html, block);
    Clipboard()->Close();
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_TRUE(Clipboard()->HasFormat(html));
    EXPECT_EQ(Clipboard()->AsText(), *block);
    const std::vector<uint8_t> raw = Clipboard()->GetData(html);
    EXPECT_EQ(std::string(raw.begin(), raw.end()), *block);

    const TClipboardFormat cells = RegisterClipboardFormat("TExStringGrid Cells");
    Clipboard()->Open();
    Clipboard()->SetSharedData(cells, std::make_shared<const std::string>("\x01\x02"));
    Clipboard()->SetSharedText(block);
    Clipboard()->SetAsText("plain after all");
    Clipboard()->SetData(cells, {7});
    Clipboard()->Close();
    EXPECT_EQ(Clipboard()->AsText(), "plain after all");
    EXPECT_EQ(Clipboard()->GetData(cells), (std::vector<uint8_t>{7}));
    EXPECT_FALSE(Clipboard()->HasFormat(html));

    // Outside a bracket a shared set is a content of its own.
    Clipboard()->SetSharedText(std::make_shared<const std::string>("alone"));
    EXPECT_EQ(Clipboard()->AsText(), "alone");
    EXPECT_FALSE(Clipboard()->HasFormat(cells));
}

// A shared block comes back as the very block that was put there; bytes
// set another way, and a format that is absent, come back as a copy.
TEST(Clipboard, SharedDataIsReadWhereItLies)
{
    const TClipboardFormat cells = RegisterClipboardFormat("TExStringGrid Cells");
    auto block = std::make_shared<const std::string>(std::string("\x01\x00\x02", 3));
    Clipboard()->Open();
    Clipboard()->SetAsText("t");
    Clipboard()->SetSharedData(cells, block);
    Clipboard()->Close();
    EXPECT_EQ(Clipboard()->GetSharedData(cells), block);
    EXPECT_EQ(Clipboard()->GetData(cells), (std::vector<uint8_t>{1, 0, 2}));
    Clipboard()->SetData(cells, std::string_view("\x05\x06"));
    EXPECT_EQ(*Clipboard()->GetSharedData(cells), "\x05\x06");
    Clipboard()->SetAsText("only text");
    EXPECT_EQ(*Clipboard()->GetSharedData(cells), "");
}

TEST(Desktop, ShellOpenGoesThroughTheHandler)
{
    std::vector<std::string> opened;
    SetShellOpenHandler([&](const std::string& t) { opened.push_back(t); return true; });
    EXPECT_TRUE(ShellOpen("https://example.org/eclipses"));
    EXPECT_TRUE(ShellOpen("/tmp/doc.html"));
    SetShellOpenHandler(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/eclipses", "/tmp/doc.html"}));
}

namespace {

// Children of this process, zombies included.
int ChildProcesses()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: the command may hold blanks and ")".
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == ::getpid()) ++count;
    }
    return count;
}

// A stand-in for the desktop's opener, first on PATH for the test.
class FakeOpener {
public:
    FakeOpener()
        : Bin(std::filesystem::temp_directory_path() / ("tec-opener-" + std::to_string(::getpid()))),
          OldPath(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        std::filesystem::create_directories(Bin);
        setenv("PATH", (Bin.string() + ":" + OldPath).c_str(), 1);
    }
    ~FakeOpener()
    {
        setenv("PATH", OldPath.c_str(), 1);
        std::filesystem::remove_all(Bin);
    }
    void Body(const std::string& body)
    {
        const std::filesystem::path file = Bin / "xdg-open";
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
    // Runs the event loop until done() holds and no opener is left, also
    // none a zombie.  A hang guard only: far beyond the slowest opener.
    template <class Done>
    bool Settle(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            Application->ProcessMessages();
            if (done() && ChildProcesses() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::filesystem::path Bin;
    std::string OldPath;
};

} // namespace

// The desktop opener's answer counts whenever it comes: ShellOpen returns
// at once, and an opener that fails - at once, or long after any wait (a
// busy machine without a browser) - reports on the GUI thread.  None is
// left a zombie.
TEST(Desktop, ShellOpenReportsTheOpenersFailureWheneverItComes)
{
    FakeOpener opener;
    struct Case {
        const char* body;
        bool fails;
    } cases[] = {
        {"exit 3", true},                   // no method available for the file
        {"exit 0", false},                  // handed to the desktop's viewer
        {"[ -e \"$1\" ] || exit 2", true},  // the viewer's own complaint
        {"sleep 6; exit 3", true},          // no browser, on a busy machine
        {"sleep 2", false},                 // a viewer run in the foreground
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        opener.Body(c.body);
        int failures = 0;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(ShellOpen((opener.Bin / "missing.pdf").string(), [&] { ++failures; }));
        std::printf("  ShellOpen returned after %.3f s\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ASSERT_TRUE(opener.Settle([&] { return !c.fails || failures > 0; }));
        Application->ProcessMessages();
        EXPECT_EQ(failures, c.fails ? 1 : 0);
    }
}

// The message names what could not be opened and says where it is, also
// when the opener's failure comes long after the call.
TEST(Desktop, ShellOpenOrTellTellsALateFailure)
{
    FakeOpener opener;
    auto service = std::make_unique<TScriptedDialogService>();
    TScriptedDialogService* dialogs = service.get();
    SetDialogService(std::move(service));
    const std::string told = "No program was found to open /home/u/Table.pdf.\r\nThe file was exported there.";
    for (const char* body : {"exit 4", "sleep 6; exit 3"}) {
        SCOPED_TRACE(body);
        opener.Body(body);
        dialogs->Calls.clear();
        ShellOpenOrTell("/home/u/Table.pdf", "The file was exported there.");
        ASSERT_TRUE(opener.Settle([&] { return !dialogs->Calls.empty(); }));
        ASSERT_EQ(dialogs->Calls.size(), 1u);
        EXPECT_EQ(dialogs->Calls[0].Text, told);
    }
    // No opener at all: told at once.
    const std::string path = std::getenv("PATH");
    setenv("PATH", opener.Bin.string().c_str(), 1);
    std::filesystem::remove(opener.Bin / "xdg-open");
    dialogs->Calls.clear();
    EXPECT_FALSE(ShellOpenOrTell("/home/u/Table.pdf", "The file was exported there."));
    ASSERT_EQ(dialogs->Calls.size(), 1u);
    EXPECT_EQ(dialogs->Calls[0].Text, told);
    setenv("PATH", path.c_str(), 1);
    SetDialogService(nullptr);
}

TEST(Menus, RightClickOpensThePopupMenuAndItemsRunTheirAction)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 200);
    auto* pb = new TPaintBox(&form);
    pb->SetParent(&form);
    pb->SetBounds(10, 10, 100, 100);
    auto* menu = new TPopupMenu(&form);
    auto* edit = new TMenuItem(&form);
    edit->SetCaption("&Edit");
    auto* del = new TMenuItem(&form);
    del->SetCaption("&Delete");
    del->SetShortCut(ShortCut(VK_DELETE, {}));
    int deletes = 0;
    del->OnClick = [&](rtl::TObject*) { ++deletes; };
    menu->Items()->Add(edit);
    edit->Add(del);
    pb->SetPopupMenu(menu);
    int popups = 0;
    menu->OnPopup = [&](rtl::TObject*) { ++popups; };
    form.Show();
    sim::Click(pb, 30, 40, TMouseButton::mbRight);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(menu->PopupComponent(), pb);
    EXPECT_EQ(menu->PopupPoint(), pb->ClientToScreen({30, 40}));
    menu->CloseMenu();
    // The item's key works through the menu; a handler that takes the context
    // menu request keeps the menu shut.
    TMessage key{WM_KEYDOWN, VK_DELETE, 1, 0};
    EXPECT_TRUE(menu->IsShortCut(key));
    EXPECT_EQ(deletes, 1);
    pb->OnContextPopup = [](rtl::TObject*, TPoint, bool& handled) { handled = true; };
    sim::Click(pb, 30, 40, TMouseButton::mbRight);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(del->GetParentMenu(), menu);
    delete edit;                              // frees its sub-item too
    EXPECT_EQ(menu->Items()->Count(), 0);
    form.Hide();
}

TEST(Hints, MouseOverAControlSetsTheLongHintAndCanRefuseThePopup)
{
    TForm form(nullptr);
    auto* b = new TButton(&form);
    b->SetParent(&form);
    b->SetHint("Recalculate|Computes the map again");
    b->SetShowHint(true);
    auto* plain = new TPanel(&form);
    plain->SetParent(&form);
    plain->SetBounds(100, 0, 50, 50);
    std::vector<std::string> hints;
    Application->OnHint = [&](rtl::TObject*) { hints.push_back(Application->Hint()); };
    form.Show();
    sim::MouseMove(b, 5, 5);
    sim::MouseMove(plain, 5, 5);
    EXPECT_EQ(hints, (std::vector<std::string>{"Computes the map again", ""}));
    EXPECT_TRUE(Application->ShowControlHint(b, {5, 5}));
    EXPECT_EQ(Application->ShownHint(), "Recalculate");
    auto old = b->WindowProc;
    b->WindowProc = [&](TMessage& m) {
        if (m.Msg == CM_HINTSHOW) {
            reinterpret_cast<THintInfo*>(m.LParam)->HintStr = "changed";
            m.Result = 1;                  // refuse
            return;
        }
        old(m);
    };
    EXPECT_FALSE(Application->ShowControlHint(b, {5, 5}));
    b->WindowProc = old;
    Application->OnHint = nullptr;
    Application->CancelHint();
    form.Hide();
}

// A hint longer than a pop-up shows is cut after its last whole line or
// character, ends with "…", and its time-out growing with its length stops
// at the largest int.
TEST(Hints, LongHintsAreCutAndTheirTimeOutHeld)
{
    const std::string dots = "\xE2\x80\xA6";
    auto lines = [](int n, const char* end) {
        std::string t;
        for (int i = 0; i < n; ++i) t += "l" + std::to_string(i) + end;
        return t;
    };
    std::string cyrillic;
    for (int i = 0; i < kMaxHintChars + 10; ++i) cyrillic += "\xD0\xB6";  // "ж"
    const struct {
        const char* what;
        std::string text, shown;
    } cases[] = {
        {"short", "Recalculate", "Recalculate"},
        {"at the character limit", std::string(kMaxHintChars, 'x'), std::string(kMaxHintChars, 'x')},
        {"one character over", std::string(kMaxHintChars + 1, 'x'), std::string(kMaxHintChars, 'x') + dots},
        {"two-byte characters", cyrillic, cyrillic.substr(0, 2 * kMaxHintChars) + dots},
        {"stray continuation bytes", std::string(100'000, '\xB0'), std::string(kMaxHintChars, '\xB0') + dots},
        {"all lines, the last ended", lines(kMaxHintLines, "\n"), lines(kMaxHintLines, "\n")},
        {"one line over", lines(kMaxHintLines + 1, "\n"), lines(kMaxHintLines, "\n").substr(0, lines(kMaxHintLines, "\n").size() - 1) + dots},
        {"CR LF lines", lines(100, "\r\n"), lines(kMaxHintLines, "\r\n").substr(0, lines(kMaxHintLines, "\r\n").size() - 2) + dots},
        {"CR lines", lines(100, "\r"), lines(kMaxHintLines, "\r").substr(0, lines(kMaxHintLines, "\r").size() - 1) + dots},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CapHintText(c.text), c.shown);
    }
    EXPECT_EQ(HintHideTimeout(0, std::string(9'000'000, 'x'), 250), std::numeric_limits<int>::max());
    EXPECT_EQ(HintHideTimeout(2500, "abc", 250), 2500);
    EXPECT_EQ(HintHideTimeout(0, "\xD0\xB6\xD0\xB6", 250), 500);

    // Whatever the control's hint, the pop-up shows the cut text.
    TForm form(nullptr);
    auto* b = new TButton(&form);
    b->SetParent(&form);
    b->SetHint(std::string(3'000'000, 'w'));
    b->SetShowHint(true);
    form.Show();
    EXPECT_TRUE(Application->ShowControlHint(b, {5, 5}));
    EXPECT_EQ(Application->ShownHint(), std::string(kMaxHintChars, 'w') + dots);
    Application->CancelHint();
    form.Hide();
}

TEST(Hints, MouseEnterAndLeaveFollowThePointerAcrossGraphicControls)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto* a = new TLabel(&form);
    a->SetParent(&form);
    a->SetBounds(10, 10, 40, 20);
    a->SetAutoSize(false);
    a->SetHint("first label");
    auto* b = new TLabel(&form);
    b->SetParent(&form);
    b->SetBounds(100, 10, 40, 20);
    b->SetAutoSize(false);
    auto* status = new TStatusBar(&form);
    status->SetParent(&form);
    status->SetAutoHint(true);
    status->SetSimplePanel(true);
    std::vector<std::string> log;
    a->OnMouseEnter = [&](rtl::TObject*) { log.push_back("enter a"); };
    a->OnMouseLeave = [&](rtl::TObject*) { log.push_back("leave a"); };
    b->OnMouseEnter = [&](rtl::TObject*) { log.push_back("enter b"); };
    form.Show();
    sim::MouseMove(&form, 15, 15);
    EXPECT_EQ(status->SimpleText(), "first label");
    sim::MouseMove(&form, 20, 15);                 // still on a: nothing new
    sim::MouseMove(&form, 105, 15);
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "leave a", "enter b"}));
    EXPECT_TRUE(b->MouseInClient());
    EXPECT_EQ(status->SimpleText(), "");
    form.Hide();
}

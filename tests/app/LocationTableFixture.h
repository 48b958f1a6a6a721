// The main window's location table offscreen: the fixture and helpers
// shared by the table's tests and the tests of a place's eclipse lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/SEPaths.h"

namespace apptest::loctable {

using namespace app;
using namespace gui;

inline constexpr long double Deg = 3.14159265358979323846L / 180;
inline const TColor Grey = TColor(0x808080);

struct TPlace {
    const char* Name;
    double Lat, Lon;   // degrees, west positive
    int Zone = 0;      // seconds east
};

inline TObserverData* MakePlace(const TPlace& p)
{
    auto* o = new TObserverData;
    o->SetPlace(p.Name);
    o->SetGeoLongitude(p.Lon * Deg);
    o->SetGeoLatitude(p.Lat * Deg);
    o->SetStdTimeZone(p.Zone);
    return o;
}

// Published places of 2024 Apr 08 (the compute tests' figures).
inline const TPlace Findlay{"Findlay (USA)", 41.0341, 83.6523, -18000};
inline const TPlace Daytona{"Daytona Beach (USA)", 29.0181, 80.9481, -18000};

// Seconds of the day of an "hh:mm:ss" text.
inline int DaySeconds(const std::string& hms)
{
    int h = 0, m = 0, s = 0;
    EXPECT_EQ(std::sscanf(hms.c_str(), "%d:%d:%d", &h, &m, &s), 3) << hms;
    return h * 3600 + m * 60 + s;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", start)) {
        out.push_back(text.substr(start, p - start));
        start = p + 2;
    }
    out.push_back(text.substr(start));
    return out;
}

// Runs fn once the next modal dialog shows (from inside its loop).
inline void WhenShown(std::function<void(TCustomForm*)> fn)
{
    QueueInMainThread([fn] { fn(Screen->ActiveForm()); });
}

// Runs fn on the eclipses dialog once it shows and its first search has
// ended: after its own show handler.
template <class T>
void WhenListed(T* dlg, std::function<void(T*)> fn)
{
    auto show = dlg->OnShow;
    dlg->OnShow = [dlg, show, fn](rtl::TObject* sender) {
        // Copies first: putting the old handler back frees this one.
        T* const form = dlg;
        const auto restored = show;
        const auto then = fn;
        form->OnShow = restored;
        restored(sender);
        QueueInMainThread([form, then] { then(form); });
    };
}

class LocationTable : public MainWindow {
protected:
    int CatNo(TEventType type, const std::string& date)
    {
        db::TSQLiteTable* t = type == etSolarEclipse ? Form->CBE_SE : Form->CBE_LE;
        if (!t->Locate("DT", db::TFieldValue(date))) ADD_FAILURE() << "no eclipse of " << date;
        return static_cast<int>(t->FieldByName("CatNo")->AsInteger());
    }
    void Select(TEventType type, const std::string& date)
    {
        ASSERT_TRUE(Form->SelectCatalogueEntry(type, CatNo(type, date))) << date;
    }
    void SetPlaces(std::initializer_list<TPlace> places)
    {
        TObserverDataList& list = Form->LocationList();
        list.Clear();
        for (const TPlace& p : places) list.Add(MakePlace(p));
        Form->FillLocationTable();
    }
    grid::TExStringGrid* SG() { return Form->SG; }
    std::string Cell(int c, int r) { return SG()->Cells(c, r); }
    // What a cell is painted with, the selection aside, from whichever
    // source the grid takes it (stored properties or its paint events).
    struct TShownLook {
        TColor Brush = clNone, Font = clNone;
        bool Bold = false;
        TAlignment Align = TAlignment::taLeftJustify;
    };
    TShownLook Shown(int c, int r) { return Shown(SG(), c, r); }
    static TShownLook Shown(grid::TExStringGrid* g, int c, int r)
    {
        TBrush brush;
        TFont font;
        TColor to = clNone, mirror = clNone, mirrorTo = clNone;
        TShownLook look;
        gridbase::TVAlignment va{};
        bool ww = false;
        gridbase::TCellGradientDirection gd{};
        grid::TGridDrawState state;
        g->GetVisualProperties(c, r, state, false, false, false, brush, to, mirror, mirrorTo, font, look.Align, va,
                                  ww, gd);
        look.Brush = brush.Color();
        look.Font = font.Color();
        look.Bold = font.Style().Contains(TFontStyle::fsBold);
        return look;
    }
    bool Bold(int c, int r) { return Shown(c, r).Bold; }
    TColor FontColor(int c, int r) { return Shown(c, r).Font; }
    TAlignment Alignment(int c, int r) { return Shown(c, r).Align; }
    // A location list file with these places.
    std::string WriteList(const std::string& name, std::initializer_list<TPlace> places)
    {
        TObserverDataList list("List");
        for (const TPlace& p : places) list.Add(MakePlace(p));
        const std::string file = H(name);
        list.SaveToFile(file);
        return file;
    }
    void WriteDatabase(std::initializer_list<TPlace> places)
    {
        TObserverDataList list("Database");
        for (const TPlace& p : places) list.Add(MakePlace(p));
        list.SaveToFile(LocationsFile);
    }
    std::vector<std::string> Places()
    {
        std::vector<std::string> out;
        for (int i = 0; i < Form->LocationList().Count(); ++i) out.push_back(Form->LocationList()[i]->Place());
        return out;
    }
    std::string LastMessage() { return Dialogs->Calls.empty() ? "" : Dialogs->Calls.back().Text; }
};

} // namespace apptest::loctable

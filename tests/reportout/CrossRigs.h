// What the cross-tab tests share: sort arrays, key texts, a fake measurer
// (10 units a character by 20), a view on no band that uses it, and a
// cross-tab on a band of the engine rig.
#pragma once

#include <algorithm>
#include <string>

#include <functional>
#include <vector>

#include "reportout/qlrCross.h"
// The engine rig reads golden files from here; the cross-tab tests use none.
#ifndef TEST_DATA_DIR
#define TEST_DATA_DIR ""
#endif
#include "tests/report/EngineFixture.h"

namespace crosstest {

inline qlr::TqlrSortArray Sorts(qlr::TqlrCrossSortOrder first,
                                qlr::TqlrCrossSortOrder rest = qlr::TqlrCrossSortOrder::soAscending)
{
    qlr::TqlrSortArray s;
    s.fill(rest);
    s[0] = first;
    return s;
}

inline std::string Keys(const qlr::TqlrIndexCollection& c)
{
    std::string s;
    for (int i = 0; i < c.Count(); ++i) {
        if (i) s += " ";
        for (std::size_t l = 0; l < c.Items(i)->FIndexes.size(); ++l)
            s += (l ? "/" : "") + (c.Items(i)->FIndexes[l].IsNull() ? std::string("null") : rtl::VarToStr(c.Items(i)->FIndexes[l]));
    }
    return s;
}

// Measures a text as 10 units a character (at least one) by 20 units.
inline qlr::TqlrCrossSize FakeMeasure(qlr::TqlrCustomMemoView* m)
{
    const std::size_t n = std::max<std::size_t>(m->Text().size(), 1);
    return {static_cast<long double>(n * 10), 20};
}

// A view on no band with the fake measurer.
struct ViewRig {
    qlr::TqlrCrossView view{nullptr};
    ViewRig() { view.OnMeasureMemo = FakeMeasure; }
};

inline std::string Column(qlr::TqlrCustomCrossView& v, int column)
{
    std::string s;
    for (int r = 0; r < v.RowCount(); ++r) s += (r ? " " : "") + rtl::VarToStr(v.GetValue(r, column, 0));
    return s;
}

// A cross-tab on a one-row master band of the engine rig (a 377.95-unit
// square page), filled from the report's before-print event.
struct OutputRig : enginetest::Rig {
    qlr::TqlrCrossView* cross;
    std::function<void(qlr::TqlrCrossView&)> fill;
    explicit OutputRig(long double bandHeight = 20)
    {
        auto* band = Band<qlr::TqlrMasterData>("MasterData1", 0, bandHeight);
        band->SetRowCount(1);
        cross = new qlr::TqlrCrossView(band);
        cross->SetName("Cross1");
        cross->SetBounds(0, 0, 100, bandHeight);
        cross->OnMeasureMemo = FakeMeasure;
        report.OnBeforePrint = [this](qlr::TqlrReportComponent* c) {
            if (c == cross && fill) fill(*cross);
        };
    }
    // Texts of the cell objects of the recorded bands, a row per band.
    std::vector<std::string> RowsOn(int page)
    {
        std::vector<std::string> out;
        for (const auto& rec : pages->Pages[static_cast<std::size_t>(page)].Objects)
            if (rec.Name.empty() && rec.Children.find("Cross1Cell") != std::string::npos) out.push_back(rec.Children);
        return out;
    }
};

} // namespace crosstest

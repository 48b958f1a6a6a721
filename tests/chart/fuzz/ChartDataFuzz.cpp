// Fuzz target of the chart's data file: the input is written to a file and
// loaded as the program loads one (replacing the items, and appended to
// them), the ranges fitted to the items, the chart drawn into a bitmap in
// colour and in black and white, and the items listed as text.  A crash,
// undefined behaviour, a hang or an exhaustion of memory is a finding.  A
// million items draw in about 3 s (some 12 s under the sanitizers: the
// campaign's time limit is 30 s).
//
// The reader's limits (chart/PlotChartFiles.cpp, LoadData): at most
// MaxDataFileRecords records, each kind 1..9 or 12..16 and layer 1..16;
// coordinates and sizes of any value are drawn clamped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "chart/PlotChart.h"
#include "chart/PlotChartFiles.h"
#include "fuzz/FuzzSeeds.h"
#include "platform/gui/Forms.h"

using namespace chart;

namespace {

std::string TempFile(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

TPlotChart& Chart()
{
    static gui::TForm* form = [] {
        auto* f = new gui::TForm(nullptr);
        f->SetBounds(0, 0, 300, 200);
        return f;
    }();
    static TPlotChart* chart = [] {
        auto* c = new TPlotChart(form);
        c->SetParent(form);
        c->SetBounds(0, 0, 240, 160);
        return c;
    }();
    return *chart;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string file = TempFile("chart-fuzz.dat");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TPlotChart& chart = Chart();
    chart.ClearGraf();
    chart.LoadData(file, false);
    // Large files are drawn once: more passes would only repeat the work.
    const bool small = size <= 65536;
    if (small) chart.LoadData(file, true);
    chart.AutoRange(1, 5);
    gui::TBitmap bmp(240, 160, gui::TPixelFormat::pf24bit);
    chart.CopyToBitmap(&bmp, false);
    if (small) {
        chart.CopyToBitmap(&bmp, true);
        double dist = 0;
        chart.FindNearestItemScreen(100, 80, TrcItem::tkEverything, 255, dist);
    }
    const int listed = std::min(chart.NumItems(), 1000);
    uint8_t record[ItemRecordSize];
    for (int i = 0; i < listed; ++i) {
        ItemListing(chart.Items()[i], i);
        EncodeItemRecord(chart.Items()[i], record);
    }
    return 0;
}

namespace {

// One item of each kind the chart draws, as the chart saves them.
std::string EveryKind()
{
    const TrcItem kinds[] = {TrcItem::tkMarkAt,   TrcItem::tkLine,      TrcItem::tkLineto,  TrcItem::tkRect,
                             TrcItem::tkRectFrame, TrcItem::tk3DBar,    TrcItem::tkText,    TrcItem::tkMoveTo,
                             TrcItem::tkEllipse,  TrcItem::tkMoveRelPix, TrcItem::tkLineRelPix, TrcItem::tkArrow,
                             TrcItem::tkTextOfs,  TrcItem::tkRectRelPix};
    std::string bytes;
    int i = 0;
    for (TrcItem k : kinds) {
        TrcChartItem it{};
        const bool pixels = k == TrcItem::tkMoveRelPix || k == TrcItem::tkLineRelPix || k == TrcItem::tkRectRelPix;
        it.x = pixels ? 4 : 1700 + 0.1 * i;
        it.y = pixels ? -3 : 0.5 + 0.03 * i;
        it.x2 = pixels ? 6 : 1700.5 + 0.1 * i;
        it.y2 = pixels ? 5 : 0.7;
        it.Color = 0x0000FF;
        it.FillColor = 0x00FF00;
        it.ShadowColor = 0x808080;
        it.HiLightColor = 0xFFFFFF;
        it.PenStyle = static_cast<uint8_t>(i % 5);
        it.Tag = i;
        it.LWid = 1 + i % 3;
        it.ItemClass = static_cast<uint8_t>(i);
        it.ItemKind = k;
        it.Layer = 1 + i % 2;
        it.Transp = static_cast<uint8_t>(i % 2);
        it.FrameStyle = static_cast<uint8_t>(i % 4);
        SetItemText(it, "label " + std::to_string(i));
        it.SizeOrAngle = k == TrcItem::tk3DBar ? 30 : 8;
        it.Depth = 5;
        it.MarkOrAlign = static_cast<uint8_t>(i % 8);
        uint8_t record[ItemRecordSize];
        EncodeItemRecord(it, record);
        bytes.append(reinterpret_cast<const char*>(record), ItemRecordSize);
        ++i;
    }
    return bytes;
}

// A mark and a solid line to the next point.
std::string Series()
{
    std::string bytes;
    for (TrcItem k : {TrcItem::tkMarkAt, TrcItem::tkLineto}) {
        TrcChartItem it{};
        it.x = 1700.25;
        it.y = 0.5;
        it.Color = 0x0000FF;
        it.LWid = 1;
        it.ItemKind = k;
        it.Layer = 1;
        it.SizeOrAngle = 4;
        it.MarkOrAlign = 3;
        uint8_t record[ItemRecordSize];
        EncodeItemRecord(it, record);
        bytes.append(reinterpret_cast<const char*>(record), ItemRecordSize);
    }
    return bytes;
}

// Curves of a wide dashed pen from far off the plot to far off its other
// side: the canvas strokes only the dashes in view.
std::string DashedCurves(int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        for (TrcItem k : {TrcItem::tkMoveTo, TrcItem::tkLineto, TrcItem::tkLineto}) {
            TrcChartItem it{};
            const double far = k == TrcItem::tkMoveTo ? -1e9 : 1e9;
            it.x = far + i;
            it.y = k == TrcItem::tkLineto && bytes.size() % 2 ? far : -far;
            it.Color = 0x0000FF;
            it.PenStyle = static_cast<uint8_t>(1 + i % 4);
            it.LWid = static_cast<uint8_t>(2 + i % 3);
            it.ItemKind = k;
            it.Layer = 1;
            uint8_t record[ItemRecordSize];
            EncodeItemRecord(it, record);
            bytes.append(reinterpret_cast<const char*>(record), ItemRecordSize);
        }
    return bytes;
}

} // namespace

// Every field of every kind at its extreme values, a million items, and a
// file of one damaged record after many good ones.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace tecfuzz;
    const std::string every = EveryKind();
    add("every-kind.dat", every);
    const std::size_t n = every.size() / ItemRecordSize;
    for (std::size_t r = 0; r < n; ++r) {
        const std::size_t at = r * ItemRecordSize;
        std::vector<BinaryField> fields = {
            {at + 0, 8, true},  {at + 8, 8, true},  {at + 16, 8, true}, {at + 24, 8, true},
            {at + 32, 4},       {at + 36, 4},       {at + 48, 1},       {at + 52, 4},
            {at + 56, 4},       {at + 60, 1},       {at + 64, 4},       {at + 68, 1},
            {at + 69, 1},       {at + 70, 1},       {at + 88, 4},       {at + 92, 4},
            {at + 96, 1}};
        AddBinaryVariants(add, "kind" + std::to_string(r) + ".dat", every, fields);
    }
    // A million marks and solid lines, as a long computed series is drawn;
    // the other kinds ten thousand times (a dashed curve costs the graphics
    // library some 150 microseconds to stroke).
    add("many-items.dat", Repeat(Series(), kManyItems / 2));
    add("many-of-every-kind.dat", Repeat(every, 10000 / n + 1));
    add("dashed-curves.dat", DashedCurves(10000));
    add("damaged-last.dat", Repeat(every, 1000) + std::string(ItemRecordSize, '\xEE'));
    add("partial-record.dat", every + std::string(ItemRecordSize - 1, '\x01'));
}

// Damaged chart data files: read or refused, and whatever was read is drawn
// without crashing, hanging or asking for absurd memory.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "MalformedInputs.h"
#include "TestPaths.h"
#include "chart/PlotChart.h"
#include "chart/PlotChartFiles.h"
#include "chart/PlotScale.h"
#include "platform/gui/Forms.h"

TEC_LIMIT_ALLOCATIONS()

using namespace chart;

TEST(LoaderRobustness, ChartDataFiles)
{
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* chart = new TPlotChart(&form);
    chart->SetParent(&form);
    chart->SetBounds(0, 0, 240, 160);
    chart->MoveTo(1700, 0.5);
    chart->DrawTo(1701, 0.6);
    chart->MarkAt(1702, 0.4, 3);
    chart->Rectangle(1700, 0.1, 1701, 0.2);
    chart->Bar3D(1700.2, 0.1, 1700.4, 0.3, 5, 30);
    chart->Ellipse(1701, 0.5, 0.2, 0.1);
    chart->Arrow(1700, 0.9, 1702, 0.8, 6);
    chart->Text(1702, 0.7, 9, "label");
    const auto dir = tectest::ScratchDir("chart-robust");
    const std::string valid = (dir / "valid.dat").string(), damaged = (dir / "damaged.dat").string();
    chart->SaveData(valid);
    const std::string bytes = tectest::ReadText(valid);
    ASSERT_EQ(bytes.size(), 8u * ItemRecordSize);

    // Every field of the first records: coordinates, colours, widths,
    // sizes, depths and the text length.
    std::vector<std::size_t> fields;
    for (int rec : {0, 3, 4, 7})
        for (std::size_t at : {0, 4, 8, 16, 24, 32, 52, 56, 64, 68, 88, 92, 96})
            fields.push_back(static_cast<std::size_t>(rec) * ItemRecordSize + at);
    for (const auto& c : MalformedVariants(bytes, fields))
        ExpectReadsOrRaises(c, [&](const std::string& b) {
            std::ofstream(damaged, std::ios::binary) << b;
            chart->LoadData(damaged, false);
            gui::TBitmap out(240, 160, gui::TPixelFormat::pf24bit);
            chart->CopyToBitmap(&out, false);
            (void)chart->NumItems();
        });
    // Doubles that are no numbers or far out.
    for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e308, -1e308}) {
        for (std::size_t at : {0, 8, 16, 24}) {
            std::string b = bytes;
            for (int rec = 0; rec < 8; ++rec) std::memcpy(b.data() + rec * ItemRecordSize + at, &v, sizeof v);
            ExpectReadsOrRaises({"double " + std::to_string(v) + " at " + std::to_string(at), b},
                                [&](const std::string& d) {
                                    std::ofstream(damaged, std::ios::binary) << d;
                                    chart->LoadData(damaged, false);
                                    gui::TBitmap out(240, 160, gui::TPixelFormat::pf24bit);
                                    chart->CopyToBitmap(&out, false);
                                });
        }
    }
}

namespace {

struct SmallChart {
    gui::TForm form{nullptr};
    TPlotChart* chart;
    SmallChart()
    {
        form.SetBounds(0, 0, 300, 200);
        chart = new TPlotChart(&form);
        chart->SetParent(&form);
        chart->SetBounds(0, 0, 240, 160);
    }
};

} // namespace

// A data file with an arrow head of 4e8 pixels and pixel offsets of 1e300
// draws without absurd memory, as offsets held at the drawing limit would
// (NaN as none).
TEST(LoaderRobustness, HugeArrowHeadsAndPixelOffsetsDrawClamped)
{
    SmallChart c;
    c.chart->MoveTo(1700, 0.5);
    c.chart->DrawToRelPix(5, 5);
    c.chart->MoveToRelPix(3, 3);
    c.chart->DrawToRelPix(5, 5);
    c.chart->RectangleRelPix(1700, 0.5, 4, 4);
    c.chart->Arrow(1700, 0.9, 1702, 0.8, 6);
    const auto dir = tectest::ScratchDir("chart-huge-items");
    const std::string file = (dir / "huge.dat").string();
    c.chart->SaveData(file);
    const std::string saved = tectest::ReadText(file);
    const std::size_t n = saved.size() / ItemRecordSize;
    ASSERT_EQ(n, 6u);
    // The file with every pixel offset set to +-offset (by record), drawn.
    auto drawn = [&](double offset, double offsetY, int32_t head) {
        std::string bytes = saved;
        for (std::size_t i = 0; i < n; ++i) {
            TrcChartItem item;
            EXPECT_TRUE(DecodeItemRecord(reinterpret_cast<const uint8_t*>(bytes.data()) + i * ItemRecordSize, item));
            if (item.ItemKind == TrcItem::tkArrow) item.SizeOrAngle = head;
            if (item.ItemKind == TrcItem::tkLineRelPix || item.ItemKind == TrcItem::tkMoveRelPix ||
                item.ItemKind == TrcItem::tkRectRelPix) {
                item.x = i % 2 ? offset : -offset;
                item.y = offsetY;
                item.x2 = item.y2 = offset;
            }
            EncodeItemRecord(item, reinterpret_cast<uint8_t*>(bytes.data()) + i * ItemRecordSize);
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        std::vector<gui::TColor> pixels;
        ExpectReadsOrRaises({"offset " + std::to_string(offset) + " head " + std::to_string(head), bytes},
                            [&](const std::string&) {
                                c.chart->LoadData(file, false);
                                EXPECT_EQ(c.chart->NumItems(), 6);
                                gui::TBitmap out(240, 160, gui::TPixelFormat::pf24bit);
                                c.chart->CopyToBitmap(&out, false);
                                for (int y = 0; y < 160; ++y)
                                    for (int x = 0; x < 240; ++x) pixels.push_back(out.Canvas()->Pixels(x, y));
                            });
        return pixels;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(drawn(1e300, 1e300, 6), drawn(1e5, 1e5, 6));
    EXPECT_EQ(drawn(1e300, nan, 6), drawn(1e5, 0, 6));
    EXPECT_EQ(drawn(nan, nan, 6), drawn(0, 0, 6));
    EXPECT_FALSE(drawn(4, 4, 400000000).empty());
}

// A 20 GB data file whose first record is damaged is refused at once: no
// room is taken for records before they are read.
TEST(LoaderRobustness, HugeDataFileIsNotReservedBeforeReading)
{
    SmallChart c;
    c.chart->MoveTo(1700, 0.5);
    const auto dir = tectest::ScratchDir("chart-huge-file");
    const std::string file = (dir / "sparse.dat").string();
    c.chart->SaveData(file);
    {
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(61);   // the item kind
        f.put(char(0xEE));
    }
    std::error_code ec;
    std::filesystem::resize_file(file, std::uintmax_t{20} << 30, ec);
    if (ec) GTEST_SKIP() << "no sparse file here: " << ec.message();
    ExpectReadsOrRaises({"20 GB", ""}, [&](const std::string&) { c.chart->LoadData(file, false); });
    EXPECT_EQ(c.chart->NumItems(), 1);
    std::filesystem::remove(file, ec);
}

// A data file of good records beyond the record limit is refused before it
// is read (as a damaged one is: silently, the items as they were), so that a
// file of any size cannot take the memory of its records.
TEST(LoaderRobustness, DataFileBeyondTheRecordLimitIsRefused)
{
    SmallChart c;
    c.chart->MarkAt(1700, 0.5, 3);
    const auto dir = tectest::ScratchDir("chart-record-limit");
    const std::string file = (dir / "many.dat").string();
    c.chart->SaveData(file);
    const std::string record = tectest::ReadText(file);
    ASSERT_EQ(record.size(), std::size_t(ItemRecordSize));
    {
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(MaxDataFileRecords + 1) * ItemRecordSize);
        for (std::int64_t i = 0; i <= MaxDataFileRecords; ++i) bytes += record;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    c.chart->Line(1700, 0.1, 1701, 0.2);
    c.chart->LoadData(file, false);
    EXPECT_EQ(c.chart->NumItems(), 2);
    c.chart->LoadData(file, true);
    EXPECT_EQ(c.chart->NumItems(), 2);
    std::error_code ec;
    std::filesystem::resize_file(file, 3 * ItemRecordSize, ec);
    c.chart->LoadData(file, true);
    EXPECT_EQ(c.chart->NumItems(), 5);
    std::filesystem::remove(file, ec);
}

// The listing of pixel offsets beyond any integer (a damaged file's) writes
// them whole, with their sign, instead of a wrapped-round integer.
TEST(LoaderRobustness, ListingOfHugePixelOffsets)
{
    TrcChartItem it{};
    it.ItemKind = TrcItem::tkRectRelPix;
    it.Layer = 1;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x2, y2;
        const char* dxdy;
    };
    const Case cases[] = {
        {12.6, -3.4, "dx/dy: 13/-3\r\n"},
        {1e19, -1e19, "dx/dy: 10000000000000000000/-10000000000000000000\r\n"},
        {nan, std::numeric_limits<double>::infinity(), "dx/dy: nan/inf\r\n"},
    };
    for (const Case& c : cases) {
        it.x2 = c.x2;
        it.y2 = c.y2;
        const std::string listing = ItemListing(it, 0);
        EXPECT_NE(listing.find(c.dxdy), std::string::npos) << listing;
    }
    it.x2 = 1e308;
    const std::string listing = ItemListing(it, 0);
    EXPECT_NE(listing.find("dx/dy: 1000000000000000010979"), std::string::npos) << listing;
}

// NaN and infinite range limits are refused: the ranges stay as they were.
TEST(LoaderRobustness, NonFiniteRangeLimitsAreRefused)
{
    SmallChart c;
    c.chart->SetRange(1, 10, 20, 30, 40);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const double v : {nan, inf, -inf}) {
        SCOPED_TRACE(v);
        c.chart->SetRange(1, v, 20, 30, 40);
        c.chart->SetRange(1, 10, 20, 30, v);
        c.chart->Scale1X()->SetRangeLow(v);
        c.chart->Scale1X()->SetRangeHigh(v);
        EXPECT_EQ(c.chart->Scale1X()->RangeLow(), 10);
        EXPECT_EQ(c.chart->Scale1X()->RangeHigh(), 30);
        EXPECT_EQ(c.chart->Scale1Y()->RangeLow(), 20);
        EXPECT_EQ(c.chart->Scale1Y()->RangeHigh(), 40);

        TScale scale(nullptr);
        scale.SetRange(1, 2);
        scale.SetRangeLow(v);
        scale.SetRangeHigh(v);
        scale.SetRange(v, 5);
        EXPECT_EQ(scale.RangeLow(), 1);
        EXPECT_EQ(scale.RangeHigh(), 2);
    }
}

// The chart's data files: the record layout byte by byte, saving and
// loading with their sizes and refusals, and the text listing.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "FailingSaves.h"
#include "TestPaths.h"
#include "chart/PlotChart.h"
#include "chart/PlotChartFiles.h"
#include "platform/gui/Forms.h"

using namespace chart;
namespace fs = std::filesystem;

namespace {

struct TFilesFixture {
    std::unique_ptr<gui::TForm> Form = std::make_unique<gui::TForm>(nullptr);
    TPlotChart* Chart = new TPlotChart(Form.get());
    fs::path Dir = tectest::ScratchDir("chart-files");
    TFilesFixture() { Chart->SetParent(Form.get()); }
};

std::string Bytes(const uint8_t* p, int n) { return std::string(reinterpret_cast<const char*>(p), n); }

std::string LE(uint64_t v, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

} // namespace

TEST(ChartFiles, RecordFieldsAtTheirOffsets)
{
    TrcChartItem it{};
    it.x = 1.5;          // 3FF8000000000000
    it.y = -2;           // C000000000000000
    it.x2 = 0.25;        // 3FD0000000000000
    it.y2 = 1700;        // 409A900000000000
    it.Color = 0x00112233;
    it.FillColor = 0xFF00000F;
    it.ShadowColor = 0x00808080;
    it.HiLightColor = 0x00FFFFFF;
    it.PenStyle = 2;
    it.Tag = -7;
    it.LWid = 3;
    it.ItemClass = 254;
    it.ItemKind = TrcItem::tkTextOfs;
    it.Layer = 16;
    it.Transp = 1;
    it.FrameStyle = 5;
    SetItemText(it, "abc", 15);
    it.SizeOrAngle = 12;
    it.Depth = -1;
    it.MarkOrAlign = 2;
    uint8_t r[ItemRecordSize];
    EncodeItemRecord(it, r);
    EXPECT_EQ(Bytes(r + 0, 8), LE(0x3FF8000000000000ull, 8));
    EXPECT_EQ(Bytes(r + 8, 8), LE(0xC000000000000000ull, 8));
    EXPECT_EQ(Bytes(r + 16, 8), LE(0x3FD0000000000000ull, 8));
    EXPECT_EQ(Bytes(r + 24, 8), LE(0x409A900000000000ull, 8));
    EXPECT_EQ(Bytes(r + 32, 4), LE(0x00112233, 4));
    EXPECT_EQ(Bytes(r + 36, 4), LE(0xFF00000F, 4));
    EXPECT_EQ(Bytes(r + 40, 4), LE(0x00808080, 4));
    EXPECT_EQ(Bytes(r + 44, 4), LE(0x00FFFFFF, 4));
    EXPECT_EQ(r[48], 2);
    EXPECT_EQ(Bytes(r + 52, 4), LE(0xFFFFFFF9, 4));
    EXPECT_EQ(Bytes(r + 56, 4), LE(3, 4));
    EXPECT_EQ(r[60], 254);
    EXPECT_EQ(r[61], 15);
    EXPECT_EQ(Bytes(r + 64, 4), LE(16, 4));
    EXPECT_EQ(r[68], 1);
    EXPECT_EQ(r[69], 5);
    EXPECT_EQ(r[70], 3);
    EXPECT_EQ(Bytes(r + 71, 3), "abc");
    EXPECT_EQ(Bytes(r + 88, 4), LE(12, 4));
    EXPECT_EQ(Bytes(r + 92, 4), LE(0xFFFFFFFF, 4));
    EXPECT_EQ(r[96], 2);

    TrcChartItem back;
    ASSERT_TRUE(DecodeItemRecord(r, back));
    EXPECT_EQ(std::memcmp(&back, &it, sizeof it), 0);
    // Kinds the chart does not draw, and layers outside 1..16, are refused.
    for (uint8_t kind : {0, 10, 11, 17}) {
        r[61] = kind;
        EXPECT_FALSE(DecodeItemRecord(r, back)) << int(kind);
    }
    r[61] = 1;
    r[64] = 0;
    EXPECT_FALSE(DecodeItemRecord(r, back));
}

TEST(ChartFiles, SaveAndLoadSizesAppendAndRefusals)
{
    TFilesFixture f;
    TPlotChart& c = *f.Chart;
    const std::string empty = (f.Dir / "empty.dat").string(), three = (f.Dir / "three.dat").string();
    c.SaveData(empty);
    EXPECT_EQ(fs::file_size(empty), 0u);

    c.MoveTo(1700, 0.5);
    c.DrawTo(1701, 0.6);
    c.Text(1702, 0.7, 9, "label");
    c.SaveData(three);
    ASSERT_EQ(fs::file_size(three), 312u);

    // Round trip: the same items.
    TPlotChart* other = new TPlotChart(f.Form.get());
    other->LoadData(three, false);
    ASSERT_EQ(other->NumItems(), 3);
    for (int i = 0; i < 3; ++i) {
        const TrcChartItem a = c.GetItemParams(i), b = other->GetItemParams(i);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
    }

    // Appending into two items: five, the new ones last, capacity five.
    c.RemoveLastItem();
    c.LoadData(three, true);
    EXPECT_EQ(c.NumItems(), 5);
    EXPECT_EQ(c.Items().NumAllocated(), 5);
    EXPECT_EQ(c.TypeOfLastItem(), TrcItem::tkText);
    EXPECT_EQ(c.GetItemParams(2).ItemKind, TrcItem::tkMoveTo);

    // A trailing partial record is ignored.
    {
        std::string bytes = tectest::ReadText(three).substr(0, 200);
        std::ofstream(f.Dir / "partial.dat", std::ios::binary) << bytes;
    }
    other->LoadData((f.Dir / "partial.dat").string(), false);
    EXPECT_EQ(other->NumItems(), 1);

    // A record the chart cannot draw (a selector kind, layer 0 or 17) is
    // skipped; the records around it load.
    for (auto [offset, value] : {std::pair{61, 10}, std::pair{61, 11}, std::pair{64, 0}, std::pair{64, 17}}) {
        SCOPED_TRACE(std::to_string(offset) + ": " + std::to_string(value));
        std::string bytes = tectest::ReadText(three);
        bytes[ItemRecordSize + offset] = static_cast<char>(value);
        std::ofstream(f.Dir / "bad.dat", std::ios::binary) << bytes;
        c.LoadData((f.Dir / "bad.dat").string(), false);
        ASSERT_EQ(c.NumItems(), 2);
        EXPECT_EQ(c.GetItemParams(0).ItemKind, TrcItem::tkMoveTo);
        EXPECT_EQ(c.GetItemParams(1).ItemKind, TrcItem::tkText);
        c.LoadData((f.Dir / "bad.dat").string(), true);
        EXPECT_EQ(c.NumItems(), 4);
        c.LoadData(three, false);
    }
    c.LoadData(three, true);
    c.RemoveLastItem();
    ASSERT_EQ(c.NumItems(), 5);
    // A missing file or a folder changes nothing; an empty one empties the list.
    c.LoadData((f.Dir / "missing.dat").string(), false);
    EXPECT_EQ(c.NumItems(), 5);
    fs::create_directory(f.Dir / "folder.dat");
    c.LoadData((f.Dir / "folder.dat").string(), false);
    EXPECT_EQ(c.NumItems(), 5);
    c.LoadData(empty, false);
    EXPECT_EQ(c.NumItems(), 0);
}

// SetItemParams and Items().Append take only what the chart draws and its
// file reads back: a selector kind or a layer outside 1..16 leaves the item
// as it was and is not appended, so a chart saved after editing and
// appending items loads back whole.
TEST(ChartFiles, EditedItemsSaveAndLoadBackWhole)
{
    TFilesFixture f;
    TPlotChart& c = *f.Chart;
    c.MoveTo(1700, 0.5);
    c.DrawTo(1701, 0.6);
    c.Text(1702, 0.7, 9, "label");
    const TrcChartItem before = c.GetItemParams(1);
    for (auto [kind, layer] : {std::pair{TrcItem::tkNone, 1}, std::pair{TrcItem::tkEverything, 1},
                               std::pair{TrcItem::tkNotMoveTo, 1}, std::pair{static_cast<TrcItem>(17), 1},
                               std::pair{static_cast<TrcItem>(200), 1}, std::pair{TrcItem::tkLineto, 0},
                               std::pair{TrcItem::tkLineto, 17}, std::pair{TrcItem::tkLineto, -1}}) {
        TrcChartItem edited = before;
        edited.ItemKind = kind;
        edited.Layer = layer;
        c.SetItemParams(1, edited);
        const TrcChartItem now = c.GetItemParams(1);
        EXPECT_EQ(std::memcmp(&now, &before, sizeof now), 0) << static_cast<int>(kind) << " layer " << layer;
        c.Items().Append(edited);
        EXPECT_EQ(c.NumItems(), 3) << static_cast<int>(kind) << " layer " << layer;
    }
    TrcChartItem moved = before;
    moved.Layer = 16;
    moved.ItemKind = TrcItem::tkRectRelPix;
    c.SetItemParams(1, moved);
    EXPECT_EQ(c.GetItemParams(1).Layer, 16);

    const std::string file = (f.Dir / "edited.dat").string();
    c.SaveData(file);
    TPlotChart* other = new TPlotChart(f.Form.get());
    other->LoadData(file, false);
    ASSERT_EQ(other->NumItems(), 3);
    EXPECT_EQ(other->GetItemParams(1).ItemKind, TrcItem::tkRectRelPix);
    EXPECT_EQ(other->GetItemParams(1).Layer, 16);
}

// A text length past the 17 characters is cut when stored, edited or
// appended, so the saved items read back as the chart holds them.
TEST(ChartFiles, TextLengthIsCutWhereTheReaderCutsIt)
{
    TFilesFixture f;
    TPlotChart& c = *f.Chart;
    c.Text(1.5, 2.5, 10, "a long text over the limit");
    TrcChartItem it = c.GetItemParams(0);
    it.TextLen = 200;
    c.SetItemParams(0, it);
    EXPECT_EQ(c.GetItemParams(0).TextLen, sizeof it.TextChars);
    it.TextLen = 40;
    c.Items().Append(it);
    EXPECT_EQ(c.GetItemParams(1).TextLen, sizeof it.TextChars);

    const std::string file = (f.Dir / "text.dat").string();
    c.SaveData(file);
    TPlotChart* other = new TPlotChart(f.Form.get());
    other->LoadData(file, false);
    ASSERT_EQ(other->NumItems(), 2);
    for (int i = 0; i < 2; ++i) {
        const TrcChartItem a = c.GetItemParams(i), b = other->GetItemParams(i);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
    }
}

// One limit for the list and its file: a chart holds as many items as its
// data file may carry and ignores the next append, saves them all and loads
// them back whole; a load that would take a list past it leaves it as it was.
TEST(ChartFiles, TheListHoldsWhatItsFileCarries)
{
    TFilesFixture f;
    TPlotChart& c = *f.Chart;
    c.SetSuppressPaint(true);
    const int limit = static_cast<int>(MaxDataFileRecords);
    const std::string full = (f.Dir / "full.dat").string(), saved = (f.Dir / "saved.dat").string();
    {
        c.MoveTo(1, 1);
        c.SaveData(full);
        const std::string record = tectest::ReadText(full);
        ASSERT_EQ(record.size(), std::size_t(ItemRecordSize));
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(limit) * ItemRecordSize);
        for (int i = 0; i < limit; ++i) bytes += record;
        std::ofstream(full, std::ios::binary | std::ios::trunc) << bytes;
    }
    c.LoadData(full, false);
    ASSERT_EQ(c.NumItems(), limit);
    // Past the limit nothing is appended, and the last item keeps what the
    // calls completing an item would have set.
    const TrcChartItem last = c.GetItemParams(limit - 1);
    c.MoveTo(-1, -1);
    c.MarkAt(-1, -1, 7);
    c.Text(-1, -1, 12, "past");
    c.RectFrame(-1, -1, 1, 1, TFrameStyle::fsRaised, 5, 6);
    EXPECT_EQ(c.NumItems(), limit);
    const TrcChartItem lastNow = c.GetItemParams(limit - 1);
    EXPECT_EQ(std::memcmp(&lastNow, &last, sizeof last), 0);
    c.SaveData(saved);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(saved)), MaxDataFileRecords * ItemRecordSize);

    c.ClearGraf();
    c.MoveTo(5, 5);
    c.LoadData(full, true);   // one item too many after it
    EXPECT_EQ(c.NumItems(), 1);
    EXPECT_EQ(c.GetItemParams(0).x, 5);
    c.LoadData(saved, false);
    EXPECT_EQ(c.NumItems(), limit);
    fs::remove(full);
    fs::remove(saved);
}

// The chart's files, cut off part-way by a failing write: the file saved
// before keeps its bytes and nothing is left beside it.
TEST(ChartFiles, AFailedSaveKeepsTheEarlierFile)
{
    TFilesFixture f;
    TPlotChart& c = *f.Chart;
    f.Form->SetBounds(0, 0, 300, 200);
    c.SetBounds(0, 0, 240, 160);
    c.MoveTo(1700, 0.5);
    c.DrawTo(1701, 0.6);
    c.Text(1702, 0.7, 9, "label");
    tectest::ExpectSavesNeverDestroy({
        {"SaveData", [&](const std::string& name) { c.SaveData(name); }},
        {"SaveDataASC", [&](const std::string& name) { c.SaveDataASC(name); }},
        {"CopyToBMP", [&](const std::string& name) { c.CopyToBMP(name, false); }, ".bmp"},
        {"CopyToWMF", [&](const std::string& name) { c.CopyToWMF(name, false); }, ".wmf"},
    });
}

TEST(ChartFiles, TextListing)
{
    TrcChartItem move{};
    move.ItemKind = TrcItem::tkMoveTo;
    move.x = 1700;
    move.y = 0.5;
    move.LWid = 1;
    move.Layer = 1;
    EXPECT_EQ(ItemListing(move, 0),
              "\r\n------ item 0 ------\r\n elemtype: tkMoveTo\r\n startpnt: [1700.0000/0.5000]\r\n"
              "    color: 00000000\r\n penstyle: 00\r\nlinewidth: 1\r\n classnum: 0\r\n");

    TrcChartItem frame = move;
    frame.ItemKind = TrcItem::tkRectFrame;
    frame.x2 = -0.001;
    frame.y2 = 12.5;
    frame.FillColor = 0xFF00000F;
    frame.FrameStyle = static_cast<uint8_t>(TFrameStyle::fsSimple);
    std::string s = ItemListing(frame, 7);
    EXPECT_NE(s.find("------ item 7 ------\r\n"), std::string::npos);
    EXPECT_NE(s.find("   corner: [-0.0010/12.5000]\r\nfillcolor: FF00000F\r\nshadowcol: 00000000\r\n"),
              std::string::npos);
    EXPECT_EQ(s.find("frametype:"), std::string::npos);
    frame.FrameStyle = static_cast<uint8_t>(TFrameStyle::fsEngraved);
    EXPECT_NE(ItemListing(frame, 7).find("frametype: rbEngraved\r\n"), std::string::npos);

    TrcChartItem text = move;
    text.ItemKind = TrcItem::tkTextOfs;
    SetItemText(text, "Sun", 15);
    text.SizeOrAngle = 10;
    text.x2 = 2.6;
    text.y2 = -3;
    text.MarkOrAlign = 1;
    EXPECT_NE(ItemListing(text, 1).find(" elemtype: tkTextOfs\r\n"), std::string::npos);
    EXPECT_NE(ItemListing(text, 1).find("     text: 'Sun'\r\n     size: 10\r\n    align: 1\r\n"
                                        " offset x: '3'\r\n offset y: '-3'\r\n"),
              std::string::npos);

    TrcChartItem line = move;
    line.ItemKind = TrcItem::tkLineto;
    EXPECT_NE(ItemListing(line, 2).find(" elemtype: tkLineTo\r\n"), std::string::npos);

    // The whole listing through the chart.
    TFilesFixture f;
    f.Chart->MoveTo(1700, 0.5);
    f.Chart->DrawTo(1800, 1);
    const fs::path file = f.Dir / "list.txt";
    f.Chart->SaveDataASC(file.string());
    EXPECT_EQ(tectest::ReadText(file), ItemListing(f.Chart->GetItemParams(0), 0) +
                                          ItemListing(f.Chart->GetItemParams(1), 1));
}

// Coordinates of any size are listed with every digit of their fixed-point
// text (the largest double has 309 before the point), NaN and infinity as
// words; the listing holds no stray bytes and two saves are the same.
TEST(ChartFiles, TextListingWritesCoordinatesOfAnySizeWhole)
{
    const double values[] = {1e58, 1e59, 1e60, 1e308, -1e308, DBL_MAX, 4.9e-324,
                             std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL};
    for (const double v : values) {
        SCOPED_TRACE(v);
        TFilesFixture f;
        f.Chart->Rectangle(v, v, v, v);
        std::ostringstream reference;
        reference << std::fixed << std::setprecision(4) << v;
        const std::string point = "[" + reference.str() + "/" + reference.str() + "]\r\n";
        const fs::path first = f.Dir / "first.txt", second = f.Dir / "second.txt";
        f.Chart->SaveDataASC(first.string());
        f.Chart->SaveDataASC(second.string());
        const std::string listing = tectest::ReadText(first);
        EXPECT_NE(listing.find(" startpnt: " + point), std::string::npos) << listing;
        EXPECT_NE(listing.find("   corner: " + point), std::string::npos) << listing;
        EXPECT_EQ(listing.find('\0'), std::string::npos);
        EXPECT_EQ(listing, tectest::ReadText(second));
    }
}

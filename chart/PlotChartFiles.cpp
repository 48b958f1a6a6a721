// The chart's binary item file and text listing.

#include "chart/PlotChartFiles.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "chart/PlotChart.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

namespace chart {

namespace {

template <typename T> void Put(uint8_t* p, T v)
{
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + sizeof(T));
    std::memcpy(p, b, sizeof(T));
}

template <typename T> T Get(const uint8_t* p)
{
    uint8_t b[sizeof(T)];
    std::memcpy(b, p, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + sizeof(T));
    T v;
    std::memcpy(&v, b, sizeof(T));
    return v;
}

} // namespace

void EncodeItemRecord(const TrcChartItem& it, uint8_t* r)
{
    std::memset(r, 0, ItemRecordSize);
    Put(r + 0, it.x);
    Put(r + 8, it.y);
    Put(r + 16, it.x2);
    Put(r + 24, it.y2);
    Put<uint32_t>(r + 32, it.Color);
    Put<uint32_t>(r + 36, it.FillColor);
    Put<uint32_t>(r + 40, it.ShadowColor);
    Put<uint32_t>(r + 44, it.HiLightColor);
    r[48] = it.PenStyle;
    Put<int32_t>(r + 52, it.Tag);
    Put<int32_t>(r + 56, it.LWid);
    r[60] = it.ItemClass;
    r[61] = static_cast<uint8_t>(it.ItemKind);
    Put<int32_t>(r + 64, it.Layer);
    r[68] = it.Transp;
    r[69] = it.FrameStyle;
    r[70] = it.TextLen;
    std::memcpy(r + 71, it.TextChars, sizeof(it.TextChars));
    Put<int32_t>(r + 88, it.SizeOrAngle);
    Put<int32_t>(r + 92, it.Depth);
    r[96] = it.MarkOrAlign;
}

bool DecodeItemRecord(const uint8_t* r, TrcChartItem& it)
{
    it = TrcChartItem{};
    it.x = Get<double>(r + 0);
    it.y = Get<double>(r + 8);
    it.x2 = Get<double>(r + 16);
    it.y2 = Get<double>(r + 24);
    it.Color = Get<uint32_t>(r + 32);
    it.FillColor = Get<uint32_t>(r + 36);
    it.ShadowColor = Get<uint32_t>(r + 40);
    it.HiLightColor = Get<uint32_t>(r + 44);
    it.PenStyle = r[48];
    it.Tag = Get<int32_t>(r + 52);
    it.LWid = Get<int32_t>(r + 56);
    it.ItemClass = r[60];
    it.ItemKind = static_cast<TrcItem>(r[61]);
    it.Layer = Get<int32_t>(r + 64);
    it.Transp = r[68];
    it.FrameStyle = r[69];
    it.TextLen = std::min<uint8_t>(r[70], static_cast<uint8_t>(sizeof(it.TextChars)));
    std::memcpy(it.TextChars, r + 71, sizeof(it.TextChars));
    it.SizeOrAngle = Get<int32_t>(r + 88);
    it.Depth = Get<int32_t>(r + 92);
    it.MarkOrAlign = r[96];
    return StorableItem(it);
}

namespace {

// Fixed point with 4 decimals and "." whatever the locale, every digit of
// the whole part written (the largest double has 309 of them): the text
// grows until it holds the number.
std::string Fixed4(double v)
{
    std::string text(64, '\0');
    for (;;) {
        const auto r = std::to_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed, 4);
        if (r.ec == std::errc{}) {
            text.resize(static_cast<std::size_t>(r.ptr - text.data()));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// The lowest digits nibbles, upper case, most significant first.
std::string Hex(uint32_t v, int digits)
{
    static const char* const kDigits = "0123456789ABCDEF";
    std::string s(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 0xF];
    return s;
}
std::string Bool(uint8_t v) { return v ? "TRUE" : "FALSE"; }
// Rounded to a whole number; one beyond the range of an integer (a damaged
// file's offset) is written with all its digits, NaN as "nan".
std::string Whole(double v)
{
    const double r = std::nearbyint(v);
    if (std::fabs(r) < 9.2e18) return std::to_string(static_cast<long long>(r));
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", r);
    return buf;
}

const char* KindName(TrcItem k)
{
    switch (k) {
    case TrcItem::tkMarkAt: return "tkMarkAt";
    case TrcItem::tkLine: return "tkLine";
    case TrcItem::tkLineto: return "tkLineTo";
    case TrcItem::tkRect: return "tkRect";
    case TrcItem::tkRectFrame: return "tkRectFrame";
    case TrcItem::tk3DBar: return "tk3DBar";
    case TrcItem::tkText: return "tkText";
    case TrcItem::tkMoveTo: return "tkMoveTo";
    case TrcItem::tkEllipse: return "tkEllipse";
    case TrcItem::tkMoveRelPix: return "tkMoveRelPix";
    case TrcItem::tkLineRelPix: return "tkLineRelPix";
    case TrcItem::tkArrow: return "tkArrow";
    case TrcItem::tkTextOfs: return "tkTextOfs";
    case TrcItem::tkRectRelPix: return "tkRectRelPix";
    default: return nullptr;
    }
}

} // namespace

std::string ItemListing(const TrcChartItem& it, int index)
{
    std::string s;
    auto line = [&s](const std::string& text) { s += text + "\r\n"; };
    auto fill = [&] { line("fillcolor: " + Hex(it.FillColor, 8)); };
    auto transp = [&] { line("  transp.: " + Bool(it.Transp)); };
    auto point2 = [&](const char* label) { line(std::string(label) + "[" + Fixed4(it.x2) + "/" + Fixed4(it.y2) + "]"); };
    auto text = [&] {
        line("     text: '" + ItemText(it) + "'");
        line("     size: " + std::to_string(it.SizeOrAngle));
        line("    align: " + std::to_string(it.MarkOrAlign));
    };
    line("");
    line("------ item " + std::to_string(index) + " ------");
    if (const char* name = KindName(it.ItemKind)) line(std::string(" elemtype: ") + name);
    line(" startpnt: [" + Fixed4(it.x) + "/" + Fixed4(it.y) + "]");
    line("    color: " + Hex(it.Color, 8));
    line(" penstyle: " + Hex(it.PenStyle, 2));
    line("linewidth: " + std::to_string(it.LWid));
    line(" classnum: " + std::to_string(it.ItemClass));
    switch (it.ItemKind) {
    case TrcItem::tkMarkAt: line(" marktype: " + std::to_string(it.MarkOrAlign)); break;
    case TrcItem::tkLine: point2(" endpoint: "); break;
    case TrcItem::tkRect: point2("   corner: "); fill(); transp(); break;
    case TrcItem::tkRectFrame: {
        point2("   corner: ");
        fill();
        static const char* const kFrames[] = {"rbLowered", "rbRaised", "rbEmbossed", "rbEngraved"};
        if (it.FrameStyle >= 2 && it.FrameStyle <= 5) line(std::string("frametype: ") + kFrames[it.FrameStyle - 2]);
        line("shadowcol: " + Hex(it.ShadowColor, 8));
        line("hilitecol: " + Hex(it.HiLightColor, 8));
        break;
    }
    case TrcItem::tk3DBar:
        point2(" endpoint: ");
        fill();
        line("    depth: " + std::to_string(it.Depth));
        line("    angle: " + std::to_string(it.SizeOrAngle));
        break;
    case TrcItem::tkText: text(); break;
    case TrcItem::tkEllipse:
        line(" halfaxes: " + Fixed4(it.x2) + " " + Fixed4(it.y2));
        fill();
        transp();
        break;
    case TrcItem::tkArrow:
        point2("    arrow: ");
        fill();
        transp();
        line(" headsize: " + std::to_string(it.SizeOrAngle));
        break;
    case TrcItem::tkTextOfs:
        text();
        line(" offset x: '" + Whole(it.x2) + "'");
        line(" offset y: '" + Whole(it.y2) + "'");
        break;
    case TrcItem::tkRectRelPix:
        line("    dx/dy: " + Whole(it.x2) + "/" + Whole(it.y2));
        fill();
        transp();
        break;
    default: break;
    }
    return s;
}

// ------------------------------------------------------------ chart methods

namespace {

// The chart's saves end silently when they fail; the file saved before stays
// as it was, and no partial file is left.
void WriteQuietly(const std::string& fileName, std::string_view bytes)
{
    try {
        rtl::WriteFileAtomic(fileName, bytes);
    } catch (const rtl::Exception&) {
    }
}

} // namespace

void TCustomPlotChart::SaveData(const std::string& fileName) const
{
    std::string bytes(static_cast<std::size_t>(FItems.NumItems()) * ItemRecordSize, '\0');
    for (int i = 0; i < FItems.NumItems(); ++i)
        EncodeItemRecord(FItems[i], reinterpret_cast<uint8_t*>(bytes.data()) + static_cast<std::size_t>(i) * ItemRecordSize);
    WriteQuietly(fileName, bytes);
}

void TCustomPlotChart::LoadData(const std::string& fileName, bool appendIt)
{
    // Every whole record is read and checked before the list changes, so a
    // file whose read fails leaves the list as it was; a trailing partial
    // record is ignored.  Limits: at most
    // MaxDataFileRecords records (checked on the size before reading), and
    // no more than that in the list after an append.  A
    // record of a kind or layer the chart cannot draw is skipped, the rest
    // load; the values of the other fields are taken as they are and
    // clamped where they are drawn.  Only a regular
    // file counts: a folder opens as a stream and fails on its first read.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return;
    std::vector<TrcChartItem> items;
    try {
        std::ifstream in(fileName, std::ios::binary);
        if (!in) return;
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size < 0) return;
        in.seekg(0, std::ios::beg);
        // Records are read in blocks and decoded as they come; the list
        // grows only by records read and accepted, never by the file size.
        const std::int64_t records = size / ItemRecordSize;
        if (records > MaxDataFileRecords) return;

        const std::size_t n = static_cast<std::size_t>(records);
        constexpr std::size_t perBlock = 4096;
        std::vector<uint8_t> block(perBlock * ItemRecordSize);
        for (std::size_t done = 0; done < n;) {
            const std::size_t count = std::min(perBlock, n - done);
            const auto bytes = static_cast<std::streamsize>(count * ItemRecordSize);
            if (!in.read(reinterpret_cast<char*>(block.data()), bytes) || in.gcount() != bytes) return;
            for (std::size_t i = 0; i < count; ++i) {
                TrcChartItem item;
                if (DecodeItemRecord(block.data() + i * ItemRecordSize, item)) items.push_back(item);
            }
            done += count;
        }
    } catch (const std::ios_base::failure&) {   // a read error of the file system
        return;
    }
    if (appendIt && NumItems() + static_cast<std::int64_t>(items.size()) > MaxDataFileRecords) return;
    FItems.AppendLoaded(std::move(items), !appendIt);
    if (FConstructed) Paint();
}

void TCustomPlotChart::SaveDataASC(const std::string& fileName) const
{
    std::string text;
    for (int i = 0; i < FItems.NumItems(); ++i) text += ItemListing(FItems[i], i);
    WriteQuietly(fileName, text);
}

} // namespace chart

// The chart's data files: each item as a 104-byte little-endian record one
// after another (no header), and a readable text listing of the items.
//
// The rule a caller must know: a record is read back only when its kind
// is one the chart draws (1..9, 12..16) and its layer is 1..16; any other
// record is skipped and the others load.  The chart stores no other item
// (StorableItem), so what it saves it reads back whole.
//
//     uint8_t rec[chart::ItemRecordSize];
//     chart::EncodeItemRecord(item, rec);
//     chart::TrcChartItem back;
//     bool ok = chart::DecodeItemRecord(rec, back);
#pragma once

#include <cstdint>
#include <string>

#include "chart/PlotChartItems.h"

namespace chart {

constexpr int ItemRecordSize = 104;
// The most records a data file may hold (218 MB of file, as much memory
// again): twice the million items the chart is measured drawing, and the
// most items a chart holds (MaxItems), so SaveData always writes them all.
// LoadData refuses a larger file before reading it, and a file that would
// take the list past it when appended, as it refuses a damaged one:
// silently, the items as they were.
constexpr std::int64_t MaxDataFileRecords = MaxItems;

void EncodeItemRecord(const TrcChartItem& item, uint8_t* record);
// False for a kind or layer the chart cannot draw (item then undefined).
bool DecodeItemRecord(const uint8_t* record, TrcChartItem& item);
// The listing of one item: its lines, each ended by CR LF, starting with
// the empty line.
std::string ItemListing(const TrcChartItem& item, int index);

} // namespace chart

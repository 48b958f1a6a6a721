// OfficeServers: in-process stand-ins for the office automation servers
// the grid's office exchange talks to by late binding: "excel.application"
// (workbooks kept as Office Open XML spreadsheets), "word.application"
// (Office Open XML word-processing documents) and "ADODB.Connection" /
// "ADODB.RecordSet" (queries on the SQLite file named by DBQ=).  Each
// object answers only the members the grid calls, names without regard to
// case; collections and cells count from 1.
//
// The rule a caller must know: register at start-up (InstallGridIOHooks
// does); an unregistered server makes the grid raise "... OLE server not
// found".
//
//   gridio::RegisterOfficeServers();
//   rtl::Variant xl = rtl::CreateOleObject("excel.application");
//   xl.AsDispatch()->GetProperty("WorkBooks", {});
#pragma once

#include <string>
#include <string_view>

#include "platform/gui/Types.h"

namespace gridio {

void RegisterOfficeServers();
void UnregisterOfficeServers();

// Column letters: 1 -> "A", 26 -> "Z", 27 -> "AA", 52 -> "AZ".
std::string ColumnLetters(int col);
// The bounds of a worksheet: columns A .. XFD, rows 1 .. 1,048,576.
constexpr int kMaxSheetCols = 16384;
constexpr int kMaxSheetRows = 1048576;

// Whether the cells of r fit in one value array of a range: at most
// 512 MiB of values (8,388,608 cells of 64 bytes), which holds every row
// of a sheet up to 8 columns wide, or 100,000 rows of 83 columns.  A used
// range beyond it comes from a damaged or hostile file (a few hundred bytes
// naming A1 and XFD1048576 would ask for a terabyte), and is refused before
// anything of that size is allocated.
bool FitsInValueArray(const gui::TRect& r);

// "A1", "$B$2" ...: column and row (1-based), within the worksheet's
// bounds; false for anything else.
bool ParseCellAddress(std::string_view text, int& col, int& row);
// A range address in A1 form ("$B$2:$C$3", "$A$1", "$3:$5" for whole
// rows, which span columns 1 .. 256): Left/Top the first column and row,
// Right/Bottom the last.  False when a row does not read as a number.
bool ParseRangeAddress(std::string_view address, gui::TRect& range);

// Text for the XML of the files the stand-ins write: the characters XML
// reserves as references; the characters XML cannot carry (XmlChars.h)
// are left out.  Cell texts never reach it with one: the workbook escapes
// them, the grid's document writer refuses them.
void AppendXmlEscaped(std::string& out, std::string_view text);
std::string XmlEscape(std::string_view text);

} // namespace gridio

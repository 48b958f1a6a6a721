// The limits the string grid's writers and readers share: what a writer
// writes at a limit reads back, and beyond it the writer refuses first,
// with the message its reader gives for such a file, writing nothing.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GridRoundTripFixture.h"
#include "GridRoundTripModel.h"
#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridOffice.h"
#include "gridio/GridVisualProps.h"
#include "gridio/OfficeServers.h"
#include "gridio/XmlPullReader.h"
#include "gridio/ZipArchive.h"
#include "platform/gui/Clipbrd.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/OleClasses.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TextFiles.h"

using namespace grid;
using gridroundtripfixture::RoundTripFixture;
using roundtrip::TFormat;
using roundtrip::TState;

// For every limit a grid reader holds: what the writer writes at the limit
// reads back, and at limit + 1 the writer refuses with the very message the
// reader gives for such a file, leaving no file behind.
TEST_F(RoundTripFixture, WritersRefuseWhatTheirReadersRefuseWithTheSameMessage)
{
    const size_t limit = gridio::kMaxGridTextLineBytes;
    const std::string file = File("limit");
    using TWrite = std::function<void(TExStringGrid&)>;
    using TRead = std::function<void(TExStringGrid&)>;
    // A file as the writer would have written it, for the reader's side.
    using TMake = std::function<void(const std::string& text)>;
    rtl::TMemoryStream stream;
    auto utf16 = [](const std::string& s) {
        std::string b;
        for (char16_t u : rtl::UTF8ToUTF16(s)) b += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        return b;
    };
    auto setStream = [&](const std::string& bytes) {
        stream.Clear();
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    };
    std::vector<int> widths;
    size_t current = 0;  // the size under test
    const struct {
        const char* name;
        TWrite write;
        TRead read;
        TMake make;
    } cases[] = {
        {"native file cell", [&](auto& g) { gridio::TGridFiles(g).SaveToFile(file, false); },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromFile(file); },
         [&](const std::string& t) { gridio::WriteWholeFile(file, "2,1\r\n1,1," + t + "\r\n"); }},
        {"native stream cell",
         [&](auto& g) {
             stream.Clear();
             gridio::TGridFiles(g).SaveToStream(stream);
         },
         [&](auto& g) {
             stream.SetPosition(0);
             gridio::TGridFiles(g).LoadFromStream(stream);
         },
         [&](const std::string& t) { setStream(utf16("2,1\r\n0,0," + t + "\r\n")); }},
        {"CSV field", [&](auto& g) { gridio::TGridFiles(g).SaveToCSV(file, false); },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromCSV(file, -1); },
         [&](const std::string& t) { gridio::WriteWholeFile(file, t + ",\"\"\r\n"); }},
        {"XML value", [&](auto& g) { gridio::TGridFiles(g).SaveToXML(file, "L", "R", nullptr, true); },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromXML(file, false); },
         [&](const std::string& t) { gridio::WriteWholeFile(file, "<L><R><F>" + t + "</F><G>\"\"</G></R></L>"); }},
        {"cell stream cell", [&](auto& g) { gridio::SaveToBinFile(g, file); },
         [&](auto& g) { gridio::LoadFromBinFile(g, file); },
         [&](const std::string& t) {
             rtl::TComponent owner(nullptr);
             auto* head = new gridio::TGridPropIO(&owner);
             auto* cell = new gridio::TGridCellIO(&owner);
             head->ColCount = 2;
             head->RowCount = 1;
             rtl::TMemoryStream s;
             rtl::TWriter(s).WriteRootComponent(head);
             cell->Col = 1;
             cell->Row = 1;
             cell->Cell = t;
             rtl::TWriter(s).WriteRootComponent(cell);
             gridio::WriteWholeFile(file, std::string(s.View()));
         }},
        {"fixed-width line",
         [&](auto& g) {
             widths = {static_cast<int>(g.GetCellText(1, 1).size()), static_cast<int>(g.GetCellText(2, 1).size())};
             gridio::TGridFiles(g).SaveToFixed(file, widths);
         },
         [&](auto& g) {
             const int half = static_cast<int>(limit / 2);
             gridio::TGridFiles(g).LoadFromFixed(file, {1, 1 + half, 1 + static_cast<int>(current)}, false, -1);
         },
         [&](const std::string& t) { gridio::WriteWholeFile(file, t + "\r\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t size : {limit, limit + 1}) {
            current = size;
            const std::string text(size, 'x');
            TState s;
            TExStringGrid* g = NewGrid(s);
            g->SetColCount(3);
            g->SetRowCount(2);
            g->SetCellText(1, 1, text);
            if (std::string(c.name) == "fixed-width line") {  // the line is made of two columns
                g->SetCellText(1, 1, std::string(limit / 2, 'x'));
                g->SetCellText(2, 1, std::string(size - limit / 2, 'y'));
            } else {
                g->SetCellText(2, 1, "");
            }
            std::filesystem::remove(file);
            stream.Clear();
            std::string written;
            try {
                c.write(*g);
            } catch (const rtl::Exception& e) {
                written = e.Message();
            }
            TExStringGrid* h = NewGrid(s);
            if (size == limit) {
                EXPECT_EQ(written, "");
                c.read(*h);
                EXPECT_EQ(h->GetCellText(1, 1).size() + h->GetCellText(2, 1).size(), size);
            } else {
                EXPECT_NE(written, "");
                EXPECT_FALSE(std::filesystem::exists(file));
                EXPECT_EQ(stream.Size(), 0);
                c.make(std::string(size, 'x'));
                h->SetCellText(1, 1, "before");
                std::string read;
                try {
                    c.read(*h);
                } catch (const rtl::Exception& e) {
                    read = e.Message();
                }
                EXPECT_EQ(read, written);
                EXPECT_EQ(h->GetCellText(1, 1), "before");
            }
            delete g;
            delete h;
        }
    }
}
// Every string a cell stream record carries besides a cell's text (a radio
// caption, a font name, a graphic's own text) meets the reader's string
// limit, measured as stored: a wide string by its UTF-16 bytes.  At the
// limit it saves and loads back; beyond it the writer refuses with the
// reader's "String too long" and the caller's stream and file stay as they
// were.
TEST_F(RoundTripFixture, CellStreamWriterRefusesEveryStringItsReaderRefuses)
{
    auto MessageRaised = [](const std::function<void()>& run) -> std::string {
        try {
            run();
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return {};
    };
    const size_t limit = 4 * gridio::kMaxGridTextLineBytes;  // bytes as stored
    const std::string wideChar = "\xE4\xB8\x80";  // 3 UTF-8 bytes, 2 UTF-16 bytes: stored wide
    auto caption = [](TExStringGrid& g) {
        auto* list = dynamic_cast<rtl::TStringList*>(g.GetCellGraphic(1, 1)->CellBitmap());
        return list ? list->Strings(0) : std::string("<no list>");
    };
    const struct {
        const char* Name;
        std::function<void(TExStringGrid&, size_t)> Set;  // a string of that many stored bytes
        std::function<std::string(TExStringGrid&)> Get;
        size_t Unit;  // stored bytes a character takes
    } places[] = {
        {"radio caption", [](TExStringGrid& g, size_t n) { g.CreateRadio(1, 1, 0, 0)->Add(std::string(n, 'a')); }, caption, 1},
        {"wide radio caption",
         [&](TExStringGrid& g, size_t n) {
             std::string t;
             for (size_t i = 0; i < n / 2; ++i) t += wideChar;
             g.CreateRadio(1, 1, 0, 0)->Add(t);
         },
         caption, 2},
        {"font name",
         [](TExStringGrid& g, size_t n) {
             g.SetCells(1, 1, "x");
             g.GetCellProperties(1, 1)->SetFontName(std::string(n, 'f'));
         },
         [](TExStringGrid& g) { return g.GetCellProperties(1, 1)->FontName(); }, 1},
        {"check box text",
         [](TExStringGrid& g, size_t n) {
             g.AddCheckBox(1, 1, true, false);
             g.GetCellGraphic(1, 1)->SetCellText(std::string(n, 't'));
         },
         [](TExStringGrid& g) { return g.GetCellGraphic(1, 1)->CellText(); }, 1},
    };
    const std::string file = File("strings.cells");
    for (const auto& p : places) {
        for (size_t size : {limit, limit + p.Unit}) {
            SCOPED_TRACE(std::string(p.Name) + " of " + std::to_string(size) + " bytes");
            TState st;
            TExStringGrid* g = NewGrid(st);
            g->SetColCount(3);
            g->SetRowCount(3);
            p.Set(*g, size);
            const std::string want = p.Get(*g);
            gridio::WriteWholeFile(file, "earlier");
            rtl::TStringStream stream("earlier");
            stream.SetPosition(stream.Size());
            const std::string streamRaised = MessageRaised([&] { gridio::SaveToBinStream(*g, stream); });
            const std::string fileRaised = MessageRaised([&] { gridio::SaveToBinFile(*g, file); });
            TExStringGrid* h = NewGrid(st);
            if (size == limit) {
                ASSERT_EQ(streamRaised, "");
                ASSERT_EQ(fileRaised, "");
                gridio::LoadFromBinFile(*h, file);
                EXPECT_TRUE(p.Get(*h) == want);
                stream.SetPosition(7);
                gridio::LoadFromBinStream(*h, stream);
                EXPECT_TRUE(p.Get(*h) == want);
            } else {
                EXPECT_EQ(streamRaised, "String too long");
                EXPECT_EQ(fileRaised, "String too long");
                // (Compared whole: a written stream would be megabytes long.)
                EXPECT_TRUE(stream.DataString() == "earlier") << stream.Size() << " bytes";
                EXPECT_TRUE(gridio::ReadWholeFile(file) == "earlier");
            }
            delete g;
            delete h;
        }
    }
}

// The grid-size limits (rows, columns, cells) at limit + 1: the native
// file and stream writers refuse with the message their readers give for
// the header such a grid would have; the CSV writer refuses with the
// message its reader gives for as many records and fields.  (Nothing of the
// grid is written; a grid of 2^24 rows takes about a second to size.)
// An append to a CSV file is refused for the file it would make, though
// the grid alone is within the limits, and leaves the file as it was.
TEST_F(RoundTripFixture, GridSizeLimitsAgreeBetweenWritersAndReaders)
{
    const int64_t rowLimit = gridio::kMaxGridFileRows, colLimit = gridio::kMaxGridFileCols;
    const struct {
        const char* name;
        int64_t cols, rows;  // saved columns and rows
        int64_t before = 0;  // lines already in the CSV file appended to
    } sizes[] = {
        {"rows", 1, rowLimit + 1},
        {"columns", colLimit + 1, 1},
        {"cells", 1 << 14, (gridio::kMaxGridFileCells >> 14) + 1},
        {"cells of a CSV append", 1000, 1, gridio::kMaxGridFileCells / 1001 + 1},
    };
    const std::string file = File("size");
    for (const auto& z : sizes) {
        SCOPED_TRACE(z.name);
        TExStringGrid* g = NewGrid(TState{});
        g->SetColCount(static_cast<int>(z.cols) + 1);
        g->SetRowCount(static_cast<int>(z.rows) + 1);
        auto refused = [&](const std::function<void()>& write) {
            try {
                write();
            } catch (const rtl::Exception& e) {
                return e.Message();
            }
            return std::string();
        };
        if (z.before > 0) {
            std::string earlier;
            for (int64_t i = 0; i < z.before; ++i) earlier += "x\r\n";
            gridio::WriteWholeFile(file, earlier);
            const std::string appended = refused([&] { gridio::TGridFiles(*g).AppendToCSV(file, false); });
            // Compared whole (a failing EXPECT_EQ would diff 100,000 lines).
            EXPECT_TRUE(gridio::ReadWholeFile(file) == earlier) << "the file changed";
            // The file the append would have made, for the reader.
            std::string row = "x";
            for (int64_t c = 1; c < z.cols; ++c) row += ",x";
            gridio::WriteWholeFile(file, earlier + row + "\r\n");
            EXPECT_EQ(refused([&] { gridio::TGridFiles(*g).LoadFromCSV(file, -1); }), appended);
            EXPECT_TRUE(appended.starts_with("Invalid grid file: a grid of " + std::to_string(z.cols + 1) + " x ")) << appended;
            delete g;
            continue;
        }
        const std::string header = std::to_string(z.cols) + "," + std::to_string(z.rows);
        std::filesystem::remove(file);
        const std::string native = refused([&] { gridio::TGridFiles(*g).SaveToFile(file, false); });
        EXPECT_FALSE(std::filesystem::exists(file));
        rtl::TMemoryStream m;
        const std::string stream = refused([&] { gridio::TGridFiles(*g).SaveToStream(m); });
        EXPECT_EQ(m.Size(), 0);
        const std::string csv = refused([&] { gridio::TGridFiles(*g).SaveToCSV(file, false); });
        EXPECT_FALSE(std::filesystem::exists(file));
        delete g;

        TExStringGrid* h = NewGrid(TState{});
        gridio::WriteWholeFile(file, header + "\r\n");
        EXPECT_EQ(refused([&] { gridio::TGridFiles(*h).LoadFromFile(file); }), native);
        rtl::TMemoryStream in;
        for (char16_t u : rtl::UTF8ToUTF16(header + "\r\n")) in.WriteBuffer(&u, 2);
        in.SetPosition(0);
        EXPECT_EQ(refused([&] { gridio::TGridFiles(*h).LoadFromStream(in); }), stream);
        EXPECT_NE(native, "");
        // The CSV reader counts the fixed column and row with the file's.
        const std::string csvGrid =
            z.rows + 1 > rowLimit ? "1 x " + std::to_string(z.rows + 1) : std::to_string(z.cols + 1) + " x " + std::to_string(z.rows + 1);
        EXPECT_EQ(csv, "Invalid grid file: a grid of " + csvGrid + " cells");
        delete h;
    }
}

// The CSV writer measures a cell as its reader gives it back, each line
// break as CR LF: a cell of breaks at the limit that way reads back (with a
// limit's worth of bytes), one byte beyond it is refused by the writer,
// naming both sizes, and no file is written (a cell of lone CRs the writer
// took read back at twice the limit, which the other writers then refused).
TEST_F(RoundTripFixture, CSVReadsBackCellsFullOfLineBreaks)
{
    const size_t limit = gridio::kMaxGridTextLineBytes;
    std::string lf = "a";
    while (lf.size() + lf.size() / 2 + 3 <= limit) lf += "a\n";  // each "a\n" reads back as 3 bytes
    const struct {
        const char* name;
        std::string text;
        size_t readBack;  // its size as the reader gives it back
        bool taken;
    } cases[] = {
        {"lone LFs at the limit", lf, limit, true},
        {"lone CRs at the limit", std::string(limit / 2, '\r'), limit, true},
        {"CR LF pairs at the limit", [&] {
             std::string t;
             while (t.size() < limit) t += "\r\n";
             return t;
         }(), limit, true},
        {"a lone CR beyond the limit", std::string(limit / 2 + 1, '\r'), limit + 2, false},
        {"a lone LF beyond the limit", lf + "\n", limit + 2, false},
        {"a byte beyond the limit", lf + "b", limit + 1, false},
    };
    ASSERT_EQ(lf.size() + lf.size() / 2, limit);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TExStringGrid* g = NewGrid(TState{});
        g->SetColCount(3);
        g->SetRowCount(3);
        g->SetCellText(1, 1, k.text);
        g->SetCellText(2, 2, "other");
        const std::string file = File("breaks.csv");
        std::remove(file.c_str());
        if (!k.taken) {
            std::string refused;
            try {
                gridio::TGridFiles(*g).SaveToCSV(file, true);
            } catch (const rtl::Exception& e) {
                refused = e.Message();
            }
            EXPECT_EQ(refused, "Invalid grid file: a cell text of " + std::to_string(k.text.size()) + " bytes (" +
                                   std::to_string(k.readBack) +
                                   " as the file gives it back, each line break as CR LF), more than " +
                                   std::to_string(limit));
            EXPECT_FALSE(rtl::FileExists(file));
        } else {
            gridio::TGridFiles(*g).SaveToCSV(file, true);
            TExStringGrid* h = NewGrid(TState{});
            gridio::TGridFiles(*h).LoadFromCSV(file, -1);
            EXPECT_EQ(h->GetCellText(1, 1), roundtrip::Expected(TFormat::CSV, k.text, false));
            EXPECT_EQ(h->GetCellText(1, 1).size(), k.readBack);
            EXPECT_EQ(h->GetCellText(2, 2), "other");
            // What the CSV reader gave back the other writers take.
            EXPECT_NO_THROW(gridio::TGridFiles(*h).SaveToFile(File("breaks.txt"), true));
            delete h;
        }
        delete g;
    }
}

// A selection holding a cell beyond the cell stream's limit is copied as
// text alone, with the private format allowed (the copy raised after the
// text was placed).
TEST_F(RoundTripFixture, CopyOfAnOversizedCellFallsBackToText)
{
    TExStringGrid* g = NewGrid(TState{});
    g->SetColCount(3);
    g->SetRowCount(2);
    g->Navigation()->SetAllowFmtClipboard(true);
    g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
    g->SetCellText(1, 1, std::string(gridio::kMaxGridTextLineBytes + 1, 'x'));
    g->SetCellText(2, 1, "next");
    g->SetSelection({1, 1, 2, 1});
    EXPECT_NO_THROW(gridio::TGridClipboard(*g).CopySelectionToClipboard());
    TExStringGrid* h = NewGrid(TState{});
    h->Navigation()->SetAllowFmtClipboard(true);
    h->SetColCount(3);
    h->SetRowCount(2);
    h->SetSelection({1, 1, 1, 1});
    h->PasteSelectionFromClipboard();
    EXPECT_EQ(h->GetCellText(1, 1).size(), gridio::kMaxGridTextLineBytes + 1);
    EXPECT_EQ(h->GetCellText(2, 1), "next");
    delete g;
    delete h;
}

// The native writers name a refused cell's own size, and the size the
// file would store where the encoding makes them differ.
TEST_F(RoundTripFixture, NativeWritersNameTheCellsOwnSize)
{
    TExStringGrid* g = NewGrid(TState{});
    g->SetMultilinecells(true);
    g->SetColCount(2);
    g->SetRowCount(2);
    const size_t n = gridio::kMaxGridTextLineBytes - 10;
    g->SetCellText(1, 1, std::string(n, '\r'));
    rtl::TMemoryStream m;
    for (const std::function<void()>& save : std::vector<std::function<void()>>{
             [&] { gridio::TGridFiles(*g).SaveToFile(File("cr.txt"), false); },
             [&] { gridio::TGridFiles(*g).SaveToStream(m); }}) {
        std::string refused;
        try {
            save();
        } catch (const rtl::Exception& e) {
            refused = e.Message();
        }
        EXPECT_EQ(refused, "Invalid grid file: a cell text of " + std::to_string(n) + " bytes (" + std::to_string(2 * n) +
                               " as the file stores it), more than " + std::to_string(gridio::kMaxGridTextLineBytes));
    }
    delete g;
}

// A column width or row height at the readers' limit reads back; one pixel
// more and the writer refuses with the message every reader gives for such
// a file, writing nothing, and every reader refuses it with the grid left
// as it was (the native file reader once dropped such a width without a
// word).
TEST_F(RoundTripFixture, ExtentLimitsAgreeBetweenWritersAndReaders)
{
    const std::string file = File("extent");
    rtl::TMemoryStream stream;
    using TIO = std::function<void(TExStringGrid&)>;
    const struct {
        const char* name;
        TIO save, load;
        bool heights;  // whether the format carries row heights
    } formats[] = {
        {"native file", [&](auto& g) { gridio::TGridFiles(g).SaveToFile(file, false); },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromFile(file); }, false},
        {"native stream", [&](auto& g) { stream.Clear(); gridio::TGridFiles(g).SaveToStream(stream); },
         [&](auto& g) { stream.SetPosition(0); gridio::TGridFiles(g).LoadFromStream(stream); }, false},
        {"cell stream", [&](auto& g) { gridio::SaveToBinFile(g, file); }, [&](auto& g) { gridio::LoadFromBinFile(g, file); },
         true},
    };
    auto refused = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return std::string();
    };
    for (const auto& format : formats)
        for (const bool height : {false, true}) {
            if (height && !format.heights) continue;
            for (const int extent : {gridio::kMaxGridFileExtent, gridio::kMaxGridFileExtent + 1}) {
                SCOPED_TRACE(std::string(format.name) + (height ? " height " : " width ") + std::to_string(extent));
                TExStringGrid* g = NewGrid(TState{});
                g->SetColCount(4);
                g->SetRowCount(3);
                g->SetCellText(1, 1, "x");
                if (height) g->SetRowHeights(2, extent);
                else g->SetColWidths(2, extent);
                std::filesystem::remove(file);
                stream.Clear();
                const std::string written = refused([&] { format.save(*g); });
                TExStringGrid* h = NewGrid(TState{});
                if (extent == gridio::kMaxGridFileExtent) {
                    EXPECT_EQ(written, "");
                    format.load(*h);
                    EXPECT_EQ(height ? h->RowHeights(2) : h->ColWidths(2), extent);
                    EXPECT_EQ(h->GetCellText(1, 1), "x");
                } else {
                    EXPECT_NE(written, "");
                    EXPECT_FALSE(std::filesystem::exists(file));
                    EXPECT_EQ(stream.Size(), 0);
                    // The same grid's file written with the extent taken down
                    // and put back into it, as a damaged file would hold it.
                    if (height) g->SetRowHeights(2, 7);
                    else g->SetColWidths(2, 7);
                    format.save(*g);
                    if (std::string(format.name) == "native stream") {
                        std::string bytes(stream.View());
                        const std::u16string from = u"cw 2,7\r", to = rtl::UTF8ToUTF16("cw 2," + std::to_string(extent) + "\r");
                        const std::string f(reinterpret_cast<const char*>(from.data()), from.size() * 2);
                        const std::string t(reinterpret_cast<const char*>(to.data()), to.size() * 2);
                        bytes.replace(bytes.find(f), f.size(), t);
                        stream.Clear();
                        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
                    } else if (std::string(format.name) == "native file") {
                        std::string text = gridio::ReadWholeFile(file);
                        text.replace(text.find("cw 2,"), 6, "cw 2," + std::to_string(extent));
                        gridio::WriteWholeFile(file, text);
                    } else {
                        std::string bytes = gridio::ReadWholeFile(file);
                        // The header's list of the saved columns' widths or
                        // rows' heights, with 7 in the place of the extent.
                        auto list = [&](int value) {
                            std::string l;
                            for (int i = 1; i < (height ? g->RowCount() : g->ColCount()); ++i)
                                l += (i > 1 ? "," : "") + std::to_string(i == 2 ? value : height ? g->RowHeights(i) : g->ColWidths(i));
                            return l;
                        };
                        const size_t at = bytes.find(list(7));
                        ASSERT_NE(at, std::string::npos);
                        const std::string wider = list(extent);
                        bytes.replace(at, list(7).size(), wider);
                        bytes[at - 1] = static_cast<char>(wider.size());  // the short string's length
                        gridio::WriteWholeFile(file, bytes);
                    }
                    h->SetCellText(1, 1, "before");
                    EXPECT_EQ(refused([&] { format.load(*h); }), written);
                    EXPECT_EQ(h->GetCellText(1, 1), "before");
                }
                delete g;
                delete h;
            }
        }
}

// A file beyond the readers' size limit is refused by its writer first,
// with the message its reader gives for a file of that size, and nothing
// is written (the writers wrote files of any size that their readers then
// refused).  Each grid is small; a merge repeats one large text in every
// cell it covers, which every writer below writes out.
TEST_F(RoundTripFixture, WritersRefuseAFileTheirReaderRefusesForItsSize)
{
    const std::string file = File("huge");
    const size_t cell = gridio::kMaxGridTextLineBytes;
    using TIO = std::function<void(TExStringGrid&)>;
    const struct {
        const char* name;
        char fill;     // the large text's character
        int cells;     // cells the merge covers
        TIO save, load;
        // The file the reader is given; none: a file of the size the
        // writer's message names.
        std::function<void()> make = nullptr;
    } formats[] = {
        // UTF-16: two bytes a character.
        {"native file", 'x', 130, [&](auto& g) { gridio::TGridFiles(g).SaveToFile(file, true); },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromFile(file); }},
        // A quote is written twice, in UTF-16.
        {"CSV", '"', 66, [&](auto& g) { gridio::TGridFiles(g).SaveToCSV(file, true); },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromCSV(file, -1); }},
        // "&" is written as "$amp;".
        {"XML", '&', 53, [&](auto& g) { gridio::TGridFiles(g).SaveToXML(file, "L", "R", nullptr, true); },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromXML(file, false); }},
        {"cell stream", 'x', 258, [&](auto& g) { gridio::SaveToBinFile(g, file); },
         [&](auto& g) { gridio::LoadFromBinFile(g, file); }},
        // The caller's field widths pad every line to 1,000,000 blanks.
        {"fixed width", ' ', 270,
         [&](auto& g) {
             std::vector<int> widths{1000000};
             gridio::TGridFiles(g).SaveToFixed(file, widths);
         },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromFixed(file, {1, 1000001}, true, -1); }},
        // A font name over the reader's 1 MB.
        {"visual properties", ' ', 0,
         [&](auto& g) {
             g.Font()->SetName(std::string(static_cast<size_t>(gridio::kMaxVisualPropsBytes), 'f'));
             gridio::SaveVisualProps(g, file);
         },
         [&](auto& g) { gridio::LoadVisualProps(g, file); },
         [&] {
             { std::ofstream(file, std::ios::binary).put('x'); }
             std::filesystem::resize_file(file, static_cast<uintmax_t>(gridio::kMaxVisualPropsBytes + 1));
         }},
        // The document's body part is what its reader counts (256 MB).
        {"Word document", 'x', 270, [&](auto& g) { gridio::TGridOffice(g).SaveToDOC(file, true); },
         [&](auto& g) { gridio::TGridOffice(g).AppendToDoc(file, ""); },
         [&] {
             gridio::TZipPacker body;
             body.Add("<w:document><w:body>");
             const std::string mb(size_t{1} << 20, 'x');
             for (int i = 0; i < 256; ++i) body.Add(mb);
             body.Add("</w:body></w:document>");
             gridio::TZipArchive zip;
             zip.SetPacked("word/document.xml", body.Finish());
             zip.SaveToFile(file);
         }},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        std::filesystem::remove(file);
        int64_t bytes = 0;
        std::string written;
        {
            TExStringGrid* g = NewGrid(TState{});
            g->SetColCount(2);
            g->SetRowCount(1 + format.cells);
            // The cell stream keeps a covered cell's own text: there every
            // cell holds the text.
            if (format.fill != ' ' && std::string(format.name) == "cell stream") {
                for (int r = 1; r <= format.cells; ++r) g->SetCellText(1, r, std::string(cell, format.fill));
            } else if (format.fill != ' ') {
                g->SetCellText(1, 1, std::string(cell, format.fill));
                g->MergeCells(1, 1, 1, format.cells);
            }
            try {
                format.save(*g);
            } catch (const rtl::Exception& e) {
                written = e.Message();
            }
            delete g;
        }
        if (written.empty()) {
            ADD_FAILURE() << "written: " << std::filesystem::file_size(file) << " bytes";
            bytes = static_cast<int64_t>(std::filesystem::file_size(file));
        } else if (format.make) {
            EXPECT_FALSE(std::filesystem::exists(file)) << written;
        } else {
            EXPECT_FALSE(std::filesystem::exists(file)) << written;
            const size_t at = written.find(" holds ");
            ASSERT_NE(at, std::string::npos) << written;
            bytes = std::stoll(written.substr(at + 7));
        }
        std::filesystem::remove(file);
        if (format.make) {
            format.make();
        } else {
            EXPECT_GT(bytes, gridio::kMaxGridTextFileBytes);
            // A file of that size (its content does not matter to the check).
            { std::ofstream(file, std::ios::binary).put('x'); }
            std::filesystem::resize_file(file, static_cast<uintmax_t>(bytes));
        }
        TExStringGrid* h = NewGrid(TState{});
        std::string read;
        try {
            format.load(*h);
        } catch (const rtl::Exception& e) {
            read = e.Message();
        }
        EXPECT_EQ(read, written.empty() ? read + " (the writer wrote it)" : written);
        delete h;
        std::filesystem::remove(file);
    }
}

namespace gridroundtriplimits {

// count bytes of file from at (fewer at its end).
std::string FileBytes(const std::string& file, uintmax_t at, size_t count)
{
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(at));
    std::string b(count, '\0');
    in.read(b.data(), static_cast<std::streamsize>(count));
    b.resize(static_cast<size_t>(in.gcount()));
    return b;
}

} // namespace gridroundtriplimits

// Every appender against its writer at the file size limit + 1.  A table
// its writer refuses, the appender refuses on a file of that size with the
// same message, leaving the file as it was.  A table its writer writes (the
// text exports, which no reader takes, hold no size limit) the appender
// takes, the earlier bytes kept as they were: an append never refuses a
// file its writer made.  (The fixed-width file has no appender; the
// document's appender is in the table above.)
TEST_F(RoundTripFixture, AppendersTakeEveryFileTheirWritersWrite)
{
    using gridroundtriplimits::FileBytes;
    const std::string file = File("huge");
    const size_t cell = gridio::kMaxGridTextLineBytes;
    using TIO = std::function<void(TExStringGrid&)>;
    const struct {
        const char* name;
        char fill;
        int rows;        // rows holding the large text (merged: one text covering them)
        bool merged;
        int gridRows;
        TIO save, append;
        // The first row's text, in tenths of the large one: the HTML writer
        // makes room for the whole table by its first row, which is kept
        // small so that its room stays within the test's allocation limit.
        size_t firstTenths = 10;
    } pairs[] = {
        // A quote is written twice, in UTF-16.
        {"CSV", '"', 66, true, 67, [&](auto& g) { gridio::TGridFiles(g).SaveToCSV(file, true); },
         [&](auto& g) { gridio::TGridFiles(g).AppendToCSV(file, true); }},
        // "&" is written as "&amp;".
        {"HTML", '&', 54, false, 55,
         [&](auto& g) {
             g.HTMLSettings()->SetConvertSpecialChars(true);
             gridio::TGridFiles(g).SaveToHTML(file, false);
         },
         [&](auto& g) { gridio::TGridFiles(g).AppendToHTML(file); }, 6},
        // One long text pads its column on every row.
        {"ASCII", 'x', 1, false, 271, [&](auto& g) { gridio::TGridFiles(g).SaveToASCII(file, false); },
         [&](auto& g) { gridio::TGridFiles(g).AppendToASCII(file, false); }},
        {"ASCII UTF-16", 'x', 1, false, 137, [&](auto& g) { gridio::TGridFiles(g).SaveToASCII(file, true); },
         [&](auto& g) { gridio::TGridFiles(g).AppendToASCII(file, true); }},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.name);
        std::filesystem::remove(file);
        std::string written;
        {
            TExStringGrid* g = NewGrid(TState{});
            g->SetColCount(2);
            g->SetRowCount(pair.gridRows);
            if (pair.merged) {
                g->SetCellText(1, 1, std::string(cell, pair.fill));
                g->MergeCells(1, 1, 1, pair.rows);
            } else {
                for (int r = 1; r <= pair.rows; ++r)
                    g->SetCellText(1, r, std::string(r == 1 ? cell * pair.firstTenths / 10 : cell, pair.fill));
            }
            try {
                pair.save(*g);
            } catch (const rtl::Exception& e) {
                written = e.Message();
            }
            delete g;
        }
        if (!written.empty()) {
            // Refused: the appender refuses a file of the size named, with that message.
            EXPECT_FALSE(std::filesystem::exists(file)) << written;
            const size_t at = written.find(" holds ");
            ASSERT_NE(at, std::string::npos) << written;
            const auto bytes = static_cast<uintmax_t>(std::stoll(written.substr(at + 7)));
            EXPECT_GT(bytes, static_cast<uintmax_t>(gridio::kMaxGridTextFileBytes));
            { std::ofstream(file, std::ios::binary).put('x'); }
            std::filesystem::resize_file(file, bytes);
        } else {
            EXPECT_GT(std::filesystem::file_size(file), static_cast<uintmax_t>(gridio::kMaxGridTextFileBytes));
        }
        const uintmax_t size = std::filesystem::file_size(file);
        const std::string head = FileBytes(file, 0, 4096);
        TExStringGrid* h = NewGrid(TState{});
        h->SetColCount(2);
        h->SetRowCount(2);
        h->SetCellText(1, 1, "tail");
        std::string appended;
        try {
            pair.append(*h);
        } catch (const rtl::Exception& e) {
            appended = e.Message();
        }
        delete h;
        if (!written.empty()) {
            EXPECT_EQ(appended, written);
            EXPECT_EQ(std::filesystem::file_size(file), size);
        } else {
            EXPECT_EQ(appended, "") << "the appender refused a file its writer wrote";
            EXPECT_GT(std::filesystem::file_size(file), size);
            EXPECT_EQ(FileBytes(file, 0, 4096), head);
            const std::string tail = FileBytes(file, std::filesystem::file_size(file) - 4096, 4096);
            const std::string word = std::string(pair.name) == "ASCII UTF-16" ? std::string("t\0a\0i\0l\0", 8) : "tail";
            EXPECT_NE(tail.find(word), std::string::npos);
        }
        std::filesystem::remove(file);
    }
}

namespace gridroundtriplimits {

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A user's workbook as another program writes it: `sheets` sheets (Keep,
// Keep2, ...) all listing one sheet whose A1 holds 1, and parts the grid
// knows nothing of, of `padding` bytes together (at most 1 MB each, so
// that a reader unpacks them when it opens the book).
void WriteUserBook(const std::string& file, int sheets, size_t padding)
{
    std::string list;
    for (int i = 1; i <= sheets; ++i)
        list += "<sheet name=\"Keep" + (i > 1 ? std::to_string(i) : std::string()) + "\" sheetId=\"" + std::to_string(i) +
                "\" r:id=\"rId1\"/>";
    gridio::TZipArchive zip;
    zip.Set("[Content_Types].xml", kHead + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                           "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    zip.Set("xl/workbook.xml",
            kHead + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>" + list + "</sheets></workbook>");
    zip.Set("xl/_rels/workbook.xml.rels",
            kHead + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    zip.Set("xl/worksheets/sheet1.xml",
            kHead + "<worksheet xmlns=\"" + kMain + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>");
    // Whole megabytes are packed once and stored as often as needed.
    constexpr size_t mb = size_t{1} << 20;
    gridio::TZipPacker packer;
    packer.Add(std::string(mb, 'p'));
    const gridio::TZipPacked whole = packer.Finish();
    for (size_t k = 0; padding > 0; ++k) {
        const size_t n = std::min(padding, mb);
        const std::string name = "xl/media/padding" + std::to_string(k) + ".bin";
        if (n == mb) zip.SetPacked(name, whole);
        else zip.Set(name, std::string(n, 'p'));
        padding -= n;
    }
    zip.SaveToFile(file);
}

// The part `name` of the book in file, edited by `edit` (the other parts are
// copied as they are packed).
void EditPart(const std::string& file, const std::string& name, const std::function<void(std::string&)>& edit)
{
    gridio::TZipArchive zip;
    zip.LoadFromBytes(gridio::ReadWholeFile(file), 0);
    std::string text = zip.Get(name);
    ASSERT_FALSE(text.empty()) << name;
    edit(text);
    zip.Set(name, std::move(text));
    zip.SaveToFile(file);
}

std::string Refused(const std::function<void()>& run)
{
    try {
        run();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return {};
}

rtl::Variant Get(const rtl::Variant& o, const std::string& n, const std::vector<rtl::Variant>& a = {})
{
    return o.AsDispatch()->GetProperty(n, a);
}
rtl::Variant Call(const rtl::Variant& o, const std::string& n, const std::vector<rtl::Variant>& a = {})
{
    return o.AsDispatch()->Call(n, a);
}

} // namespace gridroundtriplimits

// The workbook writer against its reader, into a user's workbook: what is
// written at a limit reads back; beyond it the writer refuses with the
// reader's message and leaves the user's file as it was, and the reader
// refuses the file the writer would have made with that same message.
// The limits: a cell's text as the sheet holds it (escaped) within the
// reader's token limit; at most 4096 sheets; the parts a reader unpacks on
// opening the book within the archive's limit; numbers finite.
TEST_F(RoundTripFixture, WorkbookWriterRefusesWhatItsReaderRefuses)
{
    using namespace gridroundtriplimits;
    const std::string file = File("limits.xlsx");
    TExStringGrid* g = NewGrid(TState{});
    g->SetFixedCols(0);
    g->SetFixedRows(0);
    g->SetColCount(1);
    g->SetRowCount(1);
    gridio::TGridOffice office(*g);
    const size_t token = gridio::TXmlPullReader::kMaxTokenBytes;
    // Quotes are written as "&quot;": the text's written size is counted.
    auto cellText = [&](bool beyond) { return std::string(token / 6, '"') + std::string(token % 6 + beyond, 'x'); };
    // The bytes the book unpacked on opening holds once the grid's sheet is
    // written into the user's book, without padding.
    auto unpackedOfTheBook = [&] {
        WriteUserBook(file, 1, 0);
        g->SetCells(0, 0, "grid");
        office.SaveToXLSSheet(file, "Data");
        gridio::TZipArchive zip;
        zip.LoadFromFile(file);
        return zip.UnpackedAtLoad(size_t{1} << 20);
    };
    rtl::Variant xl, book;  // the automation's book, for the numbers
    auto openBookWithNumber = [&](double v) {
        WriteUserBook(file, 1, 0);
        xl = rtl::CreateOleObject("excel.application");
        book = Call(Get(xl, "WorkBooks"), "Open", {file});
        Get(Call(Get(book, "WorkSheets"), "Item", {1}), "Range", {"A2"}).AsDispatch()->SetProperty("Value", {}, rtl::Variant(v));
    };
    auto saveBook = [&] {
        const std::string refused = Refused([&] { Call(book, "Save"); });
        Call(xl, "Quit");
        if (!refused.empty()) throw rtl::Exception(refused);
    };
    const std::string largest = "1.7976931348623157e+308";
    const struct {
        const char* name;
        std::function<void(bool beyond)> prepare;  // the user's book and what the writer is given
        std::function<void()> save;
        std::function<void()> check;  // at the limit: what was written reads back
        std::function<void()> spoil;  // the book written at the limit made as it would be beyond
    } cases[] = {
        {"cell text",
         [&](bool beyond) {
             WriteUserBook(file, 1, 0);
             g->SetCells(0, 0, cellText(beyond));
         },
         [&] { office.SaveToXLSSheet(file, "Data"); },
         [&] {
             g->SetCells(0, 0, "");
             office.LoadFromXLSSheet(file, "Data");
             EXPECT_TRUE(g->Cells(0, 0) == cellText(false));
         },
         [&] { EditPart(file, "xl/worksheets/sheet2.xml", [](std::string& t) { t.insert(t.find("&quot;"), "x"); }); }},
        {"sheets",
         [&](bool beyond) {
             WriteUserBook(file, beyond ? 4096 : 4095, 0);
             g->SetCells(0, 0, "grid");
         },
         [&] { office.SaveToXLSSheet(file, "Data"); },
         [&] {
             office.LoadFromXLSSheet(file, "Data");
             EXPECT_EQ(g->Cells(0, 0), "grid");
         },
         [&] {
             EditPart(file, "xl/workbook.xml",
                      [](std::string& t) { t.insert(t.find("</sheets>"), "<sheet name=\"More\" sheetId=\"9999\" r:id=\"rId1\"/>"); });
         }},
        {"unpacked on opening",
         [&](bool beyond) {
             const size_t room = gridio::TZipArchive::kMaxUnpackedAtLoad - unpackedOfTheBook();
             WriteUserBook(file, 1, room + beyond);
         },
         [&] { office.SaveToXLSSheet(file, "Data"); },
         [&] {
             office.LoadFromXLSSheet(file, "Data");
             EXPECT_EQ(g->Cells(0, 0), "grid");
         },
         [&] { EditPart(file, "xl/workbook.xml", [](std::string& t) { t += ' '; }); }},
        {"number", [&](bool beyond) { openBookWithNumber(beyond ? std::nan("") : std::numeric_limits<double>::max()); }, saveBook,
         [&] {
             office.LoadFromXLSSheet(file, "Keep");
             EXPECT_EQ(g->Cells(0, 1), largest);
         },
         [&] {
             EditPart(file, "xl/worksheets/sheet1.xml", [&](std::string& t) { t.replace(t.find(largest), largest.size(), "nan"); });
         }},
        {"infinite number",
         [&](bool beyond) { openBookWithNumber(beyond ? -HUGE_VAL : std::numeric_limits<double>::max()); }, saveBook, [] {},
         [&] {
             EditPart(file, "xl/worksheets/sheet1.xml", [&](std::string& t) { t.replace(t.find(largest), largest.size(), "-inf"); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(false);
        ASSERT_EQ(Refused(c.save), "");
        c.check();
        const std::string atLimit = gridio::ReadWholeFile(file);

        c.prepare(true);
        const std::string before = gridio::ReadWholeFile(file);
        const std::string written = Refused(c.save);
        EXPECT_EQ(written, "Incorrect XLS file");
        EXPECT_TRUE(gridio::ReadWholeFile(file) == before) << "the user's book changed";

        gridio::WriteWholeFile(file, atLimit);
        c.spoil();
        EXPECT_EQ(Refused([&] {
                      office.GetXLSSheets(file);
                      office.LoadFromXLSSheet(file, "Keep");
                  }),
                  written);
    }
    delete g;
}

// The grid's reader takes a sheet whose used range fits in one value array
// (a count of cells).  The writer refuses first, with the reader's message
// and before it builds anything of that size, a grid whose block goes
// beyond it, and a grid whose block goes beyond it together with the cells
// the sheet it writes into holds already; the file is left as it was.
TEST_F(RoundTripFixture, WorkbookWriterRefusesAUsedRangeItsReaderRefuses)
{
    using namespace gridroundtriplimits;
    const int rows = gridio::kMaxSheetRows;
    ASSERT_FALSE(gridio::FitsInValueArray(gui::TRect{1, 1, 9, rows}));
    ASSERT_TRUE(gridio::FitsInValueArray(gui::TRect{1, 1, 8, rows}));
    TExStringGrid* g = NewGrid(TState{});
    g->SetFixedCols(0);
    g->SetFixedRows(0);
    g->SetColCount(9);
    g->SetRowCount(rows);
    g->SetCells(0, 0, "first");
    g->SetCells(8, rows - 1, "last");
    gridio::TGridOffice office(*g);
    const std::string file = File("range.xlsx");
    EXPECT_EQ(Refused([&] { office.SaveToXLS(file, true); }), "Incorrect XLS file");
    EXPECT_FALSE(std::filesystem::exists(file));

    // A book whose sheet holds a cell in its last column: 600 rows of the
    // grid's one column would make its used range 16384 x 600 cells.
    {
        const rtl::Variant xl = rtl::CreateOleObject("excel.application");
        const rtl::Variant book = Call(Get(xl, "WorkBooks"), "Add");
        Get(Get(book, "ActiveSheet"), "Range", {"XFD1"}).AsDispatch()->SetProperty("Value", {}, rtl::Variant(std::string("far")));
        Call(book, "SaveAs", {file});
        Call(xl, "Quit");
    }
    const std::string before = gridio::ReadWholeFile(file);
    g->SetColCount(1);
    g->SetRowCount(600);
    ASSERT_FALSE(gridio::FitsInValueArray(gui::TRect{1, 1, gridio::kMaxSheetCols, 600}));
    EXPECT_EQ(Refused([&] { office.SaveToXLSSheet(file, "Sheet1"); }), "Incorrect XLS file");
    EXPECT_TRUE(gridio::ReadWholeFile(file) == before);
    delete g;
}

namespace {

// The first thing about its characters for which a conforming XML reader
// refuses a part, or "": malformed UTF-8, a surrogate's three bytes, a
// character outside XML 1.0's Char, an "&" that starts no reference, or a
// character reference to such a character.
bool IsXmlChar(uint32_t cp)
{
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

std::string ReferenceFault(std::string_view x, size_t at)
{
    const size_t semi = x.find(';', at);
    const std::string_view name = x.substr(at + 1, semi == std::string_view::npos ? 0 : semi - at - 1);
    for (const char* known : {"amp", "lt", "gt", "quot", "apos"})
        if (name == known) return "";
    const bool hex = name.size() > 2 && name.substr(0, 2) == "#x", dec = name.size() > 1 && name[0] == '#' && !hex;
    uint32_t cp = 0;
    const std::string_view digits = name.substr(hex ? 2 : 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
    if ((hex || dec) && ec == std::errc() && end == digits.data() + digits.size() && IsXmlChar(cp)) return "";
    return "reference \"&" + std::string(name) + ";\" at " + std::to_string(at);
}

std::string XmlCharFault(std::string_view x)
{
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    for (size_t i = 0; i < x.size();) {
        const auto b = static_cast<unsigned char>(x[i]);
        const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > x.size()) return "malformed UTF-8 at " + std::to_string(i);
        uint32_t cp = n == 1 ? b : b & (0x7Fu >> n);
        for (size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(x[i + k]);
            if ((c & 0xC0) != 0x80) return "malformed UTF-8 at " + std::to_string(i);
            cp = cp << 6 | (c & 0x3F);
        }
        if (cp < kLeast[n] || !IsXmlChar(cp)) return "character " + std::to_string(cp) + " at " + std::to_string(i);
        if (b == '&')
            if (std::string fault = ReferenceFault(x, i); !fault.empty()) return fault;
        i += n;
    }
    return "";
}

} // namespace

// A character XML 1.0 cannot carry (a control character other than tab
// and line breaks, U+FFFE, U+FFFF, a surrogate half) through each writer
// whose file is XML: the XML export refuses the cell, in every encoding
// (it wrote them raw or as references, which other readers refuse); the
// workbook writes its own escape, reads back equal and stays well-formed
// (U+FFFE, U+FFFF and halves went in raw); the document refuses the cell
// (it left controls out and wrote the others raw).  Characters XML does
// carry go through all three.
TEST_F(RoundTripFixture, CharactersXmlCannotCarryAreEscapedOrRefusedByEveryXmlWriter)
{
    const struct {
        const char* code;  // as the refusal names it; nullptr: XML carries the text
        std::string text;
    } texts[] = {
        {"0001", "a\x01z"},
        {"000B", "a\vz"},
        {"001F", "a\x1Fz"},
        {"0000", std::string("a\0z", 3)},
        {"FFFE", "a\xEF\xBF\xBEz"},
        {"FFFF", "\xEF\xBF\xBF"},
        {"D800", "a\xED\xA0\x80z"},
        {"DFFF", "\xED\xBF\xBFz"},
        {nullptr, "t\tb \xEF\xBF\xBD \xF4\x8F\xBF\xBF \xC2\x85 \xEF\xBF\xBD\xED\x9F\xBF _xFFFE_"},
    };
    const std::string xml = File("chars.xml"), book = File("chars.xlsx"), doc = File("chars.docx");
    const auto partsFault = [](const std::string& file) {
        gridio::TZipArchive zip;
        zip.LoadFromFile(file);
        std::string faults;
        for (const auto& [name, data] : zip.Entries())
            if (const std::string f = XmlCharFault(zip.Get(name)); !f.empty()) faults += name + ": " + f + "\n";
        return faults;
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.code ? t.code : "carried");
        for (const std::string& f : {xml, book, doc}) std::filesystem::remove(f);
        TExStringGrid* g = NewGrid(TState{});
        g->SetColCount(3);
        g->SetRowCount(3);
        g->SetCells(1, 1, t.text);
        g->SetCells(2, 2, "m");
        TExStringGrid* back = NewGrid(TState{});
        const std::string why = t.code ? std::string("Cell [1, 1] holds character U+") + t.code + ", which " : "";
        for (const char* encoding : {"UTF-8", "ISO-8859-1"}) {
            SCOPED_TRACE(encoding);
            g->SetXMLEncoding(encoding);
            const std::string message =
                gridroundtriplimits::Refused([&] { gridio::TGridFiles(*g).SaveToXML(xml, "L", "R", nullptr, true); });
            if (t.code) {
                EXPECT_EQ(message, why + "an XML file cannot hold");
                EXPECT_FALSE(std::filesystem::exists(xml));
                continue;
            }
            ASSERT_EQ(message, "");
            EXPECT_EQ(XmlCharFault(gridio::ReadWholeFile(xml)), "");
            gridio::TGridFiles(*back).LoadFromXML(xml, false);
            EXPECT_EQ(back->Cells(1, 1), t.text);
        }
        ASSERT_EQ(gridroundtriplimits::Refused([&] { gridio::TGridOffice(*g).SaveToXLS(book, true); }), "");
        EXPECT_EQ(partsFault(book), "");
        gridio::TGridOffice(*back).LoadFromXLS(book);
        EXPECT_EQ(back->Cells(1, 1), t.text);
        const std::string message = gridroundtriplimits::Refused([&] { gridio::TGridOffice(*g).SaveToDOC(doc, true); });
        if (t.code) {
            EXPECT_EQ(message, why + "a document cannot hold");
            EXPECT_FALSE(std::filesystem::exists(doc));
        } else {
            ASSERT_EQ(message, "");
            EXPECT_EQ(partsFault(doc), "");
        }
        delete back;
        delete g;
    }
}

// A text a UTF-8 or UTF-16 text cannot carry (a surrogate half, which the
// grid keeps in its three-byte form, or bytes that are not UTF-8) through
// each text writer: the native file and stream, CSV (8-bit and UTF-16),
// the XML export, the Word document and the text clipboard copy refuse the
// cell, naming it, with the earlier file (or clipboard) kept; they wrote
// U+FFFD for it and read back changed (the document wrote the raw bytes,
// which left its XML part unreadable).  UTF-8 of every length, U+FFFD itself among it, reads
// back whole.
TEST_F(RoundTripFixture, TextsATextFileCannotCarryAreRefusedByEveryTextWriter)
{
    const struct {
        const char* why;  // as the refusal names it; nullptr: carried
        std::string text;
    } texts[] = {
        {"character U+D800", "x\xED\xA0\x80y"},
        {"character U+DFFF", "\xED\xBF\xBF"},
        {"byte E9", "caf\xE9"},
        {"byte FF", "a\xFF" "b"},
        {"byte F4", "\xF4\x90\x80\x80"},  // beyond U+10FFFF
        {"byte C0", "\xC0\xAF"},            // an overlong "/"
        {"byte E4", "\xE4\xB8"},            // a character cut short
        {nullptr, "\xEF\xBF\xBD \xF4\x8F\xBF\xBF \xC3\xA4 \xE4\xB8\xAD \xED\x9F\xBF \xF0\x9F\x98\x80"},
    };
    const std::string file = File("text.out");
    struct TWriter {
        const char* name;
        std::function<void(TExStringGrid&)> save, load;
    };
    const std::vector<TWriter> writers = {
        {"native file", [&](TExStringGrid& g) { gridio::TGridFiles(g).SaveToFile(file, false); },
         [&](TExStringGrid& g) { gridio::TGridFiles(g).LoadFromFile(file); }},
        {"native file, UTF-16", [&](TExStringGrid& g) { gridio::TGridFiles(g).SaveToFile(file, true); },
         [&](TExStringGrid& g) { gridio::TGridFiles(g).LoadFromFile(file); }},
        {"CSV", [&](TExStringGrid& g) { gridio::TGridFiles(g).SaveToCSV(file, false); },
         [&](TExStringGrid& g) { gridio::TGridFiles(g).LoadFromCSV(file, -1); }},
        {"CSV, UTF-16", [&](TExStringGrid& g) { gridio::TGridFiles(g).SaveToCSV(file, true); },
         [&](TExStringGrid& g) { gridio::TGridFiles(g).LoadFromCSV(file, -1); }},
        {"native stream",
         [&](TExStringGrid& g) {
             rtl::TMemoryStream m;
             gridio::TGridFiles(g).SaveToStream(m);
             m.SaveToFile(file);
         },
         [&](TExStringGrid& g) {
             rtl::TMemoryStream m;
             m.LoadFromFile(file);
             gridio::TGridFiles(g).LoadFromStream(m);
         }},
        {"XML", [&](TExStringGrid& g) { gridio::TGridFiles(g).SaveToXML(file, "L", "R", nullptr, true); },
         [&](TExStringGrid& g) { gridio::TGridFiles(g).LoadFromXML(file, false); }},
        {"Word document", [&](TExStringGrid& g) { gridio::TGridOffice(g).SaveToDOC(file, true); }, nullptr},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.why ? t.why : "carried");
        TExStringGrid* g = NewGrid(TState{});
        g->SetColCount(3);
        g->SetRowCount(3);
        g->SetCells(1, 1, t.text);
        g->SetCells(2, 2, "m");
        for (const TWriter& w : writers) {
            SCOPED_TRACE(w.name);
            rtl::WriteTextFileLines(file, {"earlier"}, rtl::TTextFileEncoding::tfeAnsi);
            const std::string message = gridroundtriplimits::Refused([&] { w.save(*g); });
            if (t.why) {
                EXPECT_TRUE(message.starts_with(std::string("Cell [1, 1] holds ") + t.why + ", which ")) << message;
                EXPECT_EQ(gridio::ReadWholeFile(file), "earlier\r\n");
                continue;
            }
            ASSERT_EQ(message, "");
            if (!w.load) continue;  // no reader: the document's own test reads its parts
            TExStringGrid* back = NewGrid(TState{});
            w.load(*back);
            EXPECT_EQ(back->Cells(1, 1), t.text);
            EXPECT_EQ(back->Cells(2, 2), "m");
            delete back;
        }
        gui::Clipboard()->SetAsText("OLD");
        const std::string copied = gridroundtriplimits::Refused([&] { gridio::TGridClipboard(*g).CopyToClipBoard(); });
        if (t.why) {
            EXPECT_TRUE(copied.starts_with(std::string("Copy refused: cell [1, 1] holds ") + t.why)) << copied;
            EXPECT_EQ(gui::Clipboard()->AsText(), "OLD");
        } else {
            EXPECT_EQ(copied, "");
            EXPECT_NE(gui::Clipboard()->AsText().find(t.text), std::string::npos);
        }
        // The grid's own text, which heads the document, by the same rule.
        g->SetCells(1, 1, "");
        g->SetText(t.text);
        rtl::WriteTextFileLines(file, {"earlier"}, rtl::TTextFileEncoding::tfeAnsi);
        const std::string titled = gridroundtriplimits::Refused([&] { gridio::TGridOffice(*g).SaveToDOC(file, true); });
        if (t.why) {
            EXPECT_TRUE(titled.starts_with(std::string("The grid's text holds ") + t.why + ", which ")) << titled;
            EXPECT_EQ(gridio::ReadWholeFile(file), "earlier\r\n");
        } else {
            EXPECT_EQ(titled, "");
        }
        delete g;
    }
}

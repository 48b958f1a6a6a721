// Every published setting of the data-aware grids, their items and the page-mode
// grid (with its print settings), driven by the type information: declared stream
// defaults are the values a fresh object starts with, and each setting moved off its
// value or set to its declared default comes back as written through a form stream
// and through an application storage, into a fresh object and into the same one.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbgrids/UxDBGrid.h"
#include "dbgrids/UxDBLookup.h"
#include "dbgrids/UxDBSortGrid.h"
#include "dbgrids/UxFormPlacement.h"
#include "dbgrids/UxMemAppStorage.h"
#include "gridio/DBExGrid.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridPrintSettings.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypInfo.h"

namespace UxPublishedSettingsTest {

using rtl::TPropInfo;
using K = rtl::TTypeKind;

// A form that streams every component it owns.
class THost : public gui::TForm {
public:
    THost() : gui::TForm(nullptr) { SetName("Host"); }
    void GetChildren(const std::function<void(rtl::TComponent*)>& proc, rtl::TComponent*) override
    {
        for (int i = 0; i < ComponentCount(); ++i) proc(Components(i));
    }
};

// One published class: how to build it on a form, and where it is in a component read back.
struct TCase {
    const char* Name;
    std::function<rtl::TPersistent*(THost&)> Make;
    std::function<rtl::TPersistent*(rtl::TComponent*)> Find;
};

template <class G>
G* NewGrid(THost& host)
{
    gridio::InstallGridIOHooks();
    auto* g = new G(&host);
    g->SetName("Probe");
    g->SetParent(&host);
    return g;
}

// A component that is no control, owned by the form.
template <class C>
C* NewComponent(THost& host)
{
    auto* c = new C(&host);
    c->SetName("Probe");
    return c;
}

template <class G>
G* AsGrid(rtl::TComponent* c)
{
    return dynamic_cast<G*>(c);
}

std::vector<TCase> Cases()
{
    using dbgrids::TUxDBGrid;
    using gridio::TDBExGrid;
    auto self = [](rtl::TComponent* c) -> rtl::TPersistent* { return c; };
    return {
        {"TUxDBGrid", [](THost& h) { return NewGrid<TUxDBGrid>(h); }, self},
        {"TUxDBSortGrid", [](THost& h) { return NewGrid<dbgrids::TUxDBSortGrid>(h); }, self},
        {"TUxDBLookupList", [](THost& h) { return NewGrid<dbgrids::TUxDBLookupList>(h); }, self},
        {"TDBExGrid", [](THost& h) { return NewGrid<TDBExGrid>(h); }, self},
        {"TColumn",
         [](THost& h) -> rtl::TPersistent* {
             auto* c = NewGrid<TUxDBGrid>(h)->Columns()->Add();
             c->SetFieldName("A");
             return c;
         },
         [](rtl::TComponent* c) -> rtl::TPersistent* {
             auto* g = AsGrid<TUxDBGrid>(c);
             return g && g->Columns()->Count() > 0 ? g->Columns()->Items(0) : nullptr;
         }},
        {"TUxDBGridControl",
         [](THost& h) -> rtl::TPersistent* {
             auto* e = NewGrid<TUxDBGrid>(h)->EditControls()->Add();
             e->SetControlName("E");
             return e;
         },
         [](rtl::TComponent* c) -> rtl::TPersistent* {
             auto* g = AsGrid<TUxDBGrid>(c);
             return g && g->EditControls()->Count() > 0 ? g->EditControls()->Items(0) : nullptr;
         }},
        {"TDBGridColumnItem",
         [](THost& h) -> rtl::TPersistent* {
             auto* g = NewGrid<TDBExGrid>(h);
             g->SetColCount(3);
             return g->Columns()->Items(1);
         },
         [](rtl::TComponent* c) -> rtl::TPersistent* {
             auto* g = AsGrid<TDBExGrid>(c);
             return g && g->Columns()->Count() > 1 ? g->Columns()->Items(1) : nullptr;
         }},
        {"TExStringGrid", [](THost& h) { return NewGrid<grid::TExStringGrid>(h); }, self},
        {"TColumnTitle",
         [](THost& h) -> rtl::TPersistent* { return NewGrid<TUxDBGrid>(h)->Columns()->Add()->Title(); },
         [](rtl::TComponent* c) -> rtl::TPersistent* {
             auto* g = AsGrid<TUxDBGrid>(c);
             return g && g->Columns()->Count() > 0 ? g->Columns()->Items(0)->Title() : nullptr;
         }},
        {"TUxFormPlacement", [](THost& h) { return NewComponent<dbgrids::TUxFormPlacement>(h); }, self},
        {"TUxWinMinMaxInfo",
         [](THost& h) -> rtl::TPersistent* { return NewComponent<dbgrids::TUxFormPlacement>(h)->MinMaxInfo(); },
         [](rtl::TComponent* c) -> rtl::TPersistent* {
             auto* p = dynamic_cast<dbgrids::TUxFormPlacement*>(c);
             return p ? p->MinMaxInfo() : nullptr;
         }},
        {"TPrintSettings",
         [](THost& h) -> rtl::TPersistent* { return gridio::PrintSettingsOf(*NewGrid<TDBExGrid>(h)); },
         [](rtl::TComponent* c) -> rtl::TPersistent* {
             auto* g = AsGrid<TDBExGrid>(c);
             return g ? gridio::PrintSettingsOf(*g) : nullptr;
         }},
    };
}

bool IsOrdinal(K k)
{
    return k == K::tkInteger || k == K::tkChar || k == K::tkWChar || k == K::tkEnumeration || k == K::tkSet ||
           k == K::tkInt64;
}

bool IsText(K k) { return k == K::tkString || k == K::tkLString || k == K::tkUString || k == K::tkWString; }

// A value of the property other than v: the next enumeration value, another set,
// a larger number.
int64_t Moved(const TPropInfo* p, int64_t v)
{
    if (p->Kind() == K::tkEnumeration) {
        const rtl::TTypeInfo* t = p->PropType();
        int64_t lo = 0, hi = static_cast<int64_t>(t->EnumNames.size()) - 1;
        if (t->EnumMax >= t->EnumMin) {
            lo = t->EnumMin;
            hi = t->EnumMax;
        }
        return v >= hi ? lo : v + 1;
    }
    if (p->Kind() == K::tkSet) return v ^ 1;
    if (p->Kind() == K::tkChar || p->Kind() == K::tkWChar) return v == 'x' ? 'y' : 'x';
    return v + 3;
}

// A value as the property reads it, for messages and comparison.
std::string ValueOf(const TPropInfo* p, const rtl::TPersistent* o)
{
    return IsText(p->Kind()) ? "'" + p->GetStr(o) + "'" : std::to_string(p->GetOrd(o));
}

void Assign(const TPropInfo* p, rtl::TPersistent* o, const std::string& text, int64_t ord)
{
    if (IsText(p->Kind())) p->SetStr(o, text);
    else p->SetOrd(o, ord);
}

enum class TPath { FormStream, Storage, StorageSameObject };
const char* PathName(TPath path)
{
    return path == TPath::FormStream ? "form stream" : path == TPath::Storage ? "storage, fresh object"
                                                                               : "storage, same object";
}

// Sets one property (to `ord`, or `text` for a text), keeps the form by `path`, reads
// it back and gives the value read ("" when the value could not be set).
std::string RoundTrip(const TCase& c, const TPropInfo* p, TPath path, int64_t ord, const std::string& text,
                      std::string& wanted)
{
    rtl::TMemoryStream stream;
    dbgrids::TUxMemAppStorage storage(nullptr);
    THost host;
    rtl::TPersistent* o = c.Make(host);
    if (!p->IsStored(o)) return wanted = "";  // declared as never kept
    const std::string fresh = ValueOf(p, o);
    try {
        Assign(p, o, text, ord);
    } catch (const std::exception&) {
        return wanted = "";  // a value the setting refuses is not a round trip
    }
    wanted = ValueOf(p, o);
    rtl::TComponent* probe = host.FindComponent("Probe");
    if (path == TPath::FormStream) {
        rtl::WriteComponentToStream(stream, &host);
        stream.SetPosition(0);
        THost read;
        rtl::ReadComponentFromStream(stream, &read);
        rtl::TPersistent* target = c.Find(read.FindComponent("Probe"));
        return target ? ValueOf(p, target) : "<object lost>";
    }
    storage.WritePersistent("G", probe);
    if (path == TPath::StorageSameObject) {
        try {
            Assign(p, o, fresh.substr(fresh[0] == '\'' ? 1 : 0, fresh.size() - (fresh[0] == '\'' ? 2 : 0)),
                   IsText(p->Kind()) ? 0 : std::stoll(fresh));
        } catch (const std::exception&) {
        }
        storage.ReadPersistent("G", probe);
        rtl::TPersistent* target = c.Find(probe);
        return target ? ValueOf(p, target) : "<object lost>";
    }
    THost other;
    c.Make(other);
    storage.ReadPersistent("G", other.FindComponent("Probe"));
    rtl::TPersistent* target = c.Find(other.FindComponent("Probe"));
    return target ? ValueOf(p, target) : "<object lost>";
}

std::vector<const TPropInfo*> PropertiesOf(const TCase& c)
{
    THost host;
    return c.Make(host)->ClassType()->Properties();
}

} // namespace UxPublishedSettingsTest

using namespace UxPublishedSettingsTest;

// A value equal to a declared default is not written: a fresh object must start with it,
// or that value is lost on reading.
TEST(PublishedSettings, DeclaredDefaultsAreTheValuesAFreshObjectStartsWith)
{
    for (const TCase& c : Cases()) {
        THost host;
        rtl::TPersistent* o = c.Make(host);
        for (const TPropInfo* p : o->ClassType()->Properties()) {
            if (!p->HasDefault() || !IsOrdinal(p->Kind())) continue;
            EXPECT_EQ(p->GetOrd(o), p->Default()) << c.Name << "." << p->Name();
        }
    }
}

TEST(PublishedSettings, EverySettingComesBackAsWrittenThroughStreamAndStorage)
{
    const std::string text = "Z\xC3\xA9 \xD0\x97 \xF0\x9F\x8C\x91 x;\"=,\\y";
    for (const TCase& c : Cases()) {
        for (const TPropInfo* p : PropertiesOf(c)) {
            const bool ordinal = IsOrdinal(p->Kind());
            if (!p->IsWritable() || (!ordinal && !IsText(p->Kind())) || p->Name() == "Name") continue;
            // The platform's stream reader gives a control read no parent, so its tab order
            // (a place among the parent's controls) is not kept there: left to that reader.
            const bool parentless = p->Name() == "TabOrder";
            std::vector<int64_t> values;
            if (ordinal) {
                THost host;
                values.push_back(Moved(p, p->GetOrd(c.Make(host))));
                if (p->HasDefault()) values.push_back(p->Default());
            } else {
                values.push_back(0);
            }
            for (int64_t v : values)
                for (TPath path : {TPath::FormStream, TPath::Storage, TPath::StorageSameObject}) {
                    if (parentless && path == TPath::FormStream) continue;
                    std::string wanted;
                    const std::string got = RoundTrip(c, p, path, v, text, wanted);
                    if (wanted.empty()) continue;
                    EXPECT_EQ(got, wanted) << c.Name << "." << p->Name() << " set to " << v << ", " << PathName(path);
                }
        }
    }
}

// What the grid publishes: its place and size, the string grid's settings and the
// print settings, so that a form keeps them.
TEST(PublishedSettings, ThePageModeGridDescribesItsBoundsGridAndPrintSettings)
{
    const rtl::TClassInfo& info = gridio::TDBExGrid::StaticClassInfo();
    for (const char* name : {"Left", "Top", "Width", "Height", "ColCount", "RowCount", "FixedCols", "FixedRows",
                             "DefaultColWidth", "DefaultRowHeight", "PrintSettings", "Columns", "GridLineWidth"})
        EXPECT_NE(info.FindProperty(name), nullptr) << name;
}

namespace UxPublishedSettingsTest {

// The page-mode grid's columns as a text: count, then each item's header, field and width.
std::string Layout(gridio::TDBExGrid* g)
{
    std::string s = std::to_string(g->ColCount()) + " columns, " + std::to_string(g->Columns()->Count()) + " items:";
    for (int i = 0; i < g->Columns()->Count(); ++i) {
        auto* c = g->Columns()->Items(i);
        s += " [" + c->Header() + " " + c->FieldName() + " " + std::to_string(c->Width()) + "]";
    }
    return s;
}

void Lay(gridio::TDBExGrid* g, int columns, int widen)
{
    g->SetColCount(columns);
    for (int i = 1; i < columns; ++i) {
        g->Columns()->Items(i)->SetHeader("H" + std::to_string(i));
        g->Columns()->Items(i)->SetFieldName("F" + std::to_string(i));
        g->Columns()->Items(i)->SetWidth(70 + widen * i);
    }
}

} // namespace UxPublishedSettingsTest

// The page-mode grid's column layout kept in an application storage comes back exactly,
// whatever columns the grid it is read into has.
TEST(PublishedSettings, ThePageModeGridsColumnsComeBackFromTheStorage)
{
    struct {
        const char* into;
        int columns;  // of the grid read into; 0: the grid written itself
    } cases[] = {{"the same grid", 0}, {"a fresh grid", 2}, {"a grid built the same way", 4}, {"a wider grid", 7}};
    for (const auto& c : cases) {
        THost host;
        auto* g = NewGrid<gridio::TDBExGrid>(host);
        Lay(g, 4, 3);
        const std::string written = Layout(g);
        dbgrids::TUxMemAppStorage storage(nullptr);
        storage.WritePersistent("G", g);
        THost other;
        gridio::TDBExGrid* target = g;
        if (c.columns) {
            target = NewGrid<gridio::TDBExGrid>(other);
            if (c.columns > 2) Lay(target, c.columns, 1);
        }
        storage.ReadPersistent("G", target);
        EXPECT_EQ(Layout(target), written) << c.into;
        target->SetColWidths(2, 90);  // the grid goes on working
        EXPECT_EQ(target->Columns()->Items(2)->Width(), 90) << c.into;
    }
}

// A stored column count that disagrees with the stored items reads without harm: the
// items decide.
TEST(PublishedSettings, AStoredColumnCountBelowItsItemsReadsSafely)
{
    THost host;
    auto* g = NewGrid<gridio::TDBExGrid>(host);
    Lay(g, 5, 2);
    dbgrids::TUxMemAppStorage storage(nullptr);
    storage.WritePersistent("G", g);
    storage.WriteInteger("G\\ColCount", 2);
    THost other;
    auto* fresh = NewGrid<gridio::TDBExGrid>(other);
    storage.ReadPersistent("G", fresh);
    EXPECT_EQ(fresh->Columns()->Count(), fresh->ColCount() + fresh->NumHiddenColumns());
    EXPECT_EQ(fresh->Columns()->Items(1)->FieldName(), "F1");
}

// A stored layout that fails to read part-way leaves the grid as it was: item count,
// column count, headers and widths.
TEST(PublishedSettings, APageModeLayoutThatFailsToReadChangesNothing)
{
    THost host;
    auto* g = NewGrid<gridio::TDBExGrid>(host);
    Lay(g, 6, 2);
    dbgrids::TUxMemAppStorage storage(nullptr);
    storage.WritePersistent("G", g);
    storage.WriteString("G\\Columns\\Item4\\Width", "wide");  // part-way through the items
    for (int columns : {3, 9}) {
        THost other;
        auto* target = NewGrid<gridio::TDBExGrid>(other);
        Lay(target, columns, 5);
        const std::string before = Layout(target);
        EXPECT_THROW(storage.ReadPersistent("G", target), std::exception) << columns;
        EXPECT_EQ(Layout(target), before) << columns;
    }
}

namespace UxPublishedSettingsTest {

// A whole-object state: every ordinal and text setting with its value.
using TState = std::vector<std::pair<const TPropInfo*, std::string>>;

TState StateOf(rtl::TPersistent* o)
{
    TState s;
    for (const TPropInfo* p : o->ClassType()->Properties())
        if (p->IsWritable() && (IsOrdinal(p->Kind()) || IsText(p->Kind()))) s.emplace_back(p, ValueOf(p, o));
    return s;
}

// Every integer setting of o moved well off its value and every text set (each value
// the object takes).
void MoveEverySetting(rtl::TPersistent* o)
{
    for (const TPropInfo* p : o->ClassType()->Properties()) {
        if (!p->IsWritable() || p->Name() == "Tag" || p->Name() == "Name") continue;
        try {
            if (p->Kind() == K::tkInteger) p->SetOrd(o, p->GetOrd(o) + 27);
            else if (IsText(p->Kind())) p->SetStr(o, "T" + p->Name() + "\\");
        } catch (const std::exception&) {
        }
    }
}

// The items of every collection o publishes, each with its settings: what the
// layout holds beside the object's own settings.
std::string ItemsOf(rtl::TPersistent* o)
{
    std::string s;
    for (const TPropInfo* p : o->ClassType()->Properties()) {
        auto* items = p->Kind() == K::tkClass ? dynamic_cast<rtl::TCollection*>(p->GetObject(o)) : nullptr;
        if (!items) continue;
        s += p->Name() + " " + std::to_string(items->Count()) + ":";
        for (int i = 0; i < items->Count(); ++i) {
            s += "\n [" + std::to_string(i) + "]";
            for (const auto& [q, value] : StateOf(items->Items(i))) s += " " + q->Name() + "=" + value;
        }
        s += "\n";
    }
    return s;
}

// The columns a grid keeps, shown or hidden: a layout keeps every column and its
// item, not which of them are hidden.
std::string ColumnsOf(const TPropInfo* p, rtl::TPersistent* o)
{
    auto* g = dynamic_cast<grid::TExStringGrid*>(o);
    if (g && p->Name() == "ColCount") return std::to_string(g->ColCount() + g->NumHiddenColumns());
    return ValueOf(p, o);
}

} // namespace UxPublishedSettingsTest

// A layout written with every count and size moved reads back into an object of the
// same class that starts with one of its integer settings at an extreme (a grid of
// 10,000,000 rows or columns, a size of 2): whatever the object held, and in whatever
// order the reader assigns, what was written comes back.
TEST(PublishedSettings, ALayoutReadsBackIntoAnObjectStartingAtTheExtremes)
{
    for (const TCase& c : Cases()) {
        THost host;
        rtl::TPersistent* written = c.Make(host);
        MoveEverySetting(written);
        // The page-mode grid's hidden column keeps its item in the layout.
        if (auto* g = dynamic_cast<gridio::TDBExGrid*>(written)) g->HideColumn(2);
        TState want = StateOf(written);
        for (auto& [p, value] : want) value = ColumnsOf(p, written);
        const std::string items = ItemsOf(written);
        dbgrids::TUxMemAppStorage storage(nullptr);
        storage.WritePersistent("G", host.FindComponent("Probe"));
        rtl::TMemoryStream stream;
        rtl::WriteComponentToStream(stream, &host);
        for (const TPropInfo* extreme : PropertiesOf(c)) {
            if (!extreme->IsWritable() || extreme->Kind() != K::tkInteger) continue;
            // (The page-mode grid builds an item per column: 10,000,000 of them take
            // minutes, so its columns start at 100,000.)
            const bool itemPerColumn = std::string(c.Name) == "TDBExGrid" && extreme->Name() == "ColCount";
            for (int64_t start : {int64_t{2}, int64_t{itemPerColumn ? 100'000 : 10'000'000}})
                for (TPath path : {TPath::FormStream, TPath::Storage}) {
                    THost other;
                    rtl::TPersistent* target = c.Make(other);
                    try {
                        extreme->SetOrd(target, start);
                    } catch (const std::exception&) {
                        continue;  // a start the object refuses
                    }
                    const std::string where = std::string(c.Name) + " starting with " + extreme->Name() + " " +
                                              std::to_string(start) + ", " + PathName(path);
                    try {
                        if (path == TPath::FormStream) {
                            stream.SetPosition(0);
                            rtl::ReadComponentFromStream(stream, &other);
                        } else {
                            storage.ReadPersistent("G", other.FindComponent("Probe"));
                        }
                    } catch (const std::exception& e) {
                        ADD_FAILURE() << where << ": " << e.what();
                        continue;
                    }
                    target = c.Find(other.FindComponent("Probe"));
                    ASSERT_NE(target, nullptr) << where;
                    for (const auto& [p, value] : want) {
                        // A form stream leaves out a value at its declared default.
                        const bool inStream = p->IsStored(written) &&
                                              (!p->HasDefault() || !IsOrdinal(p->Kind()) ||
                                               value != std::to_string(p->Default()));
                        if (path == TPath::FormStream && (!inStream || p->Name() == "TabOrder")) continue;
                        EXPECT_EQ(ColumnsOf(p, target), value) << where << ": " << p->Name();
                    }
                    EXPECT_EQ(ItemsOf(target), items) << where;
                }
        }
    }
}

namespace UxPublishedSettingsTest {

// Reads what host holds into other, by the form stream or the storage.
void ReadInto(THost& host, THost& other, TPath path)
{
    if (path == TPath::FormStream) {
        rtl::TMemoryStream stream;
        rtl::WriteComponentToStream(stream, &host);
        stream.SetPosition(0);
        rtl::ReadComponentFromStream(stream, &other);
        return;
    }
    dbgrids::TUxMemAppStorage storage(nullptr);
    storage.WritePersistent("G", host.FindComponent("Probe"));
    storage.ReadPersistent("G", other.FindComponent("Probe"));
}

template <class G>
void WideIntoTall(TPath path)
{
    THost host;
    auto* g = NewGrid<G>(host);
    g->SetColCount(30);
    g->SetRowCount(100);
    THost other;
    auto* tall = NewGrid<G>(other);
    tall->SetColCount(2);
    tall->SetRowCount(10'000'000);
    ASSERT_NO_THROW(ReadInto(host, other, path)) << PathName(path);
    EXPECT_EQ(tall->ColCount(), 30) << PathName(path);
    EXPECT_EQ(tall->RowCount(), 100) << PathName(path);
}

} // namespace UxPublishedSettingsTest

// 30 columns x 100 rows read into a grid of 2 x 10,000,000: the column count read first
// would pass the cell limit with the rows the grid has; with the rows read it does not.
TEST(PublishedSettings, AWideLayoutReadsIntoATallGrid)
{
    for (TPath path : {TPath::FormStream, TPath::Storage}) {
        WideIntoTall<grid::TExStringGrid>(path);
        WideIntoTall<gridio::TDBExGrid>(path);
    }
}

// A value the object refuses whatever else is read still fails the read, and the object
// is as it was.
TEST(PublishedSettings, ARefusedValueStillFailsTheReadAndChangesNothing)
{
    THost host;
    auto* g = NewGrid<grid::TExStringGrid>(host);
    g->SetColCount(6);
    g->SetRowCount(9);
    dbgrids::TUxMemAppStorage storage(nullptr);
    storage.WritePersistent("G", g);
    storage.WriteInteger("G\\FixedCols", 40);
    THost other;
    auto* target = NewGrid<grid::TExStringGrid>(other);
    target->SetColCount(3);
    target->SetRowCount(4'000'000);
    EXPECT_THROW(storage.ReadPersistent("G", target), std::exception);
    EXPECT_EQ(target->ColCount(), 3);
    EXPECT_EQ(target->RowCount(), 4'000'000);
    EXPECT_EQ(target->FixedCols(), 1);
}

// A lookup list's height is stored sized to its rows: read back, item height and frame
// read after it do not size it again.
TEST(PublishedSettings, ALookupListsHeightComesBackAsStored)
{
    for (TPath path : {TPath::FormStream, TPath::Storage})
        for (int itemHeight : {50, 9}) {
            THost host;
            auto* l = NewGrid<dbgrids::TUxDBLookupList>(host);
            l->SetItemHeight(itemHeight);
            l->SetHeight(354);
            const int written = l->Height(), rows = l->RowCount();
            THost other;
            auto* target = NewGrid<dbgrids::TUxDBLookupList>(other);
            target->SetItemHeight(30);
            ReadInto(host, other, path);
            EXPECT_EQ(target->Height(), written) << PathName(path) << ", item height " << itemHeight;
            EXPECT_EQ(target->RowCount(), rows) << PathName(path) << ", item height " << itemHeight;
            target->SetItemHeight(20);  // sized to its rows again once read
            EXPECT_EQ(target->Height(), rows * 20 + 2 * target->BorderSize()) << PathName(path);
        }
}

// A height no row count gives (a damaged store) is laid out from the rows once a form
// holding the list is loaded.
TEST(PublishedSettings, ALoadedLookupListLaysOutAHeightNoRowsGive)
{
    for (int damaged : {2'147'483'647, 100'000, 0, -50}) {
        THost host;
        auto* l = NewGrid<dbgrids::TUxDBLookupList>(host);
        dbgrids::TUxMemAppStorage storage(nullptr);
        storage.WritePersistent("G", l);
        storage.WriteInteger("G\\Height", damaged);
        storage.ReadPersistent("G", l);  // kept as read
        THost other;
        NewGrid<dbgrids::TUxDBLookupList>(other);
        rtl::TMemoryStream stream;
        rtl::WriteComponentToStream(stream, &host);
        stream.SetPosition(0);
        rtl::ReadComponentFromStream(stream, &other);
        auto* t = dynamic_cast<dbgrids::TUxDBLookupList*>(other.FindComponent("Probe"));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Height(), 2 * t->BorderSize() + t->RowCount() * t->ItemHeight()) << damaged;
        EXPECT_LE(t->RowCount(), 50) << damaged;
    }
}

// A control that takes its hint setting from its form keeps doing so once read back.
TEST(PublishedSettings, AnInheritedHintSettingComesBackInherited)
{
    for (TPath path : {TPath::FormStream, TPath::Storage}) {
        THost host;
        host.SetShowHint(true);
        auto* g = NewGrid<grid::TExStringGrid>(host);
        g->SetShowHint(false);
        g->SetParentShowHint(true);
        THost other;
        other.SetShowHint(true);
        auto* target = NewGrid<grid::TExStringGrid>(other);
        target->SetShowHint(false);
        ReadInto(host, other, path);
        EXPECT_TRUE(target->ParentShowHint()) << PathName(path);
        EXPECT_TRUE(target->ShowHint()) << PathName(path);
    }
}

// A text emptied comes back empty through a form stream, also where the object starts
// with a text of its own.
TEST(PublishedSettings, EveryEmptiedTextComesBackEmpty)
{
    for (const TCase& c : Cases())
        for (const TPropInfo* p : PropertiesOf(c)) {
            if (!p->IsWritable() || !IsText(p->Kind()) || p->Name() == "Name") continue;
            std::string wanted;
            const std::string got = RoundTrip(c, p, TPath::FormStream, 0, "", wanted);
            if (!wanted.empty()) {
                EXPECT_EQ(got, wanted) << c.Name << "." << p->Name();
            }
        }
}

namespace UxPublishedSettingsTest {

// What a fresh object of a case's class reads from "G": its settings and items.
std::string ReadBack(const TCase& c, dbgrids::TUxMemAppStorage& storage)
{
    THost other;
    rtl::TPersistent* o = c.Make(other);
    storage.ReadPersistent("G", o);
    std::string s;
    for (const auto& [p, value] : StateOf(o)) s += p->Name() + "=" + value + " ";
    return s + ItemsOf(o);
}

TCase CaseNamed(const std::string& name)
{
    for (const TCase& c : Cases())
        if (c.Name == name) return c;
    throw std::logic_error("no case " + name);
}

} // namespace UxPublishedSettingsTest

// A grid of more columns than the storage keeps is refused before anything of it
// is written: the layout kept before reads back as it was.
TEST(PublishedSettings, ARefusedWriteLeavesTheKeptLayoutWhole)
{
    const std::vector<std::pair<TCase, std::function<void(rtl::TPersistent*)>>> grids = {
        {CaseNamed("TDBExGrid"),
         [](rtl::TPersistent* o) {
             auto* g = dynamic_cast<gridio::TDBExGrid*>(o);
             g->SetColCount(1500);
             g->SetRowCount(99);
         }},
        {CaseNamed("TUxDBGrid"),
         [](rtl::TPersistent* o) {
             auto* g = dynamic_cast<dbgrids::TUxDBGrid*>(o);
             for (int i = 0; i < 1001; ++i) g->Columns()->Add();
             g->SetTag(2);
         }}};
    for (const auto& [c, grow] : grids) {
        SCOPED_TRACE(c.Name);
        THost host;
        rtl::TPersistent* g = c.Make(host);
        if (auto* paged = dynamic_cast<gridio::TDBExGrid*>(g)) Lay(paged, 10, 3);
        else
            for (int i = 0; i < 5; ++i) dynamic_cast<dbgrids::TUxDBGrid*>(g)->Columns()->Add()->SetWidth(40 + i);
        dbgrids::TUxMemAppStorage storage(nullptr);
        storage.WritePersistent("G", g);
        const std::string kept = ReadBack(c, storage);
        grow(g);
        EXPECT_THROW(storage.WritePersistent("G", g), dbgrids::EUXLAppStorageError);
        EXPECT_EQ(ReadBack(c, storage), kept);
    }
}

// A column list the grid cannot lay out once read (too many cells with its rows)
// raises with the grid as it was: the items read go again.
TEST(PublishedSettings, AColumnListTheGridCannotTakeLeavesItAsItWas)
{
    THost host;
    auto* written = NewGrid<gridio::TDBExGrid>(host);
    Lay(written, 30, 1);
    dbgrids::TUxMemAppStorage storage(nullptr);
    storage.WriteCollection("C", written->Columns());
    THost other;
    auto* tall = NewGrid<gridio::TDBExGrid>(other);
    Lay(tall, 26, 2);
    tall->SetRowCount(10'000'000);
    const std::string before = Layout(tall);
    EXPECT_ANY_THROW(storage.ReadCollection("C", tall->Columns(), true));
    EXPECT_EQ(Layout(tall), before);
}

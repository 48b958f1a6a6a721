// The script binding module of the report classes: one table of the
// classes in registration order, each with its ancestor and members, every
// member with its own handler.
#include "report/qlrClassRTTI.h"

#include <map>
#include <type_traits>

#include "platform/gui/JpegImage.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrDMPClass.h"
#include "report/qlrEngine.h"
#include "report/qlrPreviewPages.h"
#include "report/qlrUnicodeUtils.h"
#include "report/qlrVariables.h"
#include "report/qlrWideStrings.h"
#include "script/gui/qs_iguimodules.h"
#include "script/qs_iclassesrtti.h"

namespace qlr {

namespace {
using rtl::TClassInfo;
using rtl::TObject;
using rtl::Variant;
using H = qs::TqsMethodHelper;

// Gives the class info that serves as a binding's key. Types derived from gui::TGraphic, such as
// the JPEG and PNG images, are looked up by typeid through ExternalClassInfo; every other type
// uses its own StaticClassInfo. Because of if constexpr, the branch not taken is never
// instantiated, so a graphic type does not need a StaticClassInfo member.
template <typename T>
const TClassInfo* Cls()
{
    if constexpr (std::is_base_of_v<gui::TGraphic, T>) return &rtl::typinfo_detail::ExternalClassInfo(typeid(T));
    else return &T::StaticClassInfo();
}
// The i-th script argument as text, converted with VarToStr whatever its variant type.
std::string Str(H* c, int i) { return rtl::VarToStr(c->GetParam(i)); }
Variant Obj(const TObject* o) { return Variant::FromObject(o); }
// Report measurements are long double, but the script gets a double Variant, so any precision
// beyond double is dropped here.
Variant Num(long double v) { return Variant(static_cast<double>(v)); }
// Gives nullptr when the argument's object is not a T, because dynamic_cast on a pointer fails
// softly. A handler that takes an object should check the result before using it.
template <typename T> T* ObjParam(H* c, int i) { return dynamic_cast<T*>(c->GetParam(i).AsObject()); }

// A handler's result: a procedure gives 0.
template <typename F, typename... A> Variant Result(F& f, A... a)
{
    // Picks the branch from the handler's return type at compile time. A void handler, such as the
    // lambda behind "procedure Clear", runs and gives Variant(0). Any other handler's result is
    // wrapped as it is, so the int from w->Add becomes an integer Variant.
    if constexpr (std::is_void_v<std::invoke_result_t<F&, A...>>) {
        f(a...);
        return Variant(0);
    } else {
        return Variant(f(a...));
    }
}

// One member of a class as the script sees it.
struct Member {
    // kIndexed and kDefault are both indexed properties read through Call. kDefault is registered
    // with AddDefaultProperty, so it becomes the class's default property, as Strings is for
    // TWideStrings.
    enum Kind { kMethod, kConstructor, kProperty, kIndexed, kDefault } Kind = kMethod;
    std::string Name;     // the declaration of a method, the name of a property
    std::string Params;   // index parameters
    std::string Type;
    // Only the members that fit a Kind are filled. Methods, constructors and indexed reads use
    // Call. Plain properties use Get, plus Set when writable. Indexed writes use SetIndexed, which
    // AddMember looks for.
    std::function<Variant(TObject*, H*)> Call;            // method, constructor, indexed read
    std::function<Variant(TObject*)> Get;                 // property read
    std::function<void(TObject*, const Variant&)> Set;    // property write
    std::function<void(TObject*, H*)> SetIndexed;         // indexed write (value last)

    // Fills only Kind, Name, Params, Type and Call. Prop and the two-handler Indexed overload add
    // Get, Set or SetIndexed to the returned value afterwards.
    Member(enum Kind kind, std::string name, std::string params = {}, std::string type = {},
           std::function<Variant(TObject*, H*)> call = nullptr)
        : Kind(kind), Name(std::move(name)), Params(std::move(params)), Type(std::move(type)), Call(std::move(call))
    {
    }
};

// Wraps a typed handler f(T*, H*) into the untyped Call. f is captured by value and the lambda is
// mutable, so a functor with state can also be called.
template <typename T, typename F> Member Method(std::string decl, F f)
{
    return Member(Member::kMethod, std::move(decl), {}, {}, [f](TObject* o, H* h) mutable -> Variant {
        // A receiver that is not a T, including a null one, gives Variant(0) without calling f. A
        // script that calls a method on an object of the wrong class therefore sees 0, not an
        // error.
        auto* t = dynamic_cast<T*>(o);
        return t ? Result(f, t, h) : Variant(0);
    });
}
template <typename F> Member Constructor(std::string decl, F f)
{
    // The receiver is ignored. f builds the new object from the helper's arguments, and the result
    // goes back to the script wrapped as an object Variant.
    return Member(Member::kConstructor, std::move(decl), {}, {}, [f](TObject*, H* h) { return Obj(f(h)); });
}
// The read-only form of Prop: only Get is set. AddMember then registers the property with an empty
// setter event.
template <typename T, typename G> Member Prop(std::string name, std::string type, G g)
{
    Member m(Member::kProperty, std::move(name), {}, std::move(type));
    m.Get = [g](TObject* o) mutable -> Variant {
        auto* t = dynamic_cast<T*>(o);
        // A wrong receiver reads as Variant(0), the same rule Method uses.
        return t ? Result(g, t) : Variant(0);
    };
    return m;
}
// Builds on the read-only overload and adds Set. A write to an object that is not a T does nothing
// and raises no error.
template <typename T, typename G, typename S> Member Prop(std::string name, std::string type, G g, S s)
{
    Member m = Prop<T>(std::move(name), std::move(type), g);
    m.Set = [s](TObject* o, const Variant& v) mutable {
        if (auto* t = dynamic_cast<T*>(o)) s(t, v);
    };
    return m;
}
template <typename T, typename G> Member Indexed(std::string name, std::string params, std::string type, G g,
                                                 bool isDefault = false)
{
    // The isDefault flag only changes the Kind. For example, Strings on TWideStrings passes true
    // and Objects does not, so both are read the same way but only Strings is registered as the
    // default property.
    return Member(isDefault ? Member::kDefault : Member::kIndexed, std::move(name), std::move(params), std::move(type),
                  [g](TObject* o, H* h) mutable -> Variant {
                      auto* t = dynamic_cast<T*>(o);
                      return t ? Result(g, t, h) : Variant(0);
                  });
}
// The write handler gets the same helper as the read handler, with the index arguments first and
// the new value last. For Strings[2] := 'x', GetParam(0) is 2 and GetParam(1) is 'x', as
// SetStrings is called below.
template <typename T, typename G, typename S>
Member Indexed(std::string name, std::string params, std::string type, G g, S s, bool isDefault = false)
{
    Member m = Indexed<T>(std::move(name), std::move(params), std::move(type), g, isDefault);
    m.SetIndexed = [s](TObject* o, H* h) mutable {
        // As with plain properties, an indexed write to an object of another class is dropped
        // silently.
        if (auto* t = dynamic_cast<T*>(o)) s(t, h);
    };
    return m;
}

struct ClassBinding {
    // The one entry with a null Class lets the constructor insert the qlrGlobalVariables object at
    // that exact place in the table's order.
    const TClassInfo* Class;   // nullptr: the global variable list goes here
    // The ancestor is given by its script-side name, not by class info. Within this table, each
    // ancestor appears above its descendants. Names such as TPersistent, TComponent, TGraphic and
    // TCollection do not appear in the table.
    const char* Ancestor;
    std::vector<Member> Members;
};

// The list a component's Objects or AllObjects gives to a script, kept per
// component and refilled at each read.
rtl::TList* ScriptList(const TqlrComponent* owner, bool all, const std::vector<TqlrComponent*>& items)
{
    // There is one persistent list per (component, all) pair, so Objects and AllObjects of the
    // same component never share a list. The map is function-local static and outlives every read.
    static std::map<std::pair<const TqlrComponent*, bool>, std::unique_ptr<rtl::TList>> lists;
    // operator[] inserts an empty pointer the first time a pair is seen; the next line creates the
    // list for it.
    auto& list = lists[{owner, all}];
    if (!list) list = std::make_unique<rtl::TList>();
    // The list is emptied before it is refilled, so children removed since the previous read do
    // not linger. A list a script kept from an earlier read now shows the newest contents.
    list->Clear();
    for (TqlrComponent* c : items) list->Add(c);
    return list.get();
}

// The memo's Text from a script: a single-byte string for a font with a
// character set of its own is read in that set's code page.
void SetMemoText(TqlrCustomMemoView* m, const Variant& v)
{
    // The conversion depends on two things. If the memo font's Charset is not 1 and the value is a
    // plain single-byte string (varString), the bytes are decoded with AnsiTextToWide in that
    // charset and then turned into UTF-8. Charset 1, or any other variant type, goes through
    // VarToStr unchanged.
    const uint8_t charset = m->Font()->Charset();
    if (charset != 1 && v.VarType() == rtl::varString)
        m->SetText(rtl::UTF16ToUTF8(AnsiTextToWide(v.AsString(), charset, 0)));
    else
        m->SetText(rtl::VarToStr(v));
}

TqlrPreviewPages* StorePages(TqlrCustomEngine* e)
{
    // Gives nullptr in two cases: when the engine has no report, or when the report's preview
    // pages are not a TqlrPreviewPages. The anchor handlers below test for that.
    return dynamic_cast<TqlrPreviewPages*>(e->Report() ? e->Report()->PreviewPages() : nullptr);
}

// Builds the whole binding table. The order of the vector is the order in which the constructor
// registers classes with a script. The short aliases declared below keep the handler lambdas
// readable.
std::vector<ClassBinding> Bindings()
{
    using DS = TqlrDataSet;
    using C = TqlrComponent;
    using M = TqlrCustomMemoView;
    using E = TqlrCustomEngine;
    using O = TqlrCustomOutline;
    using W = TWideStrings;
    // An entry with an empty member list registers the class and its ancestor only. This is how a
    // script can name and type-test these classes even though no members are added to them here.
    return {
        {Cls<gui::TJPEGImage>(), "TGraphic", {}},
        {Cls<gui::TPngImage>(), "TGraphic", {}},
        {Cls<W>(), "TPersistent",
         {Constructor("constructor Create", [](H*) { return new TWideStringList(); }),
          Method<W>("function Add(const S: string): Integer", [](W* w, H* h) { return w->Add(Str(h, 0)); }),
          Method<W>("function AddObject(const S: string; AObject: TObject): Integer",
                    [](W* w, H* h) { return w->AddObject(Str(h, 0), h->GetParam(1).AsObject()); }),
          Method<W>("procedure Clear", [](W* w, H*) { w->Clear(); }),
          Method<W>("procedure Delete(Index: Integer)", [](W* w, H* h) { w->Delete(h->GetParam(0).AsInteger()); }),
          Method<W>("function IndexOf(const S: string): Integer", [](W* w, H* h) { return w->IndexOf(Str(h, 0)); }),
          Method<W>("procedure Insert(Index: Integer; const S: string)",
                    [](W* w, H* h) { w->Insert(h->GetParam(0).AsInteger(), Str(h, 1)); }),
          Method<W>("procedure LoadFromFile(const FileName: string)", [](W* w, H* h) { w->LoadFromFile(Str(h, 0)); }),
          Method<W>("procedure LoadFromStream(Stream: TStream)",
                    [](W* w, H* h) {
                        // When StreamOf finds no stream in the argument, the call does nothing.
                        // The same rule holds for every stream parameter in this table.
                        if (rtl::TStream* st = qs::classes::StreamOf(h->GetParam(0))) w->LoadFromStream(*st);
                    }),
          Method<W>("procedure SaveToFile(const FileName: string)", [](W* w, H* h) { w->SaveToFile(Str(h, 0)); }),
          Method<W>("procedure SaveToStream(Stream: TStream)",
                    [](W* w, H* h) {
                        if (rtl::TStream* st = qs::classes::StreamOf(h->GetParam(0))) w->SaveToStream(*st);
                    }),
          Prop<W>("Count", "Integer", [](W* w) { return w->Count(); }),
          Indexed<W>(
              "Objects", "Integer", "TObject", [](W* w, H* h) { return Obj(w->Objects(h->GetParam(0).AsInteger())); },
              [](W* w, H* h) { w->SetObjects(h->GetParam(0).AsInteger(), h->GetParam(1).AsObject()); }),
          Indexed<W>(
              "Strings", "Integer", "string", [](W* w, H* h) { return w->Strings(h->GetParam(0).AsInteger()); },
              [](W* w, H* h) { w->SetStrings(h->GetParam(0).AsInteger(), Str(h, 1)); }, true),
          Prop<W>("Text", "string", [](W* w) { return w->Text(); },
                  [](W* w, const Variant& v) { w->SetText(rtl::VarToStr(v)); })}},
        {Cls<DS>(), "TComponent",
         {Method<DS>("procedure Open", [](DS* d, H*) { d->Open(); }),
          Method<DS>("procedure Close", [](DS* d, H*) { d->Close(); }),
          Method<DS>("procedure First", [](DS* d, H*) { d->First(); }),
          Method<DS>("procedure Next", [](DS* d, H*) { d->Next(); }),
          Method<DS>("procedure Prior", [](DS* d, H*) { d->Prior(); }),
          Method<DS>("function Eof: Boolean", [](DS* d, H*) { return d->Eof(); }),
          Method<DS>("function FieldsCount: Integer", [](DS* d, H*) { return d->FieldsCount(); }),
          Method<DS>("function HasField(const fName: String): Boolean", [](DS* d, H* h) { return d->HasField(Str(h, 0)); }),
          Method<DS>("function IsBlobField(const fName: String): Boolean",
                     [](DS* d, H* h) { return d->IsBlobField(Str(h, 0)); }),
          Method<DS>("function RecordCount: Integer", [](DS* d, H*) { return d->RecordCount(); }),
          Method<DS>("procedure GetFieldList(List: TStrings)",
                     [](DS* d, H* h) {
                         // Only a TStringList argument is filled. Any other TStrings descendant,
                         // or a null object, is ignored, even though the declaration says
                         // TStrings.
                         if (auto* list = ObjParam<rtl::TStringList>(h, 0)) d->GetFieldList(*list);
                     }),
          Prop<DS>("RecNo", "Integer", [](DS* d) { return d->RecNo(); }),
          Indexed<DS>("DisplayText", "String", "String", [](DS* d, H* h) { return d->DisplayText(Str(h, 0)); }),
          Indexed<DS>("DisplayWidth", "String", "Integer", [](DS* d, H* h) { return d->DisplayWidth(Str(h, 0)); }),
          Indexed<DS>("FieldType", "String", "TqlrFieldType",
                      [](DS* d, H* h) { return static_cast<int>(d->FieldType(Str(h, 0))); }),
          Indexed<DS>("Value", "String", "Variant", [](DS* d, H* h) { return d->Value(Str(h, 0)); })}},
        {Cls<TqlrUserDataSet>(), "TqlrDataSet", {}},
        {Cls<TqlrCustomDBDataSet>(), "TqlrDataSet", {}},
        {Cls<C>(), "TComponent",
         {Method<C>("procedure Clear", [](C* c, H*) { c->Clear(); }),
          Method<C>("function FindObject(s: String): TqlrComponent", [](C* c, H* h) { return Obj(c->FindObject(Str(h, 0))); }),
          Method<C>("procedure LoadFromStream(Stream: TStream)",
                    [](C* c, H* h) {
                        // The stream is read into the component only when the argument holds a
                        // stream, following the StreamOf rule above.
                        if (rtl::TStream* s = qs::classes::StreamOf(h->GetParam(0))) c->LoadFromStream(*s);
                    }),
          Method<C>("procedure SaveToStream(Stream: TStream; SaveChildren: Boolean = True)",
                    [](C* c, H* h) {
                        // SaveChildren is read from the second argument with AsBoolean. The
                        // declared default of True is part of the script declaration the engine
                        // sees, not of this handler.
                        if (rtl::TStream* s = qs::classes::StreamOf(h->GetParam(0)))
                            c->SaveToStream(*s, h->GetParam(1).AsBoolean());
                    }),
          Method<C>("procedure SetBounds(ALeft, ATop, AWidth, AHeight: Extended)",
                    [](C* c, H* h) {
                        // Calls SetBounds on the component with the four Extended arguments, in
                        // the order Left, Top, Width, Height.
                        c->SetBounds(h->GetParam(0).AsExtended(), h->GetParam(1).AsExtended(),
                                     h->GetParam(2).AsExtended(), h->GetParam(3).AsExtended());
                    }),
          Prop<C>("Objects", "TList", [](C* c) { return Obj(ScriptList(c, false, c->Objects())); }),
          Prop<C>("AllObjects", "TList", [](C* c) { return Obj(ScriptList(c, true, c->AllObjects())); }),
          Prop<C>("Parent", "TqlrComponent", [](C* c) { return Obj(c->Parent()); },
                  [](C* c, const Variant& v) { c->SetParent(dynamic_cast<C*>(v.AsObject())); }),
          Prop<C>("Page", "TqlrPage", [](C* c) { return Obj(c->Page()); }),
          Prop<C>("AbsLeft", "Extended", [](C* c) { return Num(c->AbsLeft()); }),
          Prop<C>("AbsTop", "Extended", [](C* c) { return Num(c->AbsTop()); })}},
        {Cls<TqlrReportComponent>(), "TqlrComponent", {}},
        {Cls<TqlrDialogComponent>(), "TqlrReportComponent", {}},
        {Cls<TqlrDialogControl>(), "TqlrReportComponent",
         {Method<TqlrDialogControl>("procedure SetFocus", [](TqlrDialogControl* c, H*) { c->SetFocus(); })}},
        {Cls<TqlrFrameLine>(), "TPersistent", {}},
        {Cls<TqlrFrame>(), "TPersistent", {}},
        {Cls<TqlrView>(), "TqlrReportComponent", {}},
        {Cls<TqlrShapeView>(), "TqlrView", {}},
        {Cls<TqlrStretcheable>(), "TqlrView",
         {Method<TqlrStretcheable>("function CalcHeight: Extended",
                                   [](TqlrStretcheable* v, H*) { return Num(v->CalcHeight()); })}},
        {Cls<TqlrHighlight>(), "TPersistent", {}},
        {Cls<TqlrFormat>(), "TPersistent", {}},
        {Cls<M>(), "TqlrStretcheable",
         {Method<M>("function CalcWidth: Extended", [](M* m, H*) { return Num(m->CalcWidth()); }),
          Prop<M>("Text", "String", [](M* m) { return m->Text(); }, SetMemoText),
          Prop<M>("AnsiText", "String", [](M* m) { return Variant::AnsiString(m->AnsiText()); },
                  [](M* m, const Variant& v) { m->SetAnsiText(v.AsString()); }),
          Prop<M>("Lines", "TWideStrings", [](M* m) { return Obj(m->LinesObject()); },
                  [](M* m, const Variant& v) {
                      // A write accepts any TPersistent and copies it into the memo's line list
                      // with Assign. Any other value is ignored and leaves the lines unchanged.
                      if (auto* list = dynamic_cast<rtl::TPersistent*>(v.AsObject())) m->LinesObject()->Assign(list);
                  }),
          Prop<M>("Value", "Variant", [](M* m) { return m->Value(); })}},
        {Cls<TqlrMemoView>(), "TqlrCustomMemoView", {}},
        {Cls<TqlrSysMemoView>(), "TqlrCustomMemoView", {}},
        {Cls<TqlrDMPMemoView>(), "TqlrCustomMemoView", {}},
        {Cls<TqlrCustomLineView>(), "TqlrStretcheable", {}},
        {Cls<TqlrLineView>(), "TqlrCustomLineView", {}},
        {Cls<TqlrDMPLineView>(), "TqlrCustomLineView", {}},
        {Cls<TqlrDMPCommand>(), "TqlrView", {}},
        {Cls<TqlrPictureView>(), "TqlrView",
         {Method<TqlrPictureView>("procedure LoadFromFile(filename: String)",
                                  [](TqlrPictureView* p, H* h) { p->Picture()->LoadFromFile(Str(h, 0)); })}},
        {Cls<TqlrSubreport>(), "TqlrView", {}},
        {Cls<TqlrBand>(), "TqlrReportComponent", {Prop<TqlrBand>("Overflow", "Boolean", [](TqlrBand* b) { return b->Overflow; })}},
        {Cls<TqlrDataBand>(), "TqlrBand", {}},
        {Cls<TqlrHeader>(), "TqlrBand", {}},
        {Cls<TqlrFooter>(), "TqlrBand", {}},
        {Cls<TqlrMasterData>(), "TqlrDataBand", {}},
        {Cls<TqlrDetailData>(), "TqlrDataBand", {}},
        {Cls<TqlrSubdetailData>(), "TqlrDataBand", {}},
        {Cls<TqlrDataBand4>(), "TqlrDataBand", {}},
        {Cls<TqlrDataBand5>(), "TqlrDataBand", {}},
        {Cls<TqlrDataBand6>(), "TqlrDataBand", {}},
        {Cls<TqlrPageHeader>(), "TqlrBand", {}},
        {Cls<TqlrPageFooter>(), "TqlrBand", {}},
        {Cls<TqlrColumnHeader>(), "TqlrBand", {}},
        {Cls<TqlrColumnFooter>(), "TqlrBand", {}},
        {Cls<TqlrGroupHeader>(), "TqlrBand", {}},
        {Cls<TqlrGroupFooter>(), "TqlrBand", {}},
        {Cls<TqlrReportTitle>(), "TqlrBand", {}},
        {Cls<TqlrReportSummary>(), "TqlrBand", {}},
        {Cls<TqlrChild>(), "TqlrBand", {}},
        {Cls<TqlrOverlay>(), "TqlrBand", {}},
        {Cls<TqlrPage>(), "TqlrComponent", {}},
        {Cls<TqlrReportPage>(), "TqlrPage", {}},
        {Cls<TqlrDialogPage>(), "TqlrPage",
         // pump: the binding returns the page's answer and touches nothing after it
         {Method<TqlrDialogPage>("function ShowModal: Integer", [](TqlrDialogPage* p, H*) { return p->ShowModal(); }),
          Prop<TqlrDialogPage>("ModalResult", "Integer", [](TqlrDialogPage* p) { return p->ModalResult(); },
                               [](TqlrDialogPage* p, const Variant& v) { p->SetModalResult(v.AsInteger()); })}},
        {Cls<TqlrDMPPage>(), "TqlrReportPage", {}},
        {Cls<TqlrDataPage>(), "TqlrPage", {}},
        {Cls<TqlrEngineOptions>(), "TPersistent",
         {Prop<TqlrEngineOptions>("DestroyForms", "Boolean", [](TqlrEngineOptions* o) { return o->DestroyForms; },
                                  [](TqlrEngineOptions* o, const Variant& v) { o->DestroyForms = v.AsBoolean(); })}},
        {Cls<TqlrPrintOptions>(), "TPersistent", {}},
        {Cls<TqlrPreviewOptions>(), "TPersistent", {}},
        {Cls<TqlrReportOptions>(), "TPersistent", {}},
        {Cls<TqlrVariable>(), "TCollectionItem", {}},
        {Cls<TqlrVariables>(), "TCollection",
         {Constructor("constructor Create", [](H*) { return new TqlrVariables(); }),
          Indexed<TqlrVariables>(
              "Variables", "String", "Variant", [](TqlrVariables* v, H* h) { return v->GetVariable(Str(h, 0)); },
              [](TqlrVariables* v, H* h) { v->SetVariable(Str(h, 0), h->GetParam(1)); }, true)}},
        {Cls<TqlrStyleItem>(), "TCollectionItem", {}},
        {Cls<TqlrStyles>(), "TCollection",
         {Constructor("constructor Create(AReport: TqlrReport)",
                      [](H* h) { return new TqlrStyles(ObjParam<TqlrReport>(h, 0)); }),
          Indexed<TqlrStyles>("Items", "Integer", "TqlrStyleItem",
                              [](TqlrStyles* s, H* h) { return Obj(s->Item(h->GetParam(0).AsInteger())); }, true),
          Method<TqlrStyles>("function Add: TqlrStyleItem", [](TqlrStyles* s, H*) { return Obj(s->Add()); }),
          Method<TqlrStyles>("function Find(const Name: String): TqlrStyleItem",
                             [](TqlrStyles* s, H* h) { return Obj(s->Find(Str(h, 0))); }),
          Method<TqlrStyles>("procedure Apply", [](TqlrStyles* s, H*) { s->Apply(); }),
          Method<TqlrStyles>("procedure GetList(List: TStrings)",
                             [](TqlrStyles* s, H* h) {
                                 // As with the data set's GetFieldList, only a TStringList
                                 // argument receives the style names.
                                 if (auto* list = ObjParam<rtl::TStringList>(h, 0)) s->GetList(*list);
                             }),
          Method<TqlrStyles>("procedure LoadFromFile(const FileName: String)",
                             [](TqlrStyles* s, H* h) { s->LoadFromFile(Str(h, 0)); }),
          Method<TqlrStyles>("procedure LoadFromStream(Stream: TStream)",
                             [](TqlrStyles* s, H* h) {
                                 // The styles are loaded only when the argument holds a stream;
                                 // otherwise the call does nothing.
                                 if (rtl::TStream* st = qs::classes::StreamOf(h->GetParam(0))) s->LoadFromStream(*st);
                             }),
          Method<TqlrStyles>("procedure SaveToFile(const FileName: String)",
                             [](TqlrStyles* s, H* h) { s->SaveToFile(Str(h, 0)); }),
          Method<TqlrStyles>("procedure SaveToStream(Stream: TStream)",
                             [](TqlrStyles* s, H* h) {
                                 // The styles are written only when the argument holds a stream.
                                 if (rtl::TStream* st = qs::classes::StreamOf(h->GetParam(0))) s->SaveToStream(*st);
                             })}},
        {Cls<TqlrArray>(), "TCollection",
         {Constructor("constructor Create", [](H*) { return new TqlrArray(); }),
          Indexed<TqlrArray>(
              "Variables", "Variant", "Variant", [](TqlrArray* a, H* h) { return a->GetVariable(h->GetParam(0)); },
              [](TqlrArray* a, H* h) { a->SetVariable(h->GetParam(0), h->GetParam(1)); }, true)}},
        {nullptr, "", {}},   // "qlrGlobalVariables"
        {Cls<TqlrReport>(), "TqlrComponent",
         {Method<TqlrReport>("function Calc(const Expr: String): Variant",
                             [](TqlrReport* r, H* h) { return r->Calc(Str(h, 0), nullptr, true); }),
          Method<TqlrReport>("function GetDataset(const Alias: String): TqlrDataset",
                             [](TqlrReport* r, H* h) { return Obj(r->GetDataset(Str(h, 0))); }),
          Method<TqlrReport>("function LoadFromFile(const FileName: String): Boolean",
                             [](TqlrReport* r, H* h) { return r->LoadFromFile(Str(h, 0), false); }),
          Method<TqlrReport>("procedure SaveToFile(const FileName: String)",
                             [](TqlrReport* r, H* h) { r->SaveToFile(Str(h, 0)); }),
          Method<TqlrReport>("procedure ShowReport", [](TqlrReport* r, H*) { r->ShowReport(true); }),
          Prop<TqlrReport>("Terminated", "Boolean", [](TqlrReport* r) { return r->Terminated(); },
                           [](TqlrReport* r, const Variant& v) { r->SetTerminated(v.AsBoolean()); }),
          Prop<TqlrReport>("Variables", "TqlrVariables", [](TqlrReport* r) { return Obj(r->Variables()); }),
          Prop<TqlrReport>("Styles", "TqlrStyles", [](TqlrReport* r) { return Obj(r->Styles()); })}},
        {Cls<E>(), "TPersistent",
         {Method<E>("procedure AddAnchor(const Text: String)",
                    [](E* e, H* h) {
                        // The anchor is recorded only when the engine's report has
                        // TqlrPreviewPages. Otherwise the call does nothing.
                        if (TqlrPreviewPages* p = StorePages(e)) p->AddAnchor(Str(h, 0));
                    }),
          Method<E>("procedure NewPage", [](E* e, H*) { e->NewPage(); }),
          Method<E>("procedure NewColumn", [](E* e, H*) { e->NewColumn(); }),
          Method<E>("procedure ShowBand(Band: TqlrBand)", [](E* e, H* h) { e->ShowBand(ObjParam<TqlrBand>(h, 0)); }),
          Method<E>("procedure StopReport", [](E* e, H*) { e->StopReport(); }),
          Method<E>("function FreeSpace: Extended", [](E* e, H*) { return Num(e->FreeSpace()); }),
          Method<E>("function GetAnchorPage(const Text: String): Integer",
                    [](E* e, H* h) {
                        // Looks up the same page store that AddAnchor writes to, so an anchor
                        // added earlier can be found here.
                        TqlrPreviewPages* p = StorePages(e);
                        // Gives 0 when there is no page store. The same 0 also comes back from
                        // GetAnchorPage itself, so a script cannot tell the two cases apart from
                        // the value.
                        return p ? p->GetAnchorPage(Str(h, 0)) : 0;
                    })}},
        {Cls<TqlrEngine>(), "TqlrCustomEngine", {}},
        {Cls<O>(), "TPersistent",
         {Method<O>("procedure AddItem(const Text: String)",
                    [](O* o, H* h) {
                        // The outline item's position is the engine's current CurY truncated to an
                        // int, so 123.7 becomes 123. An outline with no engine files the item at
                        // 0.
                        TqlrCustomEngine* e = o->Engine();
                        o->AddItem(Str(h, 0), e ? static_cast<int>(e->CurY) : 0);
                    }),
          Method<O>("procedure LevelRoot", [](O* o, H*) { o->LevelRoot(); }),
          Method<O>("procedure LevelUp", [](O* o, H*) { o->LevelUp(); })}},
        {Cls<TqlrOutline>(), "TqlrCustomOutline", {}},
    };
}

// Turns a Member into the script class's registration. Methods, constructors and indexed members
// share a single event with this signature, so the engine tells them apart by the member name it
// passes in.
void AddMember(qs::TqsClassVariable* c, const Member& m)
{
    auto call = [f = m.Call, set = m.SetIndexed](TObject* i, const TClassInfo*, const std::string& n, H* h) {
        // For an indexed member that has a writer, the engine's name ends in ".SET" on assignment,
        // for example "STRINGS.SET", and the call goes to SetIndexed. The size > 4 test keeps a
        // bare ".SET" name out, and the compare is case-sensitive.
        if (set && n.size() > 4 && n.compare(n.size() - 4, 4, ".SET") == 0) {
            set(i, h);
            return Variant(0);
        }
        // Any other name is a call or an indexed read and goes to Call.
        return f(i, h);
    };
    switch (m.Kind) {
    case Member::kMethod: c->AddMethod(m.Name, call); break;
    case Member::kConstructor: c->AddConstructor(m.Name, call); break;
    // The last argument is true exactly when no indexed writer was given, which is the case for
    // DisplayText and Items.
    case Member::kIndexed: c->AddIndexProperty(m.Name, m.Params, m.Type, call, !m.SetIndexed); break;
    case Member::kDefault: c->AddDefaultProperty(m.Name, m.Params, m.Type, call, !m.SetIndexed); break;
    // Plain properties get separate read and write events instead of the shared call event.
    case Member::kProperty: {
        qs::TqsSetValueEvent set;
        // When the property is read-only, the setter event stays empty; Count and AbsLeft are
        // examples.
        if (m.Set) set = [s = m.Set](TObject* i, const TClassInfo*, const std::string&, const Variant& v) { s(i, v); };
        c->AddProperty(m.Name, m.Type, [g = m.Get](TObject* i, const TClassInfo*, const std::string&) { return g(i); },
                       set);
        break;
    }
    }
}

// Registers the report's unit constants and enumerated types with the script. The unit values are
// long double and are turned into Extended constants through double.
void AddConstantsAndTypes(qs::TqsScript* s)
{
    s->AddConst("fr01cm", "Extended", Variant(static_cast<double>(fr01cm)));
    s->AddConst("fr1cm", "Extended", Variant(static_cast<double>(fr1cm)));
    s->AddConst("fr01in", "Extended", Variant(static_cast<double>(fr01in)));
    s->AddConst("fr1in", "Extended", Variant(static_cast<double>(fr1in)));
    s->AddConst("fr1CharX", "Extended", Variant(static_cast<double>(fr1CharX)));
    s->AddConst("fr1CharY", "Extended", Variant(static_cast<double>(fr1CharY)));
    // clTransparent and the three cursor constants are registered as fixed integers.
    s->AddConst("clTransparent", "Integer", Variant(536870911));
    s->AddConst("crHand", "Integer", Variant(150));
    s->AddConst("crZoom", "Integer", Variant(151));
    s->AddConst("crFormat", "Integer", Variant(152));

    // Each type is registered from a comma-separated list of its names; the Set forms register set
    // types.
    s->AddEnum("TqlrStretchMode", "smDontStretch, smActualHeight, smMaxHeight");
    s->AddEnum("TqlrShiftMode", "smDontShift, smAlways, smWhenOverlapped");
    s->AddEnum("TqlrDuplexMode", "dmNone, dmVertical, dmHorizontal, dmSimplex");
    s->AddEnum("TqlrAlign", "baNone, baLeft, baRight, baCenter, baWidth, baBottom");
    s->AddEnum("TqlrFrameStyle", "fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble");
    s->AddEnumSet("TqlrFrameTypes", "ftLeft, ftRight, ftTop, ftBottom");
    s->AddEnum("TqlrHAlign", "haLeft, haRight, haCenter, haBlock");
    s->AddEnum("TqlrVAlign", "vaTop, vaBottom, vaCenter");
    s->AddEnumSet("TqlrRestrictions", "rfDontModify, rfDontSize, rfDontMove, rfDontDelete");
    // Uses the same names and order as the TqlrShapeKind declaration and its RTL_ENUM list in the
    // page header.
    s->AddEnum("TqlrShapeKind",
               "skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, skDiagonal2");
    s->AddEnumSet("TqlrPreviewButtons", "pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbTree, pbPageSetup, "
                                        "pbRefresh, pbTools, pbEdit, pbNavigator, pbExportQuick");
    s->AddEnum("TqlrZoomMode", "zmDefault, zmWholePage, zmPageWidth, zmManyPages");
    s->AddEnum("TqlrPrintPages", "ppAll, ppOdd, ppEven");
    s->AddEnumSet("TqlrDMPFontStyles",
                  "fsxBold, fsxItalic, fsxUnderline, fsxSuperScript, fsxSubScript, fsxCondensed, fsxWide, "
                  "fsx12cpi, fsx15cpi");
    s->AddEnum("TqlrRangeBegin", "rbFirst, rbCurrent");
    s->AddEnum("TqlrRangeEnd", "reLast, reCurrent, reCount");
    s->AddEnum("TqlrFieldType", "fftNumeric, fftString, fftBoolean");
    s->AddEnum("TqlrFormatKind", "fkText, fkNumeric, fkDateTime, fkBoolean");
}

void AddFunctions(qs::TqsScript* s)
{
    // One handler serves three functions and is chosen by the name the engine passes. "DAYOF"
    // gives the day and "MONTHOF" the month; any other name, YearOf included, gives the year.
    auto date = [](TObject*, const TClassInfo*, const std::string& n, H* h) {
        int y = 0, m = 0, d = 0;
        rtl::DecodeDate(h->GetParam(0).AsDate(), y, m, d);
        return Variant(n == "DAYOF" ? d : n == "MONTHOF" ? m : y);
    };
    // IIF and the aggregates are listed for the function catalogue; the
    // report's own script functions evaluate them.
    auto listed = [](TObject*, const TClassInfo*, const std::string&, H*) { return Variant(0); };
    s->AddMethod("function DayOf(Date: TDateTime): Integer", date, "ctDate");
    s->AddMethod("function MonthOf(Date: TDateTime): Integer", date, "ctDate");
    s->AddMethod("function YearOf(Date: TDateTime): Integer", date, "ctDate");
    s->AddMethod("function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", listed, "ctOther");
    // SUM, AVG, MIN and MAX share the same declaration shape, with Expr, an optional Band and
    // Flags. COUNT, below, has no Expr.
    for (const char* f : {"SUM", "AVG", "MIN", "MAX"})
        s->AddMethod(std::string("function ") + f + "(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                     listed, "ctAggregate");
    s->AddMethod("function COUNT(Band: Variant = 0; Flags: Integer = 0): Variant", listed, "ctAggregate");
}

} // namespace

// Registers the binding modules and this report module once per process. The function-local static
// runs its initializer a single time, even with concurrent callers, so later calls do nothing. The
// binding modules are always registered before the report module's factory.
void RegisterReportScriptModules()
{
    static const bool done = [] {
        qs::qsRegisterBindingModules();
        qs::qsRegisterModule(&qs::qsModuleFactory<TqlrClassFunctions>);
        return true;
    }();
    (void)done;
}

// Sets up one script in this order: constants and types first, then every class of the table with
// its members, and the functions last. Types such as TqlrFieldType are therefore in place before
// FieldType's declaration names them.
TqlrClassFunctions::TqlrClassFunctions(qs::TqsScript* s) : qs::TqsRTTIModule(s)
{
    AddConstantsAndTypes(s);
    // The table is built once, on the first script, and shared by every later one. Each script
    // still receives its own class registrations from it.
    static const std::vector<ClassBinding> bindings = Bindings();
    for (const ClassBinding& b : bindings) {
        // The null entry places the global variable list into the script under the name
        // qlrGlobalVariables, at this point in the order.
        if (!b.Class) {
            s->AddObject("qlrGlobalVariables", &GlobalVariables());
            continue;
        }
        // TWideStrings is skipped when the script has no TPersistent class yet. Other entries
        // whose ancestor is TPersistent are still passed to AddClass.
        if (b.Class == &TWideStrings::StaticClassInfo() && !s->FindClass("TPersistent")) continue;
        // When AddClass gives nullptr, the class's members are not added.
        if (auto* c = s->AddClass(b.Class, b.Ancestor))
            for (const Member& m : b.Members) AddMember(c, m);
    }
    AddFunctions(s);
}

} // namespace qlr

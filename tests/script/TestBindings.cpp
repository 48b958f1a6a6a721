/*
 * Lets a test script use TScriptCounter through the script's class system. The published block
 * exposes the counter's properties and event, and TTestModule adds TObject, TPersistent,
 * TComponent and TScriptCounter to a script, each after the ancestor it names. Calls to script
 * methods reach CallObject or CallCounter, which pick the action by comparing the member name in
 * upper case. RegisterTestModule puts the module's factory on the process-wide module list, and
 * the listener below resets that list after every test, so each test that wants the module
 * registers it again.
 */
#include "TestBindings.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "script/qs_iinterpreter.h"
#include "script/qs_isysrtti.h"

namespace qstest {

RTL_PUBLISHED(TScriptCounter)
{
    c.Property("Active", &TScriptCounter::Active, &TScriptCounter::SetActive);
    c.Property("Caption", &TScriptCounter::Caption, &TScriptCounter::SetCaption);
    c.Property("Count", &TScriptCounter::Count, &TScriptCounter::SetCount);
    c.Property("Ratio", &TScriptCounter::Ratio, &TScriptCounter::SetRatio);
    c.Property("Version", &TScriptCounter::Version);
    c.Event("OnChange", &TScriptCounter::OnChange);
}

namespace {

using qs::Variant;

// CREATE makes an instance of the class the script constructed, not necessarily TObject, owned by
// argument 0 only when that argument is a component. FREE deletes the instance. Any other name, or
// a missing class, returns 0.
Variant CallObject(rtl::TObject* instance, const rtl::TClassInfo*, const std::string& name, qs::TqsMethodHelper* caller)
{
    if (name == "CREATE") {
        const rtl::TClassInfo* cls = caller->ConstructedClass();
        rtl::TComponent* owner = dynamic_cast<rtl::TComponent*>(caller->GetParam(0).AsObject());
        if (!cls) return Variant(0);
        return Variant::FromObject(cls->Create(owner));
    }
    if (name == "FREE") delete instance;
    return Variant(0);
}

// Index property accesses arrive as ITEMS.GET or ITEMS.SET, with the index as parameter 0 and a
// written value as parameter 1. Values reads and writes the same cells as Items. A non-counter
// instance gets 0.
Variant CallCounter(rtl::TObject* instance, const rtl::TClassInfo*, const std::string& name, qs::TqsMethodHelper* caller)
{
    auto* c = dynamic_cast<TScriptCounter*>(instance);
    if (!c) return Variant(0);
    // Going through SetCount lets the setter's effects apply; with Count 3, Add(4) sets 7.
    if (name == "ADD") c->SetCount(c->Count() + caller->GetParam(0).AsInteger());
    else if (name == "FIRE") c->Fire();
    else if (name == "ITEMS.GET" || name == "VALUES.GET") return Variant(c->Items(caller->GetParam(0).AsInteger()));
    else if (name == "ITEMS.SET" || name == "VALUES.SET")
        c->SetItems(caller->GetParam(0).AsInteger(), caller->GetParam(1).AsInteger());
    return Variant(0);
}

} // namespace

TTestModule::TTestModule(qs::TqsScript* s) : qs::TqsRTTIModule(s)
{
    // TObject is the root, so its ancestor name is empty.
    if (auto* o = s->AddClass(&rtl::TObject::StaticClassInfo(), "")) {
        o->AddConstructor("constructor Create(AOwner: Variant = 0)", CallObject);
        o->AddMethod("procedure Free", CallObject);
    }
    s->AddClass(&rtl::TPersistent::StaticClassInfo(), "TObject");
    s->AddClass(&rtl::TComponent::StaticClassInfo(), "TPersistent");
    if (auto* c = s->AddClass(&TScriptCounter::StaticClassInfo(), "TComponent")) {
        c->AddMethod("procedure Add(n: Integer)", CallCounter);
        c->AddMethod("procedure Fire", CallCounter);
        c->AddIndexProperty("Items", "Integer", "Integer", CallCounter);
        c->AddDefaultProperty("Values", "Integer", "Integer", CallCounter, true);
        c->AddEvent("OnChange", &qs::qsEventFactory<qs::TqsNotifyEvent>);
    }
}

namespace {

// The modules a script gets are the process's: each test starts from the
// list (and the message hook) as the process began, whatever an earlier
// test in the same process registered, so that a whole executable run in
// one process gives what one process per test gives.
class TModulesPerTest : public ::testing::EmptyTestEventListener {
    std::vector<qs::TqsRTTIModuleClass> Start;
    // The snapshot is taken once, before any test registers anything.
    void OnTestProgramStart(const ::testing::UnitTest&) override { Start = *qs::GetRTTIModuleList(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        *qs::GetRTTIModuleList() = Start;
        qs::qsShowMessageHook = nullptr;
    }
};

const bool modulesPerTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TModulesPerTest);
    return true;
}();

} // namespace

void RegisterTestModule()
{
    auto* list = qs::GetRTTIModuleList();
    auto f = &qs::qsModuleFactory<TTestModule>;
    // Factories are compared by address, so a second call in the same test adds nothing.
    if (std::find(list->begin(), list->end(), f) == list->end()) list->push_back(f);
}

} // namespace qstest

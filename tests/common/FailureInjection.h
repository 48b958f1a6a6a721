// Failure-path injection: a caller's event handler raises on its 1st, 2nd,
// ... call during an operation, and the component must come out whole.
//
// For each case the driver first runs the operation with a handler that
// only counts (N calls), then once for every k in 1..N on a fresh fixture
// with a handler raising on call k, and checks:
//   - the fault reached the caller (or the component's own error path, which
//     the case reports through ErrorPath);
//   - the state is the one before the operation or the one after it;
//   - the operation then works again and fires the event again;
//   - painting works and the fixture is destroyed (under the sanitizers a
//     dangling pointer shows here).
//
// The event list of a folder is kept in a table file checked against the
// folder's headers (EventsDeclaredIn): every On... member and every virtual
// a caller may override is either driven by a case or given a reason.
#pragma once

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tectest {

struct TInjectedFault : std::runtime_error {
    explicit TInjectedFault(int call) : std::runtime_error("injected fault at call " + std::to_string(call)) {}
};

// Counts the calls of one event handler and raises on the chosen one, or
// (the freeing mode) frees on it what the case names: the component, or the
// sheet, panel or row the event is about, as a caller's handler may.
class TFaultPlan {
public:
    void RaiseOn(int call)
    {
        FRaiseOn = call;
        FCalls = 0;
    }
    void FreeOn(int call, std::function<void()> free)
    {
        RaiseOn(0);
        FFreeOn = call;
        FFree = std::move(free);
    }
    void Disarm()
    {
        RaiseOn(0);
        FFreeOn = 0;
        FFree = nullptr;
    }
    int Calls() const { return FCalls; }
    void Hit()
    {
        ++FCalls;
        if (FCalls == FRaiseOn) throw TInjectedFault(FCalls);
        if (FCalls == FFreeOn && FFree) {
            const std::function<void()> free = std::move(FFree);
            free();
        }
    }
    // A handler for any event signature returning nothing.  It touches
    // nothing of itself after Hit: the handler's slot may have gone with
    // the component it freed.
    auto Handler()
    {
        return [this](auto&&...) { Hit(); };
    }

private:
    int FRaiseOn = 0;
    int FCalls = 0;
    int FFreeOn = 0;
    std::function<void()> FFree;
};

template <class F>
struct TInjectionCase {
    std::string Class, Event, Operation;
    std::function<std::unique_ptr<F>()> Make;
    // Puts the plan's handler on the event (keeping what the fixture needs).
    std::function<void(F&, TFaultPlan&)> Arm;
    std::function<void(F&)> Run;
    // Brings the state after the operation back to the one before; empty
    // when the operation can simply run again from either state.
    std::function<void(F&)> Undo;
    std::function<std::string(F&)> State;
    std::function<void(F&)> Paint;
    // True (and clears its record) when a fault went to the component's own
    // error path instead of the caller; empty when it always reaches the caller.
    std::function<bool(F&)> ErrorPath;
    // The freeing mode: what a handler frees (the component, or the sheet,
    // panel or row the event is about), leaving the rig knowing it is gone;
    // empty where freeing is nothing a caller of this event would do.
    std::function<void(F&)> Free;
    // The re-entry mode: the same operation asked for again from inside it
    // (empty: Run).  Made to answer nothing of its own: the outer run's
    // answer is what State shows.
    std::function<void(F&)> Reenter;
    // The reshaping mode: true for the clear error the operation stops with
    // when a handler changed what it walks (its sound refusal, not a fault);
    // empty where every such run must end without an exception.
    std::function<bool(const std::exception&)> ClearError;
    int MaxInjections = 12;   // calls beyond this are not injected one by one
    // The error path keeps what was done before the fault (a failed run's
    // pages): the state after a fault is not compared, only the next run's.
    bool KeepsPartialResult = false;
};

struct TInjectionResult {
    int Calls = 0;                       // calls of the event in a clean run
    int Reentered = 0;                   // re-entry mode: inner calls made while the operation ran
    std::vector<std::string> Problems;   // empty when the component stayed whole
};

// After a disturbed operation: the same operation, undone first when undo
// (and the case has an Undo), works again on the rig, fires its event
// again, gives the state after and paints; the error path is cleared.
template <class F, class Problem>
void CheckLaterRun(const TInjectionCase<F>& c, F& f, TFaultPlan& plan, bool undo, const std::string& after,
                   Problem problem)
{
    plan.Disarm();
    try {
        if (undo && c.Undo) c.Undo(f);
        plan.Disarm();
        c.Run(f);
        if (plan.Calls() == 0) problem("the event no longer fires");
        const std::string again = c.State(f);
        if (again != after) problem("the operation no longer works\n  expected: " + after + "\n  got:      " + again);
        if (c.Paint) c.Paint(f);
    } catch (const std::exception& e) {
        problem(std::string("a later operation raised: ") + e.what());
    }
    if (c.ErrorPath) c.ErrorPath(f);
}

template <class F>
TInjectionResult RunInjection(const TInjectionCase<F>& c)
{
    TInjectionResult result;
    auto problem = [&](int k, const std::string& text) {
        result.Problems.push_back(c.Class + "." + c.Event + " / " + c.Operation + " raising at call " + std::to_string(k) +
                                  ": " + text);
    };
    std::string before, after;
    {
        TFaultPlan plan;
        auto f = c.Make();
        c.Arm(*f, plan);
        before = c.State(*f);
        c.Run(*f);
        after = c.State(*f);
        result.Calls = plan.Calls();
        if (c.Paint) c.Paint(*f);
    }
    if (result.Calls == 0) {
        problem(0, "the operation does not fire the event");
        return result;
    }
    const int last = std::min(result.Calls, c.MaxInjections);
    for (int k = 1; k <= last; ++k) {
        TFaultPlan plan;
        auto f = c.Make();
        c.Arm(*f, plan);
        plan.RaiseOn(k);
        bool reached = false;
        try {
            c.Run(*f);
        } catch (const TInjectedFault&) {
            reached = true;
        } catch (const std::exception& e) {
            problem(k, std::string("another exception reached the caller: ") + e.what());
        }
        if (!reached && c.ErrorPath) reached = c.ErrorPath(*f);
        if (!reached) problem(k, "the fault reached neither the caller nor the error path");
        const std::string now = c.State(*f);
        if (!c.KeepsPartialResult && now != before && now != after)
            problem(k, "half state\n  before: " + before + "\n  after:  " + after + "\n  now:    " + now);
        CheckLaterRun(c, *f, plan, now == after, after, [&](const std::string& text) { problem(k, text); });
        f.reset();
    }
    return result;
}

// The freeing mode of a case: for every k, a fresh rig whose handler frees
// (c.Free) on its k-th call.  The operation must end without touching what
// was freed (the sanitizers see it) and without an exception; the rig then
// paints and is destroyed cleanly.
template <class F>
TInjectionResult RunFreeing(const TInjectionCase<F>& c)
{
    TInjectionResult result;
    auto problem = [&](int k, const std::string& text) {
        result.Problems.push_back(c.Class + "." + c.Event + " / " + c.Operation + " freeing at call " + std::to_string(k) +
                                  ": " + text);
    };
    {
        TFaultPlan plan;
        auto f = c.Make();
        c.Arm(*f, plan);
        c.Run(*f);
        result.Calls = plan.Calls();
    }
    if (result.Calls == 0) problem(0, "the operation does not fire the event");
    const int last = std::min(result.Calls, c.MaxInjections);
    for (int k = 1; k <= last; ++k) {
        TFaultPlan plan;
        auto f = c.Make();
        c.Arm(*f, plan);
        F* rig = f.get();
        plan.FreeOn(k, [&c, rig] { c.Free(*rig); });
        try {
            c.Run(*f);
        } catch (const std::exception& e) {
            problem(k, std::string("an exception reached the caller: ") + e.what());
        }
        try {
            if (c.Paint) c.Paint(*f);
        } catch (const std::exception& e) {
            problem(k, std::string("painting raised: ") + e.what());
        }
        if (c.ErrorPath) c.ErrorPath(*f);
        f.reset();
    }
    return result;
}

// The re-entry mode of a case: for every k, a fresh rig whose handler, on
// its k-th call, asks for the same operation again (c.Reenter, else c.Run),
// through schedule: at once (from the handler) or from a timer that fires
// at the operation's next message pump.  What the inner call raises (a
// refusal) is caught where it was made, as a careful handler would.  The
// operation must end as a clean run does (the state after it), with no
// exception; a later run must work, fire its event again and paint.
// Where a re-entry comes from: Schedule runs the call at once or arms a
// timer for it; Cancel drops an armed call the operation never reached.
struct TReentrySource {
    std::string Name;
    std::function<void(std::function<void()>)> Schedule;
    std::function<void()> Cancel;
};

inline TReentrySource FromTheHandler()
{
    return {"the handler", [](std::function<void()> call) { call(); }, [] {}};
}

template <class F>
TInjectionResult RunReentry(const TInjectionCase<F>& c, const TReentrySource& source)
{
    TInjectionResult result;
    auto problem = [&](int k, const std::string& text) {
        result.Problems.push_back(c.Class + "." + c.Event + " / " + c.Operation + " asked again from " + source.Name +
                                  " at call " + std::to_string(k) + ": " + text);
    };
    std::string after;
    {
        TFaultPlan plan;
        auto f = c.Make();
        c.Arm(*f, plan);
        c.Run(*f);
        after = c.State(*f);
        result.Calls = plan.Calls();
    }
    if (result.Calls == 0) problem(0, "the operation does not fire the event");
    const auto again = c.Reenter ? c.Reenter : c.Run;
    const int last = std::min(result.Calls, c.MaxInjections);
    for (int k = 1; k <= last; ++k) {
        TFaultPlan plan;
        auto f = c.Make();
        c.Arm(*f, plan);
        F* rig = f.get();
        bool running = true;
        plan.FreeOn(k, [&, rig] {
            source.Schedule([&, rig] {
                if (running) ++result.Reentered;
                try {
                    again(*rig);
                } catch (...) {
                }
            });
        });
        try {
            c.Run(*f);
        } catch (const std::exception& e) {
            problem(k, std::string("an exception reached the caller: ") + e.what());
        }
        running = false;
        source.Cancel();
        if (c.ErrorPath && c.ErrorPath(*f)) problem(k, "the operation failed");
        const std::string now = c.State(*f);
        if (now != after) problem(k, "the result differs from a run alone\n  alone: " + after + "\n  now:   " + now);
        CheckLaterRun(c, *f, plan, true, after, [&](const std::string& text) { problem(k, text); });
        f.reset();
    }
    return result;
}

// The reshaping mode of a case: for every k, a fresh rig whose handler, on
// its k-th call, changes the structure the operation works on (switches
// the page, deletes items, collapses another panel, removes rows) or starts
// the operation again.  The operation must end without an exception; the
// rig's own check (Whole: empty when the result is right whatever the
// handler did, else what is wrong) must hold; the operation then works
// again, the rig paints and is destroyed cleanly.  Where the case names a
// clear error (ClearError), stopping with it is sound too; Whole then
// checks what the stopped operation left.
template <class F>
TInjectionResult RunReshaping(const TInjectionCase<F>& c, const std::function<void(F&)>& reshape,
                              const std::function<std::string(F&)>& whole)
{
    TInjectionResult result;
    auto problem = [&](int k, const std::string& text) {
        result.Problems.push_back(c.Class + "." + c.Event + " / " + c.Operation + " reshaping at call " +
                                  std::to_string(k) + ": " + text);
    };
    {
        TFaultPlan plan;
        auto f = c.Make();
        c.Arm(*f, plan);
        c.Run(*f);
        result.Calls = plan.Calls();
    }
    if (result.Calls == 0) problem(0, "the operation does not fire the event");
    const int last = std::min(result.Calls, c.MaxInjections);
    for (int k = 1; k <= last; ++k) {
        TFaultPlan plan;
        auto f = c.Make();
        c.Arm(*f, plan);
        F* rig = f.get();
        plan.FreeOn(k, [&reshape, rig] { reshape(*rig); });
        try {
            try {
                c.Run(*f);
            } catch (const std::exception& e) {
                if (!c.ClearError || !c.ClearError(e)) throw;
            }
            const std::string wrong = whole(*f);
            if (!wrong.empty()) problem(k, wrong);
            plan.Disarm();
            if (c.Undo) c.Undo(*f);
            c.Run(*f);
            const std::string again = whole(*f);
            if (!again.empty()) problem(k, "the operation run again: " + again);
            if (c.Paint) c.Paint(*f);
        } catch (const std::exception& e) {
            problem(k, std::string("an exception reached the caller: ") + e.what());
        }
        if (c.ErrorPath) c.ErrorPath(*f);
        f.reset();
    }
    return result;
}

// A case over a rig F that is made by its default constructor and tells
// its state by State(); the fields left (Paint, ErrorPath, ...) are set by
// the caller.
template <class F>
TInjectionCase<F> MakeCase(std::string cls, std::string event, std::string operation,
                           std::function<void(F&, TFaultPlan&)> arm, std::function<void(F&)> run,
                           std::function<void(F&)> undo = nullptr)
{
    TInjectionCase<F> c;
    c.Class = std::move(cls);
    c.Event = std::move(event);
    c.Operation = std::move(operation);
    c.Make = [] { return std::make_unique<F>(); };
    c.Arm = std::move(arm);
    c.Run = std::move(run);
    c.Undo = std::move(undo);
    c.State = [](F& f) { return f.State(); };
    return c;
}

// Runs every case and hands each problem to report (a test's ADD_FAILURE).
template <class F, class Report>
void RunCases(const std::vector<TInjectionCase<F>>& cases, Report report)
{
    for (const auto& c : cases)
        for (const auto& p : RunInjection(c).Problems) report(p);
}

// The (class, event) pairs the cases drive, for CheckEventTable.
template <class F>
void AddDriven(std::set<std::pair<std::string, std::string>>& driven, const std::vector<TInjectionCase<F>>& cases)
{
    for (const auto& c : cases) driven.insert({c.Class, c.Event});
}

// -- the event table and the headers

// One line of a table file:  Class  Member  driven | @reason
// Reasons are named once in the table as "@name: text".
struct TEventTable {
    std::map<std::pair<std::string, std::string>, std::string> Entries;   // (class, member) -> status
    std::map<std::string, std::string> Reasons;
};

inline TEventTable ReadEventTable(const std::string& file)
{
    TEventTable t;
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file);
    std::string line;
    while (std::getline(in, line)) {
        const auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (line.empty()) continue;
        if (line[0] == '@') {
            const auto colon = line.find(':');
            t.Reasons[line.substr(0, colon)] = colon == std::string::npos ? "" : line.substr(colon + 1);
            continue;
        }
        std::istringstream words(line);
        std::string cls, member, status;
        if (words >> cls >> member >> status) t.Entries[{cls, member}] = status;
    }
    return t;
}

// The events of every class declared in the headers of a folder and its
// sub-folders: each
// On... member (also one a class makes public with a using-declaration) and
// each virtual it introduces (not an override, not a destructor).
inline std::set<std::pair<std::string, std::string>> EventsDeclaredIn(const std::string& folder)
{
    std::set<std::pair<std::string, std::string>> found;
    const std::regex classHead(R"(^(?:class|struct)\s+(\w+)\b[^;]*$)");
    const std::regex onMember(R"((?:^|[\s,:])(On[A-Z]\w*)\s*(?=[;,=]|\{\s*\}))");
    const std::regex virtualHook(R"(\bvirtual\b[^;{]*?[\s*&](\w+)\s*\()");
    std::vector<std::filesystem::path> headers;
    // Every header of the folder and of its sub-folders: a class a sub-folder
    // declares is as much the library's as one beside it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".h") headers.push_back(entry.path());
    std::sort(headers.begin(), headers.end());
    for (const auto& header : headers) {
        std::ifstream in(header);
        std::string line, cls;
        bool inComment = false;
        std::string statement;
        while (std::getline(in, line)) {
            // Comments out; a class starts at column 0 and ends at "};" there.
            if (inComment) {
                const auto end = line.find("*/");
                if (end == std::string::npos) continue;
                line.erase(0, end + 2);
                inComment = false;
            }
            const auto block = line.find("/*");
            if (block != std::string::npos && line.find("*/", block) == std::string::npos) {
                line.erase(block);
                inComment = true;
            }
            const auto slash = line.find("//");
            if (slash != std::string::npos) line.erase(slash);
            std::smatch m;
            if (std::regex_search(line, m, classHead)) {
                cls = m[1];
                statement.clear();
                continue;
            }
            if (line.rfind("};", 0) == 0) {
                cls.clear();
                continue;
            }
            if (cls.empty()) continue;
            statement += " " + line;
            if (line.find(';') == std::string::npos && line.find('{') == std::string::npos) continue;
            for (auto it = std::sregex_iterator(statement.begin(), statement.end(), onMember); it != std::sregex_iterator(); ++it)
                found.insert({cls, (*it)[1]});
            if (statement.find("override") == std::string::npos && statement.find('~') == std::string::npos)
                for (auto it = std::sregex_iterator(statement.begin(), statement.end(), virtualHook); it != std::sregex_iterator(); ++it)
                    found.insert({cls, (*it)[1]});
            statement.clear();
        }
    }
    return found;
}

// What is wrong between a folder's headers, its table and the cases run:
// an event missing from the table, a table line naming nothing, a driven
// line without a case, a reason without its text.
inline std::vector<std::string> CheckEventTable(const std::string& folder, const std::string& tableFile,
                                                const std::set<std::pair<std::string, std::string>>& drivenByCases)
{
    std::vector<std::string> out;
    const TEventTable table = ReadEventTable(tableFile);
    const auto declared = EventsDeclaredIn(folder);
    for (const auto& e : declared)
        if (!table.Entries.count(e)) out.push_back("not in the table: " + e.first + " " + e.second);
    for (const auto& [key, status] : table.Entries) {
        const std::string name = key.first + " " + key.second;
        if (!declared.count(key)) out.push_back("in the table but not declared: " + name);
        if (status == "driven") {
            if (!drivenByCases.count(key)) out.push_back("marked driven but no case drives it: " + name);
        } else if (!table.Reasons.count(status)) {
            out.push_back("no reason text for " + status + " (" + name + ")");
        }
    }
    for (const auto& key : drivenByCases)
        if (table.Entries.count(key) && table.Entries.at(key) != "driven")
            out.push_back("driven by a case but marked " + table.Entries.at(key) + ": " + key.first + " " + key.second);
    return out;
}

} // namespace tectest

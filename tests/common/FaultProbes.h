// Failure-path injection for the components' tests: every handler a caller
// may assign is wrapped by a probe that counts its calls and raises on the
// call numbered RaiseAt.  A test runs an operation once with every probe
// quiet (the calls each event gets, the state after), then once per event
// and call number with that probe raising, and checks what the raise left:
// the exception reached the caller, the state is as before or as after,
// the same operation run again on the same component fires the same
// events and ends in the same state, painting works, destruction is clean.
//
// The list of events a test drives is a table beside the test; EventNames
// reads the names declared in the component's headers, so that the table
// is checked against the declarations and no event can be forgotten.
#pragma once

#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tectest {

// What a probe raises; nothing in the libraries raises it on its own.
struct TProbeFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Counts one handler's calls; raises on the call numbered RaiseAt (0: never),
// or, in the freeing mode, runs Free on the call numbered FreeAt: the
// handler frees the component it is called from, as a caller may.
struct TFaultProbe {
    std::string Name;
    int Calls = 0;
    int RaiseAt = 0;
    int FreeAt = 0;
    std::function<void()> Free;
    // The reshaping mode: on this call the handler first changes what the
    // operation works on (sorts or removes rows, starts the operation
    // again), then the earlier handler runs as usual.
    int ReshapeAt = 0;
    std::function<void()> Reshape;
    // True when this call freed the component (the handler then returns at
    // once: its slot went with the component).
    bool Hit()
    {
        ++Calls;
        if (Calls == RaiseAt) throw TProbeFault(Name + " raised on its call " + std::to_string(Calls));
        if (Calls == ReshapeAt && Reshape) {
            const std::function<void()> reshape = std::move(Reshape);
            reshape();
        }
        if (Calls == FreeAt && Free) {
            const std::function<void()> free = std::move(Free);
            free();
            return true;
        }
        return false;
    }
};

// Puts the probe in front of whatever handler the slot holds (the fixture's
// own behaviour, e.g. a compare that sorts): the probe counts, may raise,
// then the earlier handler runs as before.
template <class R, class... Args>
void WrapWithProbe(std::function<R(Args...)>& slot, TFaultProbe& probe)
{
    slot = [&probe, earlier = slot](Args... args) -> R {
        if (probe.Hit()) {
            if constexpr (!std::is_void_v<R>) return R{};
            else return;
        }
        if (earlier) return earlier(std::forward<Args>(args)...);
        if constexpr (!std::is_void_v<R>) return R{};
    };
}

// One row of a component's event table: the event's name, how to wrap its
// slot, and (for one no operation of the test fires) the reason it cannot.
template <class C>
struct TEventRow {
    const char* Name;
    void (*Wrap)(C&, TFaultProbe&);
    const char* NotFired = nullptr;
};

#define TEC_EVENT(Class, name) \
    tectest::TEventRow<Class> { #name, [](Class& c, tectest::TFaultProbe& p) { tectest::WrapWithProbe(c.name, p); } }
#define TEC_EVENT_NOT_FIRED(Class, name, why)                                                                  \
    tectest::TEventRow<Class>                                                                                  \
    {                                                                                                          \
        #name, [](Class& c, tectest::TFaultProbe& p) { tectest::WrapWithProbe(c.name, p); }, why              \
    }

// The body of each class of the given names in a header's text (between
// the brace after "class Name" and its match).
inline std::string ClassBodies(const std::string& text, const std::set<std::string>& classes)
{
    std::string bodies;
    const std::regex head("\\b(?:class|struct)\\s+(\\w+)[^;{]*\\{");
    for (std::sregex_iterator it(text.begin(), text.end(), head), end; it != end; ++it) {
        if (!classes.count((*it)[1])) continue;
        std::size_t i = static_cast<std::size_t>(it->position(0) + it->length(0));
        const std::size_t from = i;
        for (int depth = 1; i < text.size() && depth > 0; ++i) depth += text[i] == '{' ? 1 : text[i] == '}' ? -1 : 0;
        bodies += text.substr(from, i - from) + "\n";
    }
    return bodies;
}

// The events (members named On... ending a declaration) the named classes
// declare in the given headers; comments are left out.
inline std::set<std::string> EventNames(const std::vector<std::string>& headers, const std::set<std::string>& classes)
{
    std::set<std::string> names;
    const std::regex comment("//[^\n]*");
    const std::regex event("\\b(On[A-Z]\\w*)\\s*[;,]");   // also "OnA, OnB;"
    for (const std::string& path : headers) {
        std::ifstream in(path);
        if (!in) throw std::runtime_error("cannot read " + path);
        std::stringstream s;
        s << in.rdbuf();
        const std::string text = ClassBodies(std::regex_replace(s.str(), comment, ""), classes);
        for (std::sregex_iterator it(text.begin(), text.end(), event), end; it != end; ++it) names.insert((*it)[1]);
    }
    return names;
}

// The probes of one run, one per event of the table.
template <class C>
struct TProbeSet {
    std::vector<TFaultProbe> Probes;
    explicit TProbeSet(const std::vector<TEventRow<C>>& table)
    {
        Probes.reserve(table.size());
        for (const auto& row : table) {
            TFaultProbe probe;
            probe.Name = row.Name;
            Probes.push_back(std::move(probe));
        }
    }
    void Wrap(C& c, const std::vector<TEventRow<C>>& table)
    {
        for (std::size_t i = 0; i < table.size(); ++i) table[i].Wrap(c, Probes[i]);
    }
    void Quiet()
    {
        for (auto& p : Probes) {
            p.Calls = 0;
            p.RaiseAt = 0;
            p.FreeAt = 0;
            p.Free = nullptr;
            p.ReshapeAt = 0;
            p.Reshape = nullptr;
        }
    }
    std::map<std::string, int> Calls() const
    {
        std::map<std::string, int> calls;
        for (const auto& p : Probes)
            if (p.Calls > 0) calls[p.Name] = p.Calls;
        return calls;
    }
};

// The call numbers to raise at for an event called n times in an
// operation: the first, the second and the last.
inline std::vector<int> RaisePoints(int n)
{
    std::vector<int> at;
    for (int k : {1, 2, n})
        if (k >= 1 && k <= n && (at.empty() || at.back() < k)) at.push_back(k);
    return at;
}

// The outcome of one raising run, for the closing table.
struct TInjectionTally {
    std::map<std::string, std::set<std::string>> EventsByOperation;
    std::set<std::string> Events;
    int Runs = 0;
    void Add(const std::string& op, const std::string& event)
    {
        EventsByOperation[op].insert(event);
        Events.insert(event);
        ++Runs;
    }
};

} // namespace tectest

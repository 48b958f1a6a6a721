// Scope guards: state a component sets before it calls out to a caller's
// event handler is put back however the scope is left, by return or by an
// exception the handler raised.  Every "set a flag or counter, call out,
// clear it" goes through one of these, so that a raising handler cannot
// leave a component locked, silenced or pointing at a dead stack object.
//
//   {
//     rtl::TRestoreOnExit busy(FCollapsing, true);   // FCollapsing = true
//     rtl::TCountOnExit updating(FUpdateCount);      // ++FUpdateCount
//     auto redraw = rtl::OnScopeExit([&] { SetRedraw(true); });
//     if (const auto handler = OnResize) handler(this);  // may raise
//   }                                                // all three undone here
//
// The guards are neither copyable nor movable: each belongs to the scope
// that made it.  The action of OnScopeExit must not raise (it runs while an
// exception may be in flight); Dismiss() cancels the action on the one path
// that must keep the state.
//
// An action that calls out itself (EnableControls, an EndUpdate that
// recounts footers through a caller's handler, EndDoc, a progress stop, a
// re-arrangement that fires resizes) goes in OnScopeExitCallingOut instead:
// left normally, the scope runs it and its raise reaches the caller; left by
// a raise, it still runs, and a second raise from it is dropped, the first
// one being on its way to the caller.
#pragma once

#include <exception>
#include <utility>

namespace rtl {

// Runs an action when the scope ends, unless dismissed.
template <class F>
class TScopeExit {
public:
  explicit TScopeExit(F action) : FAction(std::move(action)) {}
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;
  ~TScopeExit() {
    if (FActive) FAction();
  }
  void Dismiss() { FActive = false; }

private:
  F FAction;
  bool FActive = true;
};

template <class F>
[[nodiscard]] TScopeExit<F> OnScopeExit(F action) {
  return TScopeExit<F>(std::move(action));
}

// Runs steps that may call out from a destructor: their raise goes on to
// the caller, unless the scope is being left by a raise already (then that
// first one reaches the caller and theirs is dropped: two in flight would end
// the program).  A guard whose destructor calls out keeps one made with it
// and declares the destructor noexcept(false).
class TCallOutGate {
public:
  template <class F>
  void Run(F&& action) const {
    if (std::uncaught_exceptions() == FUnwinding) {
      action();
      return;
    }
    try {
      action();
    } catch (...) {
      // The raise that ends the scope reaches the caller; this one cannot.
    }
  }

private:
  int FUnwinding = std::uncaught_exceptions();
};

// Runs an action that may call out (and raise) when the scope ends, unless
// dismissed.  Its destructor may raise, so it must not be held where a
// destructor cannot (std::optional, a noexcept function, a destructor that
// is not noexcept(false) itself).
template <class F>
class TCallOutOnExit {
public:
  explicit TCallOutOnExit(F action) : FAction(std::move(action)) {}
  TCallOutOnExit(const TCallOutOnExit&) = delete;
  TCallOutOnExit& operator=(const TCallOutOnExit&) = delete;
  ~TCallOutOnExit() noexcept(false) {
    if (!FActive) return;
    FActive = false;
    FGate.Run(FAction);
  }
  void Dismiss() { FActive = false; }
  // Runs the action now (and not again at exit), letting it raise.
  void Run() {
    if (!FActive) return;
    FActive = false;
    FAction();
  }

private:
  F FAction;
  bool FActive = true;
  TCallOutGate FGate;
};

template <class F>
[[nodiscard]] TCallOutOnExit<F> OnScopeExitCallingOut(F action) {
  return TCallOutOnExit<F>(std::move(action));
}

// Sets a variable for the scope and gives it back its earlier value at exit.
template <class T>
class TRestoreOnExit {
public:
  TRestoreOnExit(T& variable, T value) : FVariable(variable), FSaved(variable) {
    FVariable = std::move(value);
  }
  // Keeps the current value and restores it at exit (for a variable the
  // scope changes step by step).
  explicit TRestoreOnExit(T& variable) : FVariable(variable), FSaved(variable) {}
  TRestoreOnExit(const TRestoreOnExit&) = delete;
  TRestoreOnExit& operator=(const TRestoreOnExit&) = delete;
  ~TRestoreOnExit() { FVariable = std::move(FSaved); }

private:
  T& FVariable;
  T FSaved;
};

// As TRestoreOnExit, for a member of a component that a caller's handler
// called in the scope may free: the earlier value goes back only while the
// watch (an rtl::TFreeWatch on the component, made before this guard) says
// the component is still there.
//
//   rtl::TFreeWatch self(this);
//   rtl::TRestoreWhileThere switching(self, FSwitchingPage, true);
//   SwitchActivePage(page);   // a sheet's OnShow may free this control
template <class T, class W>
class TRestoreWhileThere {
public:
  TRestoreWhileThere(const W& watch, T& variable, T value)
      : FWatch(watch), FVariable(variable), FSaved(variable) {
    FVariable = std::move(value);
  }
  TRestoreWhileThere(const TRestoreWhileThere&) = delete;
  TRestoreWhileThere& operator=(const TRestoreWhileThere&) = delete;
  ~TRestoreWhileThere() {
    if (!FWatch.Gone()) FVariable = std::move(FSaved);
  }

private:
  const W& FWatch;
  T& FVariable;
  T FSaved;
};

// Counts a nesting level up for the scope (an update count, a lock depth)
// and back down at exit.
template <class T>
class TCountOnExit {
public:
  explicit TCountOnExit(T& counter) : FCounter(counter) { ++FCounter; }
  TCountOnExit(const TCountOnExit&) = delete;
  TCountOnExit& operator=(const TCountOnExit&) = delete;
  ~TCountOnExit() { --FCounter; }

private:
  T& FCounter;
};

// Marks a long operation as running for the scope, and refuses a second
// start of it while it runs.  A run that calls out to handlers or lets
// window messages through (a timer, a click) can be asked to start again
// from there; the second start would take over the state the first one is
// walking.  The slot holds T{} while nothing runs and `what` (true, or the
// name of the operation running) while one does:
//
//   rtl::TSingleRun<bool> run(FRunning, true);
//   if (!run.Entered()) return false;     // or raise: the caller's choice
//
// A refused guard changes nothing and gives nothing back at exit.
template <class T>
class TSingleRun {
public:
  TSingleRun(T& slot, T what) : FSlot(slot), FEntered(slot == T{}) {
    if (FEntered) FSlot = std::move(what);
  }
  TSingleRun(const TSingleRun&) = delete;
  TSingleRun& operator=(const TSingleRun&) = delete;
  ~TSingleRun() {
    if (FEntered) FSlot = T{};
  }
  // False when the operation was already running: this start is refused.
  bool Entered() const { return FEntered; }

private:
  T& FSlot;
  bool FEntered;
};

} // namespace rtl

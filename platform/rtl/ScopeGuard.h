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
//     if (OnResize) OnResize(this);                  // may raise
//   }                                                // all three undone here
//
// The guards are neither copyable nor movable: each belongs to the scope
// that made it.  The action of OnScopeExit must not raise (it runs while an
// exception may be in flight); an action that itself calls out to a caller
// (EnableControls, EndUpdate, EndDoc, a progress stop) goes in
// OnScopeExitCallingOut.  Dismiss() cancels the action on the one path that
// must keep the state.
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

// Runs an action that may raise when the scope ends, unless dismissed.  Left
// normally, the action's exception reaches the caller as any other would;
// left by an exception, the action still runs and an exception of its own
// is dropped, so that the first one goes on to the caller (two in flight
// would end the program).
// Runs the exit action of a guard made while `uncaught` exceptions were in
// flight: the action's own exception goes on only when the scope is left
// normally.  For guards written as classes of their own.
template <class F>
void RunExitCallingOut(int uncaught, F&& action) {
  if (std::uncaught_exceptions() == uncaught) {
    action();
    return;
  }
  try {
    action();
  } catch (...) {
  }
}

template <class F>
class TScopeExitCallingOut {
public:
  explicit TScopeExitCallingOut(F action)
      : FAction(std::move(action)), FUncaught(std::uncaught_exceptions()) {}
  TScopeExitCallingOut(const TScopeExitCallingOut&) = delete;
  TScopeExitCallingOut& operator=(const TScopeExitCallingOut&) = delete;
  ~TScopeExitCallingOut() noexcept(false) {
    if (!FActive) return;
    FActive = false;
    RunExitCallingOut(FUncaught, FAction);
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
  int FUncaught;
  bool FActive = true;
};

template <class F>
[[nodiscard]] TScopeExitCallingOut<F> OnScopeExitCallingOut(F action) {
  return TScopeExitCallingOut<F>(std::move(action));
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

} // namespace rtl

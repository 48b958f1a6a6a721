#!/usr/bin/env python3
"""Lists nested message pumps of the libraries whose function does not look
at what the pump may have freed.

A long operation (a report run, a print job, a progress window, a drag, an
animation) that lets window messages through runs the program's handlers
in the middle of itself: one of them may release the window that owns the
component, or free the component outright.  The function holding the pump
must then stop before it touches the component again, so after the call it
tests a free watch: rtl::TFreeWatch::Gone(), rtl::TOwnerHold::OwnerGone(),
LetGoByOwner(), a panel's alive guard.  The report's ServeMessages does so
itself (holding the report through its owner, rtl::TOwnerHold, and setting
Terminated, which the run's loops test): its callers need nothing more.
A pump whose owner cannot go, or that is its function's last step, carries
a comment "// pump: <why>" on its line or the line above.

The pumps: the platform's own (ProcessMessages, ProcessMessage,
HandleMessage, WaitMessage, ProcessMessagesAndSleep, the toolkit's
processEvents; the modal loops: ShowModal, the toolkit's exec, the message
boxes, the input query and a dialog's Execute) and the libraries' wrappers of them (found: a function of
the libraries named as one, Pump..., ...Messages, KeepDrawing, whose body
calls a pump is a pump to its callers).
The platform's folder defines them and is not read; neither is the
program (app/).

Usage: pump-guards.py <source root>   exit 1 when a pump is found unguarded
(entries of KNOWN_PENDING are printed but do not fail).
"""
import importlib.util
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("hand_flag_guards", os.path.join(HERE, "hand-flag-guards.py"))
flags = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(flags)

LIBRARIES = [lib for lib in flags.LIBRARIES if lib not in ("platform", "app")]
PLATFORM_PUMPS = {"ProcessMessages", "ProcessMessage", "HandleMessage", "WaitMessage", "ProcessMessagesAndSleep",
                  "processEvents",
                  # Modal loops: a modal form or dialog runs a nested pump until it closes, and the
                  # message boxes and the input query are modal dialogs.
                  "ShowModal", "exec", "MessageDlg", "MessageDlgPos", "ShowMessage", "MessageBox", "InputQuery",
                  "InputBox"}
# Wrappers that test the watch themselves and turn a lost owner into the
# operation's stop flag.
STOPPING_WRAPPERS = {"ServeMessages"}
WATCH_CHECK = re.compile(r"\b(?:Gone|OwnerGone|LetGoByOwner|IsLetGoByOwner)\s*\(|\bguard\.alive\b")
REASON = re.compile(r"//\s*pump:\s*\S")

# (file relative to the root, function name): why its pump needs no check.
ALLOWED = {
    ("gridio/GridNative.cpp", "*"):
        "the load's pump answers whether the grid is still there (a free notification clears it); the load stops "
        "on false",
    ("script/gui/qs_iformsrtti.cpp", "TqsFormsFunctions::CallMethod"):
        "a script's own Application.ProcessMessages: the call returns at once, nothing of the function is touched "
        "after it",
}

# Pumps being mended on another branch (none now).
KNOWN_PENDING = {}

CALL = re.compile(r"(?<![\w~])([A-Za-z_]\w*)\s*\(")
# A common dialog's Execute runs a modal loop too; the name is too common to
# count alone, so it counts called on a receiver named as a dialog.
DIALOG_RECEIVER = re.compile(r"(?:[Dd]ialog|[Dd]lg)\w*\s*(?:\.|->)\s*$")
# An unqualified call inside a method of a class that has its own method of
# the name (a preview's ShowMessage shows a panel) is not the platform's.
QUALIFIED = re.compile(r"(?:::|\.|->)\s*$")
# The name of a function that exists to let messages through, or to show a
# modal form, dialog or message box and answer what the user chose.
WRAPPER_NAME = re.compile(r"Pump|Messages|KeepDrawing|ShowModal|Dialog$|Dlg$|^ShowReport|^Confirm|^InputPassword$")


def library_files(root):
    for rel, path in flags.source_paths(root, LIBRARIES):
        with open(path, encoding="utf-8", errors="replace") as stream:
            raw = stream.read()
        yield rel, raw, flags.strip_comments_and_strings(raw)


def short(name):
    return name.split("::")[-1]


def pump_names(files):
    """The platform's pumps and the libraries' wrappers of them: a function named as one (Pump..., ...Messages,
    KeepDrawing) whose own pump is not seen to: its callers hold the pump then, to a fixed point."""
    pumps = set(PLATFORM_PUMPS)
    changed = True
    while changed:
        changed = False
        # A "// pump:" comment in a wrapper says why the wrapper itself
        # touches nothing after its pump; its callers still hold the pump.
        for rel, name, number, callee in unguarded_calls(files, pumps, reasons=False):
            if short(name) not in pumps and WRAPPER_NAME.search(short(name)) and not allowed(rel, name):
                pumps.add(short(name))
                changed = True
    return pumps


def unguarded_calls(files, pumps, reasons=True):
    """(file, function, line, pump called) for each call of a pump that nothing after it checks (nor, with
    reasons, a "// pump:" comment explains)."""
    for rel, raw, text in files:
        raw_lines = raw.split("\n")
        functions = list(flags.bodies(text))
        # A class's own method named as a platform pump that lets no message
        # through itself.
        own = {name for name, _, body, _ in functions
               if "::" in name and short(name) in PLATFORM_PUMPS
               and not any(c in pumps for _, line in body for c in CALL.findall(line))}
        for name, _, body, _ in functions:
            for k, (number, line) in enumerate(body):
                for m in CALL.finditer(line):
                    callee = m.group(1)
                    before = line[:m.start()]
                    if callee == "Execute" and DIALOG_RECEIVER.search(before):
                        pass
                    elif callee not in pumps or callee == short(name):
                        continue
                    elif "::" in name and not QUALIFIED.search(before) and \
                            name.rsplit("::", 1)[0] + "::" + callee in own:
                        continue
                    if not guarded(body, k, m.end(), callee) and not (reasons and has_reason(raw_lines, number)):
                        yield rel, name, number, callee


def allowed(rel, name):
    return any(key in ALLOWED for key in ((rel, name), (rel, short(name)), (rel, "*")))


def findings(root):
    files = list(library_files(root))
    pumps = pump_names(files)
    for rel, name, number, callee in unguarded_calls(files, pumps):
        if allowed(rel, name):
            continue
        pending = KNOWN_PENDING.get((rel, short(name))) or KNOWN_PENDING.get((rel, "*"))
        yield pending, f"{rel}:{number}: {name}: {callee}() lets messages through, nothing after it tests a free watch"


def guarded(body, k, end, callee):
    # A wrapper that holds its component and tests the watch itself turns a
    # lost owner into the stop flag its operation's loops test.
    if callee in STOPPING_WRAPPERS:
        return True
    after = body[k][1][end:] + "\n" + "\n".join(text for _, text in body[k + 1:])
    return WATCH_CHECK.search(after) is not None


def has_reason(raw_lines, number):
    """A "// pump:" comment on the call's line or in the comment lines right above it."""
    if REASON.search(raw_lines[number - 1]):
        return True
    n = number - 2
    while n >= 0 and raw_lines[n].strip().startswith("//"):
        if REASON.search(raw_lines[n]):
            return True
        n -= 1
    return False


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..")
    failing = []
    for pending, line in findings(root):
        if pending:
            print(f"{line} (known, pending: {pending})")
        else:
            failing.append(line)
            print(line)
    if failing:
        print(f"{len(failing)} message pump(s) not followed by a free-watch test: hold a rtl::TFreeWatch across the "
              "call and stop once it is Gone() (or say why the owner cannot go: // pump: ...)", file=sys.stderr)
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Lists functions that call the first of a call pair, call out, and call the
second by hand.

A call pair is two methods declared in the libraries' headers whose names
differ only in one word of a known pair: Begin/End (BeginUpdate, EndUpdate;
BeginDoc, EndDoc), Disable/Enable (DisableControls, EnableControls),
Lock/Unlock, Start/Stop (InternalOnProgressStart, InternalOnProgressStop).
A handler that raises between the two calls leaves the first undone for
good (controls disabled, updates held, a document open, a progress
running); the second belongs in a guard: rtl::OnScopeExitCallingOut, a
class of its own (db::TControlsDisabledScope, grid::TExportRun), or a catch
block that calls it before the exception goes on.

Found, per function body of the libraries' .cpp files: a call of the first
name on one receiver (ds->DisableControls(), BeginUpdate()) and later, in
the same block, of the second on the same receiver, with another call
between (a name followed by "(" that is not a keyword, a cast or a guard)
and no call of the second in a catch block or a guard's lambda of the
body.  A pair in the allow-list below is one whose code between cannot
raise, each with its reason.

Usage: call-pair-guards.py <source root>   exit 1 when a pair is found.
"""
import importlib.util
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("hand_flag_guards", os.path.join(HERE, "hand-flag-guards.py"))
flags = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(flags)

LIBRARIES = flags.LIBRARIES
WORD_PAIRS = (("Begin", "End"), ("Disable", "Enable"), ("Lock", "Unlock"), ("Start", "Stop"))

# (file relative to the root, function name or "*" for every function of the
# file, first call of the pair): why it is no fault.
ALLOWED = {
    ("platform/rtl/ComponentStream.cpp", "*", "WriteListBegin"):
        "a list's markers in a stream; a raise abandons the stream, no state is left behind",
    ("platform/rtl/ComponentStream.cpp", "*", "ReadListBegin"):
        "a list's markers read from a stream; a raise abandons the read, no state is left behind",
    ("report/qlrClassObjects.cpp", "*", "WriteListBegin"):
        "a list's markers in a stream; a raise abandons the stream, no state is left behind",
    ("report/qlrClassObjects.cpp", "*", "ReadListBegin"):
        "a list's markers read from a stream; a raise abandons the read, no state is left behind",
    ("report/qlrReportTemplate.cpp", "ListDamage", "ReadListBegin"):
        "a list's markers read from a stream held aside; a raise abandons the read, no state is left behind",
    ("reportout/qlrCrossDesign.cpp", "TqlrCustomCrossView::DrawCross", "BeginMatrix"):
        "builds the matrix drawn: BeginMatrix starts it afresh each time, nothing is held until EndMatrix",
    ("report/qlrPreviewPagesPrint.cpp", "*", "BeginPage"):
        "a page of the print job: a raise aborts the whole document (the job's guard), which ends its page",
}

# A call that undoes the first call as well as the second does.
ALTERNATES = {"EndDoc": ("Abort",)}

DECLARED = re.compile(r"\b([A-Z]\w*)\s*\(")
GUARD_CALLS = {"OnScopeExit", "OnScopeExitCallingOut", "TRestoreOnExit", "TCountOnExit", "Dismiss", "Run"}


def word_parts(name):
    return re.findall(r"[A-Z][a-z0-9]*|[a-z0-9]+", name)


def partner(name, declared):
    """The second name of the pair whose first is name, or None."""
    parts = word_parts(name)
    for first, second in WORD_PAIRS:
        for i, part in enumerate(parts):
            if part == first:
                other = "".join(parts[:i] + [second] + parts[i + 1:])
                if other in declared:
                    return other
    return None


def declared_names(root):
    names = set()
    for library in LIBRARIES:
        for folder, _, files in os.walk(os.path.join(root, library)):
            for f in files:
                if f.endswith(".h"):
                    with open(os.path.join(folder, f), encoding="utf-8", errors="replace") as stream:
                        names.update(DECLARED.findall(flags.strip_comments_and_strings(stream.read())))
    return names


def call_pattern(name):
    # The receiver: nothing (this), or a chain such as ds->, FGrid., Owner()->.
    return re.compile(r"(?<![\w>.])((?:[A-Za-z_]\w*(?:\(\))?\s*(?:->|\.)\s*)*)" + name + r"\s*\(")


def pairs_of(declared):
    found = {}
    for name in declared:
        other = partner(name, declared)
        if other:
            found[name] = other
    return found


def findings(root):
    declared = declared_names(root)
    pairs = pairs_of(declared)
    for library in LIBRARIES:
        for folder, _, files in os.walk(os.path.join(root, library)):
            for f in sorted(files):
                if not f.endswith(".cpp"):
                    continue
                path = os.path.join(folder, f)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as stream:
                    text = flags.strip_comments_and_strings(stream.read())
                for name, _, body, _head in flags.bodies(text):
                    yield from body_pairs(rel, name, body, pairs)


def guarded_calls(body, second):
    """Receivers whose second call (or its alternate) sits in a catch block or a guard's lambda."""
    patterns = [call_pattern(name) for name in (second,) + ALTERNATES.get(second, ())]
    receivers = set()
    for k, (_, text) in enumerate(body):
        if flags.in_guard_or_catch(body, k) or re.search(r"OnScopeExit(?:CallingOut)?\s*\(", text):
            for pattern in patterns:
                receivers.update(re.sub(r"\s", "", m.group(1)) for m in pattern.finditer(text))
    return receivers


def body_pairs(rel, name, body, pairs):
    joined = " ".join(text for _, text in body)
    for first, second in pairs.items():
        if first + "(" not in joined.replace(" (", "(") or second not in joined:
            continue
        if name.split("::")[-1] in (first, second):
            continue  # the pair's own definition passing on to another object
        open_pattern, close_pattern = call_pattern(first), call_pattern(second)
        guarded = guarded_calls(body, second)
        reported = set()
        for k, (_, text) in enumerate(body):
            for m in open_pattern.finditer(text):
                receiver = re.sub(r"\s", "", m.group(1))
                if receiver in guarded or receiver in reported or flags.in_guard_or_catch(body, k):
                    continue
                hit = closing_line(body, k, m.end(), close_pattern, receiver)
                if hit is None:
                    continue
                j, _ = hit
                if flags.in_guard_or_catch(body, j) or not flags.same_block(body, k, m.end(), j):
                    continue
                callee = call_between(body, k, m.end(), j, {first, second})
                if callee and (rel, name, first) not in ALLOWED and (rel, "*", first) not in ALLOWED:
                    reported.add(receiver)
                    yield (rel, name, first), (f"{rel}:{body[k][0]}: {name}: {receiver}{first}() called, {callee}() "
                                               f"called, {receiver}{second}() at line {body[j][0]} by hand")


def closing_line(body, k, end, close_pattern, receiver):
    for j in range(k, len(body)):
        text = body[j][1][end:] if j == k else body[j][1]
        for m in close_pattern.finditer(text):
            if re.sub(r"\s", "", m.group(1)) == receiver:
                return j, m
    return None


def call_between(body, k, end, j, pair):
    for n in range(k, j + 1):
        text = body[n][1]
        if n == k:
            text = text[end:]
        for m in flags.CALL.finditer(text):
            callee = m.group(1)
            if callee in pair:
                if n == j:
                    return None  # reached the second call
                continue
            if callee not in flags.NOT_CALLS and callee not in GUARD_CALLS:
                return callee
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..")
    found = []
    for _key, line in findings(root):
        found.append(line)
        print(line)
    if found:
        print(f"{len(found)} call pair(s) undone by hand around a call: use rtl::OnScopeExitCallingOut or a "
              "scope class (or allow one with its reason)", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Lists calls of the grids' can-edit question that go on without looking at
what the question's handler may have freed.

OnCanEditCell is the program's: it may free the grid it is asked about (close
the form holding it, say).  A press, a key, the auto-advance or a paste that
asks it must stop before touching the grid again, so each call is followed by
a test of a free watch taken BEFORE the call (rtl::TFreeWatch::Gone(), a
member watch such as a key's Alive): a watch made after the call watches a
freed object.

The asks: CanEditCell, CanEditBaseCell, IsEditable, AskedEditable; the moves and
openings that ask on the way under other names (MoveColRow, SelectCell,
SwitchEditingForCell, WalkToEditableCell, ShowEditor, ShowEditorChar,
ShowInplaceEdit, EditorAfterMovingKey), which reach the editor's other
handlers too; and every
function of grid/ and gridio/ named as one (...Editable..., CanEdit..., CanTab...,
...TabCol..., Toggle...) whose body asks one of them: its callers hold the ask
then, to a fixed point.  A call that is its function's last step, whose answer the function
returns, passes the ask on to its callers rather than being one to watch.
A call whose grid cannot go carries a comment "// can-edit: <why>" on its
line or in the comment lines right above it.

Usage: can-edit-guards.py <source root>   exit 1 when an unwatched ask is found.
"""
import importlib.util
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("hand_flag_guards", os.path.join(HERE, "hand-flag-guards.py"))
flags = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(flags)

# The grids' own libraries and the class library's grids they derive from.
FOLDERS = ["grid", "gridio", "platform/gui"]
ASKS = {"CanEditCell", "CanEditBaseCell", "IsEditable", "AskedEditable",
        # Asks hidden in a move or in the editor's opening.
        "MoveColRow", "SelectCell", "SwitchEditingForCell", "WalkToEditableCell", "ShowEditor", "ShowEditorChar",
        "ShowInplaceEdit", "EditorAfterMovingKey"}
CALL = re.compile(r"(?<![\w~])([A-Za-z_]\w*)\s*\(")
WATCH_TEST = re.compile(r"\b(\w+)\s*(?:\.|->)\s*(?:Gone|OwnerGone)\s*\(")
# The clipboard's member watch over its grid.
GRID_ALIVE = re.compile(r"\b(?:GridAlive|StopIfGone)\s*\(")
# Asks that raise (the paste's stop) once the grid went: their callers stop.
STOPPING_WRAPPERS = {"TGridClipboard::Editable"}
# Asks that answer false when the handler freed the grid.
FALSE_WHEN_GONE = {"IsEditable", "AskedEditable", "CanTabToCell", "AnyEditableInRow", "AnyEditableInCol"}
WATCH_DECL = r"\b(?:TFreeWatch|TOwnerHold)\s+{}\s*[({{]"
LOOP = re.compile(r"\s*(?:for|while)\s*\(")
REASON = re.compile(r"//\s*can-edit:\s*\S")
# A function named as answering whether a cell may be edited or reached by
# Tab, or as toggling a cell control (which asks first), whose body asks: it
# is an ask to its callers.  Any name would take in most of the grid (a press,
# a key, a paste all ask somewhere), whose own watches the check reads there.
WRAPPER_NAME = re.compile(r"Editable|CanEdit|CanTab|TabCol|^Toggle")


def sources(root):
    for rel, path in flags.source_paths(root, FOLDERS, ".cpp"):
        with open(path, encoding="utf-8", errors="replace") as stream:
            raw = stream.read()
        yield rel, raw, flags.strip_comments_and_strings(raw)


def short(name):
    return name.split("::")[-1]


def functions(files):
    for rel, raw, text in files:
        for name, _, body, _ in flags.bodies(text):
            yield rel, raw, name, body


def ask_calls(body, asks, name):
    """(index in body, start and end of the call's name and its parenthesis, callee) of each ask the body calls."""
    for k, (_, line) in enumerate(body):
        for m in CALL.finditer(line):
            callee = m.group(1)
            # An override asking its base class's question is the question itself.
            if callee in asks and callee != short(name):
                yield k, m.start(1), m.end(), callee


def passes_on(body, k, end):
    """The call is the function's answer (`return ...Ask(...)`) or its last step: its callers hold the ask."""
    if re.search(r"\breturn\b[^;]*$", body[k][1][:end]):
        return True
    after = body[k][1][end:] + "\n" + "\n".join(text for _, text in body[k + 1:])
    after = after[closing(after):]  # from the ask's closing parenthesis on
    if re.fullmatch(r"[^;{}]*;[\s}]*", after) and not CALL.search(after):
        return True
    # A plain `return;` (or true, false) right after it.
    return re.match(r"[^;{}]*;\s*return(?:\s+(?:true|false))?\s*;", after) is not None


def closing(text):
    """The index just past the parenthesis closing one opened before text."""
    depth = 1
    for i, ch in enumerate(text):
        depth += {"(": 1, ")": -1}.get(ch, 0)
        if depth == 0:
            return i + 1
    return len(text)


def refusal_returns(line, start, end, callee):
    """`if (... !Ask(...)) return`: an ask that answers false once the grid went, whose false ends the function."""
    if callee not in FALSE_WHEN_GONE or not re.search(r"\bif\s*\(.*!\s*(?:[\w\]\[().]*(?:\.|->))?$", line[:start]):
        return False
    i = end + closing(line[end:])
    return i <= len(line) and re.match(r"\s*\)\s*return\b", line[i:]) is not None


def watched(body, k, end):
    """A watch tested after the call (or by the loop the call is in), declared before it (or a member watch,
    declared nowhere in the body)."""
    after = body[k][1][end:] + "\n" + "\n".join(text for _, text in body[k + 1:])
    after += "\n" + "\n".join(text for _, text in body[:k + 1] if LOOP.match(text))
    before = "\n".join(text for _, text in body[:k]) + "\n" + body[k][1][:end]
    whole = "\n".join(text for _, text in body)
    if GRID_ALIVE.search(after):
        return True
    return flags.watch_tested_after(after, before, whole, WATCH_TEST, WATCH_DECL)


def has_reason(raw_lines, number):
    return flags.reason_given(raw_lines, number, REASON)


def ask_names(all_functions):
    """The asks and, to a fixed point, the functions that call one: their callers hold the ask."""
    asks = set(ASKS)
    changed = True
    while changed:
        changed = False
        for rel, raw, name, body in all_functions:
            if short(name) in asks or not WRAPPER_NAME.search(short(name)) or name in STOPPING_WRAPPERS:
                continue
            if any(True for _ in ask_calls(body, asks, name)):
                asks.add(short(name))
                changed = True
    return asks


def findings(root):
    all_functions = list(functions(sources(root)))
    asks = ask_names(all_functions)
    for rel, raw, name, body in all_functions:
        raw_lines = raw.split("\n")
        for k, start, end, callee in ask_calls(body, asks, name):
            if refusal_returns(body[k][1], start, end, callee) or passes_on(body, k, end) or watched(body, k, end) or has_reason(raw_lines, body[k][0]):
                continue
            yield f"{rel}:{body[k][0]}: {name}: {callee}() may free the grid, no watch taken before it is tested after"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..")
    found = list(findings(root))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} can-edit ask(s) not followed by a free-watch test: take a rtl::TFreeWatch before the "
              "call and stop once it is Gone() (or say why the grid cannot go: // can-edit: ...)", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

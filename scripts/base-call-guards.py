#!/usr/bin/env python3
"""Lists calls of a base class's event method that go on reading the control
without looking at what the caller's handler may have freed.

An override such as

    void TFoo::KeyPress(char16_t& key) { TCustomControl::KeyPress(key); if (key == 0) return; ... FOptions ... }

passes the event on to its base, which fires the program's OnKeyPress; that
handler may free the control (close the form holding it, say), and the lines
after the base call then read freed memory.  So each such call that is not its
function's last step is followed by a test of a free watch taken BEFORE the
call (rtl::TFreeWatch::Gone() or Freed(); a member watch declared nowhere in
the body counts too), or runs inside gui::EndPressAround, which watches the
button around it.  A call whose control cannot go carries a comment
"// base-call: <why>" on its line or in the comment lines right above it
(e.g. "// base-call: no handler, the base only paints").

The event methods: the key, press, move, click, focus, resize, change and
wheel methods every control passes on to its base, and the message methods
(Dispatch, WndProc and each CMxxx/CNxxx/WMxxx handler), whose base turns a
message into one of those events (OnMouseEnter, OnExit, OnResize, ...).
The string grid's per-cell hooks count too: each virtual method of the grid
(grid/*.h) taking a column first whose own body fires an On* handler, or
calls such a hook (GetCellColor, GetEditMask, GetCellType, ...); its
overrides, the data-aware grid's among them, call the base one.

Usage: base-call-guards.py <source root>   exit 1 when an unwatched base call is found.
"""
import importlib.util
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("hand_flag_guards", os.path.join(HERE, "hand-flag-guards.py"))
flags = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(flags)

EVENTS = ("KeyDown", "KeyPress", "KeyUp", "MouseDown", "MouseUp", "MouseMove", "Click", "DblClick", "DoEnter",
          "DoExit", "Resize", "Change", "DoMouseWheel", "DoMouseWheelDown", "DoMouseWheelUp", "DoContextPopup")
# A class-qualified call (`TBase::KeyDown(`, `gui::TBase::Click(`, `G.TBase::MouseDown(`).
# The message methods: a message's base handler fires the events above.
MESSAGES = ("Dispatch", "WndProc", r"C[MN][A-Z]\w*", r"WM[A-Z]\w*")
# The grid whose per-cell hooks fire the caller's handlers.
GRID = "TExStringGrid"
HOOK_DECL = re.compile(r"\b(?:virtual\b[^;{}()]*?\b([A-Z]\w*)|([A-Z]\w*))\s*\(\s*int\s+\w*[Cc]ol\b[^;{}]*?\)\s*"
                       r"(?:const\s*)?(override\b)?")
FIRES = re.compile(r"\bOn[A-Z]\w*\b")
WORD_CALL = re.compile(r"\b([A-Z]\w*)\s*\(")

WATCH_TEST = re.compile(r"\b(\w+)\s*(?:\.|->)\s*(?:Gone|Freed)\s*\(")
WATCH_DECL = r"\bTFreeWatch\s+{}\s*[({{]"
# The press helper that runs the base inside its own watch and answers whether the button is still there.
WATCHING_HELPER = re.compile(r"\bEndPressAround\s*\(")
# Nothing after the call but closing braces (of its function or of a lambda it ends), or a plain return right
# after it.
LAST_STEP = re.compile(r"\s*;[\s});]*")
RETURNS = re.compile(r"\s*;\s*return(?:\s+(?:true|false))?\s*;")
REASON = re.compile(r"//\s*base-call:\s*\S")


def grid_hooks(root):
    """The grid's per-cell hooks: the virtual methods of the grid and the classes it is built on that take a column
    first and whose definition fires an On* handler or calls another such hook."""
    bases = flags.class_bases(root)
    chain, todo = set(), [GRID]
    while todo:
        cls = todo.pop()
        if cls not in chain:
            chain.add(cls)
            todo.extend(bases.get(cls, ()))
    declared, defined = set(), {}
    for rel, text in flags.library_texts(root):
        if rel.endswith(".h"):
            spans = flags.class_spans(text)
            for m in HOOK_DECL.finditer(text):
                if (m.group(1) or m.group(3)) and flags.class_at(spans, m.start()) in chain:
                    declared.add(m.group(1) or m.group(2))
            continue
        for name, _, body, _ in flags.bodies(text):
            parts = name.split("::")
            if len(parts) > 1 and parts[-2] in chain:
                defined.setdefault(parts[-1], []).append("\n".join(t for _, t in body))
    hooks = {n for n in declared if any(FIRES.search(b) for b in defined.get(n, []))}
    grown = True
    while grown:
        grown = False
        for n in declared - hooks:
            if any(set(WORD_CALL.findall(b)) & hooks for b in defined.get(n, [])):
                hooks.add(n)
                grown = True
    return sorted(hooks)


def base_call_pattern(root):
    """A class-qualified call (`TBase::KeyDown(`, `gui::TBase::Click(`, `G.TBase::MouseDown(`) of an event, message
    or hook method."""
    names = EVENTS + MESSAGES + tuple(grid_hooks(root))
    return re.compile(r"(?<![\w:])((?:\w+::)*T\w*)::(" + "|".join(names) + r")\s*\(")


def sources(root, libraries=None):
    for rel, path in flags.source_paths(root, libraries):
        with open(path, encoding="utf-8", errors="replace") as stream:
            raw = stream.read()
        yield rel, raw, flags.strip_comments_and_strings(raw)


def closing(text):
    """The index just past the parenthesis closing one opened before text."""
    depth = 1
    for i, ch in enumerate(text):
        depth += {"(": 1, ")": -1}.get(ch, 0)
        if depth == 0:
            return i + 1
    return len(text)


RETURNED = re.compile(r"\breturn\s+$")


def base_calls(body, base_call):
    """(index in body, end of the call's opening parenthesis, method) of each base event call that is not returned
    (`return TBase::GetEditText(c, r);` ends its function)."""
    for k, (_, line) in enumerate(body):
        for m in base_call.finditer(line):
            if not RETURNED.search(line[:m.start()]):
                yield k, m.end(), m.group(2)


def text_after(body, k, end):
    after = body[k][1][end:] + "\n" + "\n".join(text for _, text in body[k + 1:])
    return after[closing(after):]


def ends_there(body, k, end):
    after = text_after(body, k, end)
    return LAST_STEP.fullmatch(after) is not None or RETURNS.match(after) is not None


def watched(body, k, end):
    """A watch tested after the call, declared before it (or a member watch); or the call runs in the press helper."""
    before = "\n".join(text for _, text in body[:k]) + "\n" + body[k][1][:end]
    if WATCHING_HELPER.search(body[k][1][:end]):
        return True
    after = text_after(body, k, end)
    whole = "\n".join(text for _, text in body)
    return flags.watch_tested_after(after, before, whole, WATCH_TEST, WATCH_DECL)


def has_reason(raw_lines, number):
    return flags.reason_given(raw_lines, number, REASON)


def findings(root):
    base_call = base_call_pattern(root)
    for rel, raw, text in sources(root):
        raw_lines = raw.split("\n")
        for name, _, body, _ in flags.bodies(text):
            for k, end, method in base_calls(body, base_call):
                if ends_there(body, k, end) or watched(body, k, end) or has_reason(raw_lines, body[k][0]):
                    continue
                yield (f"{rel}:{body[k][0]}: {name}: the base {method}() fires the caller's handler, which may free "
                       "the control; no watch taken before it is tested after")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..")
    found = list(findings(root))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} base event call(s) not followed by a free-watch test: take a rtl::TFreeWatch before the "
              "call and stop once it is Gone() (or say why the control cannot go: // base-call: ...)", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

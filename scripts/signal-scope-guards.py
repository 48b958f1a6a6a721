#!/usr/bin/env python3
"""Lists toolkit signal connections whose slot runs outside a native-handling scope.

A toolkit signal comes from inside a widget's own handling of an event (a
list's double click, a tab bar's press, a timer's tick): a handler reached
from the slot may free the control, and the widget, still on the stack,
must then be held until that handling has ended.  So every connection goes
through qtw::Guarded, which runs the slot in a native-handling scope:

    QObject::connect(w, &QListWidget::itemDoubleClicked, w, qtw::Guarded([h] { ... }));

A connection that reaches no handler says so in a comment just above it
("Calls no handler: ...").  This check finds every other connection, and a
Guarded that opens no scope.

An event filter (installEventFilter) sees an event before its widget does,
and an event() override is a widget's handling itself: a handler run from
either (a popup's OnHide on a press outside it, a drag's OnDragDrop) may
free the widget the event goes to next.  So every eventFilter and event
override of the libraries opens a TNativeHandlingScope (or hands the event
to HandleEvent, which opens one), or says above it that it calls no handler.

Usage: signal-scope-guards.py <source root>   exit 1 when one is found.
"""
import importlib.util
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("hand_flag_guards", os.path.join(HERE, "hand-flag-guards.py"))
flags = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(flags)
# QObject::connect( or a member's connect(; not a socket's ::connect( nor disconnect(.
CONNECT = re.compile(r"(?:\bQObject::|(?<![:\w]))connect\s*\(")
EXEMPT = re.compile(r"//.*\bcalls no handler\b", re.IGNORECASE)


def statement_from(text: str, start: int) -> str:
    """The call from its opening parenthesis to the one that closes it."""
    depth = 0
    for i in range(text.index("(", start), len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return text[start:i + 1]
    return text[start:]


def unguarded(path: str):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    lines = text.split("\n")
    for m in CONNECT.finditer(text):
        number = text.count("\n", 0, m.start()) + 1
        line = lines[number - 1]
        if line.lstrip().startswith("//"):
            continue
        if "Guarded" in statement_from(text, m.start()):
            continue
        above = lines[number - 2] if number >= 2 else ""
        if EXEMPT.search(above) or EXEMPT.search(line):
            continue
        yield number


# "bool eventFilter(QObject* o, QEvent* e) override {", "bool TFoo::eventFilter(...) {", "bool event(QEvent* e) override {".
EVENT_OVERRIDE = re.compile(r"\bbool\s+(?:\w+::)?(eventFilter|event)\s*\([^;{)]*QEvent\s*\*[^;{)]*\)[^;{]*\{")
OPENS_SCOPE = re.compile(r"\bTNativeHandlingScope\b|\bHandleEvent\s*\(")


def body_from(text: str, brace: int) -> str:
    """The braced body that opens at text[brace]."""
    depth = 0
    for i in range(brace, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return text[brace:i + 1]
    return text[brace:]


def comment_block_above(lines, number):
    """The comment lines right above line `number` (1-based)."""
    i = number - 2
    while i >= 0 and lines[i].lstrip().startswith("//"):
        yield lines[i]
        i -= 1


def scopeless_event_handlers(path: str):
    """(line, name) of eventFilter and event overrides that open no native-handling scope."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    lines = text.split("\n")
    for m in EVENT_OVERRIDE.finditer(text):
        number = text.count("\n", 0, m.start()) + 1
        if lines[number - 1].lstrip().startswith("//"):
            continue
        if OPENS_SCOPE.search(body_from(text, m.end() - 1)):
            continue
        if any(EXEMPT.search(line) for line in comment_block_above(lines, number)):
            continue
        yield number, m.group(1)


GUARDED = re.compile(r"\bauto\s+Guarded\s*\(")


def scopeless_guards(path: str):
    """Lines defining Guarded whose body opens no native-handling scope."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    for i, line in enumerate(lines):
        if GUARDED.search(line) and "TNativeHandlingScope" not in "\n".join(lines[i:i + 12]):
            yield i + 1


def main(root: str) -> int:
    found = 0
    for rel, path in flags.source_paths(root):
        for number in unguarded(path):
            found += 1
            print(f"{rel}:{number}: connection outside a native-handling scope")
        for number in scopeless_guards(path):
            found += 1
            print(f"{rel}:{number}: Guarded opens no native-handling scope")
        for number, name in scopeless_event_handlers(path):
            found += 1
            print(f"{rel}:{number}: {name} outside a native-handling scope")
    if found:
        print(f"{found} connections or event handlers outside a native-handling scope: wrap the slot in "
              "qtw::Guarded, open a TNativeHandlingScope in the filter, or say above it that it calls no handler")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))

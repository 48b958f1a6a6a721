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
    if found:
        print(f"{found} connections outside a native-handling scope: wrap the slot in qtw::Guarded, "
              "or say above it that it calls no handler")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))

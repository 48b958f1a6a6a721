#!/usr/bin/env python3
"""Lists event handlers called from their own slot.

A handler may assign its own event (a new handler, or none) while it runs:
the slot's callable, with everything it captured, is then destroyed under
the running call.  So a component calls a handler from a copy:

    if (const auto handler = OnChange) handler(this);

or, where the slot is tested apart from the call, from a temporary copy
that lives to the end of the call: `std::function(OnChange)(this)`;
never from the slot itself, whatever the layout around the call:
`if (OnChange) OnChange(this);`, a test on one line and the call on the
next, `OnChange(this);` alone, or through another object's slot
(`item->OnChange(item)`, `item.OnChange(item)`).

The slots are read from the libraries' headers: every member whose type is
std::function<...> or an alias of it declared in the libraries (aliases of
aliases included).  Every call of a member of such a name is flagged,
unless it is a declaration, a definition or a qualified call (`Class::Name(`),
or a member initializer of a constructor.  A slot that shares its name with a
function of the libraries (a control's WindowProc and a hook class's own
WindowProc) is flagged in every file that cannot see that function: one
that neither declares nor defines it and includes no header that does,
directly or through other headers.

Usage: handler-copy-guards.py <source root>   exit 1 when one is found.
"""
import importlib.util
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("hand_flag_guards", os.path.join(HERE, "hand-flag-guards.py"))
flags = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(flags)

ALIAS = re.compile(r"\busing\s+(\w+)\s*=\s*([\w:]+)")
TYPEDEF = re.compile(r"\btypedef\s+std::function\s*<.*?>\s*(\w+)\s*;", re.S)
# A member of a class: "<type> Name;" or "<type> Name = ...;" or "<type> Name{...};" at the start of a line.
MEMBER = re.compile(r"^\s*(?:mutable\s+)?(std::function\s*<[^;{}]*>|[\w:]+)\s+(\w+)\s*(?:;|=[^,;()]*;|=[^,;]*\([^;]*\)\s*;|\{[^;]*\}\s*;)",
                    re.M)
# A function of the libraries: "<type> Name(" in a header, "Class::Name(" anywhere.
FUNCTION = re.compile(r"(?:\b(?:void|bool|int|auto|[\w:]+[*&]?)\s+[*&]?|::)(\w+)\s*\(")
WORD = re.compile(r"[A-Za-z_]\w*")
# Words after which "Name(" is a call, not a declaration.
CALL_AFTER = {"return", "else", "do", "co_return", "throw", "co_await", "case"}


def _unqualified(name):
    return name.split("::")[-1]


def handler_types(texts):
    """Names of std::function and of every alias of it (aliases of aliases too)."""
    aliases = {}
    types = set()
    for _, text in texts:
        for m in ALIAS.finditer(text):
            target = m.group(2)
            if target == "std::function":
                types.add(m.group(1))
            else:
                aliases[m.group(1)] = _unqualified(target)
        for m in TYPEDEF.finditer(text):
            types.add(m.group(1))
    grown = True
    while grown:
        grown = False
        for name, target in aliases.items():
            if target in types and name not in types:
                types.add(name)
                grown = True
    return types


def slot_names(texts):
    """Names of the members of the headers whose type is a handler type, and the names among them that are also
    functions of the libraries, each with the files that declare or define such a function."""
    types = handler_types(texts)
    names = set()
    for rel, text in texts:
        if not rel.endswith(".h"):
            continue
        for m in MEMBER.finditer(text):
            kind = m.group(1)
            name = m.group(2)
            # A class's own private callable (FDraw, FGetOrd) is set by the class alone; its stored events
            # (FOnResize) are a caller's.
            if name.startswith("F") and not name.startswith("FOn"):
                continue
            if kind.startswith("std::function") or _unqualified(kind) in types:
                names.add(name)
    # A name that is also a function of the libraries (Set, Create, ShowMessage) cannot be told from a call of
    # that function by its name alone where the function can be seen: such slots are named On... or called from a
    # copy by rule, found only in the files that cannot see the function.
    functions = {}
    for rel, text in texts:
        for m in FUNCTION.finditer(text):
            functions.setdefault(m.group(1), set()).add(rel)
    shared = {n: functions[n] for n in names if n in functions and not re.match(r"F?On[A-Z_]", n)}
    return names, shared


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def included_files(root, rels):
    """For each file, the files of the libraries it includes directly (by path from the root, or beside it)."""
    known = set(rels)
    direct = {}
    for rel in rels:
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as stream:
            raw = stream.read()
        found = set()
        for name in INCLUDE.findall(raw):
            beside = os.path.normpath(os.path.join(os.path.dirname(rel), name))
            for candidate in (os.path.normpath(name), beside):
                if candidate in known:
                    found.add(candidate)
                    break
        direct[rel] = found
    return direct


def visible_files(rel, direct):
    """The file and every file it includes, directly or through others (a walk on a heap stack)."""
    seen = {rel}
    stack = [rel]
    while stack:
        for inc in direct.get(stack.pop(), ()):
            if inc not in seen:
                seen.add(inc)
                stack.append(inc)
    return seen


def calls_from_slots(text, names):
    """(line, name) of every call of a slot of these names in a text without comments and strings."""
    if not names:
        return
    call = re.compile(r"(?<![\w:])(?:(\w+(?:\[[^\]]*\])?\s*(?:->|\.)\s*)+)?(" + "|".join(sorted(names)) + r")\s*\(")
    for m in call.finditer(text):
        start = m.start()
        before = text[:start].rstrip()
        if not m.group(1):
            word = WORD.findall(before[-40:])
            tail = before[-1:] if before else ""
            # "void Fire(", "TNotifyEvent OnX(": a declaration; "Class::Name(" is excluded by the pattern.
            if word and before.endswith(word[-1]) and word[-1] not in CALL_AFTER:
                continue
            # ": OnX(std::move(x))", ", OnY(y)": a constructor's member initializer.
            if tail in (":", ",") and not before.endswith("::") and _in_initializer(before):
                continue
            # "&Name(", "*Name(": still a call; "~Name(": a destructor.
            if tail == "~":
                continue
        yield text.count("\n", 0, start) + 1, m.group(2)


def _in_initializer(before):
    """Whether the text ends inside a constructor's member-initializer list: ") :" ahead, no "{" or ";" since."""
    depth = 0
    for i in range(len(before) - 1, -1, -1):
        ch = before[i]
        if ch in ")]":
            depth += 1
        elif ch in "([":
            if depth == 0:
                return False  # an argument list: "f(a, OnX(" is a call
            depth -= 1
        elif depth == 0 and ch in ";{}":
            return False
        elif depth == 0 and ch == ":" and before[i - 1:i] != ":" and before[i + 1:i + 2] != ":":
            return before[:i].rstrip().endswith(")")
    return False


def main(root: str) -> int:
    texts = flags.library_texts(root)
    names, shared = slot_names(texts)
    direct = included_files(root, [rel for rel, _ in texts]) if shared else {}
    found = 0
    for rel, text in texts:
        seen = visible_files(rel, direct) if shared else set()
        # A shared name is a slot here only where no function of that name can be seen.
        here = {n for n in names if n not in shared or not (shared[n] & seen)}
        for number, name in calls_from_slots(text, here):
            found += 1
            print(f"{rel}:{number}: {name} called from its own slot")
    if found:
        print(f"{found} handler calls from their own slot: call a copy "
              "(if (const auto handler = OnX) handler(...), or std::function(OnX)(...))")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))

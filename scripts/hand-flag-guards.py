#!/usr/bin/env python3
"""Lists functions that set a member flag or counter, call out, and clear it
again by hand.

A handler that raises between the set and the clear leaves the flag set (the
counter up) for good; such a pair belongs in rtl::TRestoreOnExit,
rtl::TCountOnExit or rtl::OnScopeExit.  Found, per function body of the
libraries' .cpp files:
  - a member (F + capital) set to true and later, in the same body, to false;
  - a member counted up (++, += 1) and later down (--, -= 1);
with a call between the two (any name followed by "(" that is not a keyword,
a cast or a guard).  A pair whose clear sits in a catch block or a guard's
lambda is a guard already; a pair in the allow-list below is one whose code
between cannot raise or that is not a set-and-clear, each with its reason.

Usage: hand-flag-guards.py <source root>   exit 1 when a pair is found.
"""
import os
import re
import sys

LIBRARIES = ["chart", "compute", "controls", "dbgrids", "grid", "gridbase", "gridio", "htmltext", "platform",
             "report", "reportout", "script", "xml", "app"]

# (file relative to the root, function name, member): why it is no fault.
ALLOWED = {
    ("chart/PlotChart.cpp", "TCustomPlotChart::TCustomPlotChart", "FSuppressPaint"):
        "set while the chart is built; a raise there destroys the chart",
    ("controls/ExImage.cpp", "TExImage::Assign", "FIsEmpty"):
        "the image's own state (empty until the new picture is read), not a guard",
    ("htmltext/PictureContainer.cpp", "THTMLPicture::Assign", "FIsEmpty"):
        "the picture's own state (empty until the new bytes are taken), not a guard",
}

SET_TRUE = re.compile(r"(?<![\w.>])(F[A-Z]\w*)\s*=\s*true\s*;")
SET_FALSE = re.compile(r"(?<![\w.>])(F[A-Z]\w*)\s*=\s*false\s*;")
COUNT_UP = re.compile(r"(?:\+\+\s*(F[A-Z]\w*)\b|(?<![\w.>])(F[A-Z]\w*)\s*(?:\+\+|\+=\s*1\s*;))")
COUNT_DOWN = re.compile(r"(?:--\s*(F[A-Z]\w*)\b|(?<![\w.>])(F[A-Z]\w*)\s*(?:--|-=\s*1\s*;))")
CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
NOT_CALLS = {"if", "for", "while", "switch", "return", "sizeof", "static_cast", "const_cast", "reinterpret_cast",
             "dynamic_cast", "catch", "decltype", "alignof", "noexcept", "assert", "min", "max", "size", "empty",
             "TRestoreOnExit", "TCountOnExit", "OnScopeExit", "Dismiss", "clamp", "abs"}
FUNCTION_HEAD = re.compile(r"([A-Za-z_][\w:~<>]*)\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?"
                           r"(?::[^;{}]*)?\{$")


def strip_comments_and_strings(text):
    text = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    return re.sub(r"'(?:\\.|[^'\\\n])'", "' '", text)


def bodies(text):
    """Yields (function name, line of its head, list of (line number, text)) for every function body."""
    lines = text.split("\n")
    depth = 0
    head = ""
    current = None  # (name, line, depth at open, collected lines)
    for number, line in enumerate(lines, 1):
        if current is not None:
            current[3].append((number, line))
        for i, ch in enumerate(line):
            if ch == "{":
                if current is None:
                    before = (head + " " + line[:i + 1]).strip()
                    m = FUNCTION_HEAD.search(before)
                    if m and m.group(1) not in NOT_CALLS and not re.search(
                            r"\b(namespace|class|struct|enum|union)\b[^()]*\{$", before):
                        current = [m.group(1), number, depth, [(number, line[i + 1:])]]
                depth += 1
            elif ch == "}":
                depth -= 1
                if current is not None and depth == current[2]:
                    yield current[0], current[1], current[3]
                    current = None
            elif ch == ";" and current is None:
                head = ""
        if current is None:
            head = (head + " " + line)[-600:]
        else:
            head = ""


def in_guard_or_catch(body, index):
    """Whether line index of the body lies in a catch block or a lambda (a guard's body)."""
    depth_stack = []
    for k in range(index + 1):
        text = body[k][1]
        opener = None
        if re.search(r"\bcatch\s*\(", text):
            opener = "catch"
        elif re.search(r"\]\s*(\([^)]*\))?\s*(mutable\s*)?\{", text):
            opener = "lambda"
        for ch in text:
            if ch == "{":
                depth_stack.append(opener)
                opener = None
            elif ch == "}" and depth_stack:
                depth_stack.pop()
    return any(kind in ("catch", "lambda") for kind in depth_stack)


def findings(root):
    for library in LIBRARIES:
        top = os.path.join(root, library)
        for folder, _, files in os.walk(top):
            for f in sorted(files):
                if not f.endswith(".cpp"):
                    continue
                path = os.path.join(folder, f)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as stream:
                    text = strip_comments_and_strings(stream.read())
                for name, _, body in bodies(text):
                    yield from pairs(rel, name, body)


def matches(pattern, text):
    for m in pattern.finditer(text):
        yield (m.group(1) or (m.group(2) if m.re.groups > 1 else None)), m.end()


def guarded_members(body):
    """Members a guard's lambda (or a catch block) of the body puts back."""
    members = set()
    for k, (_, text) in enumerate(body):
        if in_guard_or_catch(body, k) or re.search(r"OnScopeExit\s*\(", text):
            members.update(re.findall(r"(?<![\w.>])(F[A-Z]\w*)\s*(?:=|--|-=)", text))
    return members


def pairs(rel, name, body):
    reported = guarded_members(body)
    for opening, closing in ((SET_TRUE, SET_FALSE), (COUNT_UP, COUNT_DOWN)):
        for k, (_, text) in enumerate(body):
            for member, end in matches(opening, text):
                if not member or member in reported or in_guard_or_catch(body, k):
                    continue
                for j in range(k, len(body)):
                    from_col = end if j == k else 0
                    hit = [m for m, e in matches(closing, body[j][1][from_col:]) if m == member]
                    if not hit:
                        continue
                    if in_guard_or_catch(body, j) or not same_block(body, k, end, j):
                        break
                    callee = first_call(body, k, end, j)
                    if callee and (rel, name, member) not in ALLOWED:
                        reported.add(member)
                        yield f"{rel}:{body[k][0]}: {name}: {member} set, {callee}() called, cleared at line {body[j][0]} by hand"
                    break


def same_block(body, k, end, j):
    """Whether the clear on line j runs after the set on line k in one pass:
    the set's block is still open there, and no else or case lies between
    at the set's level (a set in one branch and a clear in another is none)."""
    depth = 0
    for n in range(k, j + 1):
        text = body[n][1]
        if n == k:
            text = text[end:]
        for token in re.finditer(r"[{}]|\belse\b|\bcase\b|\bdefault\s*:", text):
            t = token.group(0)
            if t == "{":
                depth += 1
            elif t == "}":
                depth -= 1
                if depth < 0:
                    return False
            elif depth == 0:
                return False
    return True


def first_call(body, k, end, j):
    for n in range(k, j + 1):
        text = body[n][1]
        if n == k:
            text = text[end:]
        for m in CALL.finditer(text):
            if m.group(1) not in NOT_CALLS:
                return m.group(1)
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = list(findings(root))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} flag(s) or counter(s) set and cleared by hand around a call: "
              "use rtl::TRestoreOnExit, rtl::TCountOnExit or rtl::OnScopeExit (or allow one with its reason)",
              file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

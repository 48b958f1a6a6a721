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

Two more classes of the same fault are found as well:

(a) Actions that run where no raise may leave them and still call out: a
    destructor (implicitly noexcept; also of a class defined inside a
    function), a lambda given to rtl::OnScopeExit, the action of a class built
    on rtl::TScopeExit, a function declared noexcept.
    A caller's handler raising there ends the program (std::terminate).  Its
    calls are followed through a call graph of every function body of the
    libraries (.cpp and .h) to one that fires an event (calls On<Name>(...)).
    Such an action belongs in rtl::OnScopeExitCallingOut (which may raise), or
    must not call out.  Limits: calls are resolved by name alone (a method
    of that name in any class counts), through at most MAX_DEPTH calls;
    a call through a member whose type is a parameter of its class's
    template reaches a method of that name in any class; virtual hooks a
    caller overrides, calls through function pointers and handlers stored
    under other names than On... are not seen.

(b) Begin/End pairs (also Disable/Enable, Lock/Unlock) of one class that
    count a member up and down, where the End returns early on a condition
    other than the count itself: the state that condition reads may change
    between the two calls (a handler hides the control), and the count is
    then left up for good.  (A Begin that counts only in some state is
    allowed: its End still takes down whatever was counted.)

Usage: hand-flag-guards.py <source root>   exit 1 when something is found
(entries of LEFT_TO_MEND are printed but do not fail).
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

# (file, function): a noexcept action that calls out, or a pair counted on
# one side only, known and allowed, with the reason.
ALLOWED_CALLOUTS = {
    ("controls/ExEdit.cpp", "TExEdit::~TExEdit"):
        "the window hidden is the edit's private lookup list: no caller can put a handler on its OnHide",
    ("gridbase/BaseGridStore.cpp", "TBaseGrid::~TBaseGrid"):
        "it writes the slots through the platform grid's gui::TStringGrid::SetObjects, not the guarded "
        "TBaseGrid::SetObjects the name resolves to; no descendant is asked while the grid goes",
}

# (file, function): an action that may not raise yet calls out, known and
# left for later, with the reason.  Empty: every component's destruction hands
# a raise of its steps to the application's handler (rtl::CallOutWhileDestroying).
LEFT_TO_MEND = {}

MAX_DEPTH = 6

# Calls not followed: the application's own error path (its handler is
# expected to report, not to raise).
NOT_FOLLOWED = {"HandleException", "ShowException"}

SET_TRUE = re.compile(r"(?<![\w.>])(F[A-Z]\w*)\s*=\s*true\s*;")
SET_FALSE = re.compile(r"(?<![\w.>])(F[A-Z]\w*)\s*=\s*false\s*;")
COUNT_UP = re.compile(r"(?:\+\+\s*(F[A-Z]\w*)\b|(?<![\w.>])(F[A-Z]\w*)\s*(?:\+\+|\+=\s*1\s*;))")
COUNT_DOWN = re.compile(r"(?:--\s*(F[A-Z]\w*)\b|(?<![\w.>])(F[A-Z]\w*)\s*(?:--|-=\s*1\s*;))")
CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
NOT_CALLS = {"if", "for", "while", "switch", "return", "sizeof", "static_cast", "const_cast", "reinterpret_cast",
             "dynamic_cast", "catch", "decltype", "alignof", "noexcept", "assert", "min", "max", "size", "empty",
             "TRestoreOnExit", "TRestoreWhileThere", "TCountOnExit", "OnScopeExit", "Dismiss", "clamp", "abs"}
FUNCTION_HEAD = re.compile(r"([A-Za-z_~][\w:~<>]*)\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?"
                           r"(?:final\s*)?(?::[^;{}]*)?\{$")



def reason_given(raw_lines, number, reason):
    """Whether the line, or the comment lines right above it, give the reason the check asks for."""
    if reason.search(raw_lines[number - 1]):
        return True
    n = number - 2
    while n >= 0 and raw_lines[n].strip().startswith("//"):
        if reason.search(raw_lines[n]):
            return True
        n -= 1
    return False


def watch_tested_after(after, before, whole, watch_test, watch_decl):
    """A watch tested in `after` that was declared before the call, or is declared nowhere in the body (a member)."""
    for m in watch_test.finditer(after):
        declared = re.compile(watch_decl.format(re.escape(m.group(1))))
        if declared.search(before) or not declared.search(whole):
            return True
    return False

def strip_comments_and_strings(text):
    text = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    return re.sub(r"'(?:\\.|[^'\\\n])'", "' '", text)


SCOPE_CHARS = re.compile(r"[{};]")


def bodies(text):
    """Yields (function name, line of its head, list of (line number, text)) for every function body."""
    lines = text.split("\n")
    depth = 0
    head = ""
    current = None  # (name, line, depth at open, collected lines)
    for number, line in enumerate(lines, 1):
        if current is not None:
            current[3].append((number, line))
        for brace in SCOPE_CHARS.finditer(line):
            i, ch = brace.start(), brace.group(0)
            if ch == "{":
                if current is None:
                    before = (head + " " + line[:i + 1]).strip()
                    m = FUNCTION_HEAD.search(before)
                    if m and m.group(1) not in NOT_CALLS and not re.search(
                            r"\b(namespace|class|struct|enum|union)\b[^()]*\{$", before):
                        current = [m.group(1), number, depth, [(number, line[i + 1:])], before]
                depth += 1
            elif ch == "}":
                depth -= 1
                if current is not None and depth == current[2]:
                    yield current[0], current[1], current[3], current[4]
                    current = None
            elif ch == ";" and current is None:
                head = ""
        if current is None:
            head = (head + " " + line)[-600:]
        else:
            head = ""


def guard_or_catch_lines(body):
    """For each line of the body, whether it lies in a catch block or a
    lambda (a guard's body): one pass over the body, kept for the body
    last asked about (each body is asked about line by line, several times)."""
    if _guard_lines[0] is not body:
        depth_stack = []
        flags = []
        for _, text in body:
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
            flags.append(any(kind in ("catch", "lambda") for kind in depth_stack))
        _guard_lines[0], _guard_lines[1] = body, flags
    return _guard_lines[1]


_guard_lines = [None, None]


def in_guard_or_catch(body, index):
    """Whether line index of the body lies in a catch block or a lambda (a guard's body)."""
    return guard_or_catch_lines(body)[index]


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
                for name, _, body, _ in bodies(text):
                    yield from pairs(rel, name, body)
                    yield from saved_pairs(rel, name, body)
                    yield from guards_over_watched(rel, name, body)


WATCH_SELF = re.compile(r"\bTFreeWatch\s+(\w+)\s*\(\s*this\s*\)")
MEMBER_GUARD = re.compile(r"\b(TRestoreOnExit|TCountOnExit|TSingleRun)\s*(?:<[^;{}]*?>)?\s*\w+\s*[({]\s*(F[A-Z]\w*)\b")


def guards_over_watched(rel, name, body):
    """A function that watches its own object (a caller's handler may free
    it) and puts a member back through a plain guard: the guard writes into
    the freed object at exit.  Such a member goes in rtl::TRestoreWhileThere;
    an OnScopeExit action writing a member asks the watch first."""
    text = "\n".join(t for _, t in body)
    watch = WATCH_SELF.search(text)
    if not watch:
        return
    for m in MEMBER_GUARD.finditer(text):
        line = body[text.count("\n", 0, m.start())][0]
        yield (f"{rel}:{line}: {name}: {m.group(2)} put back by {m.group(1)} while {watch.group(1)} watches the "
               "object for being freed: use rtl::TRestoreWhileThere")
    for offset, code in lambda_bodies(text, r"\bOnScopeExit(?:CallingOut)?"):
        written = re.findall(r"(?<![\w.>])(F[A-Z]\w*)\s*(?:=(?!=)|\+\+|--|-=|\+=)", code)
        if written and not re.search(r"\bGone\s*\(", code):
            yield (f"{rel}:{body[0][0] + offset}: {name}: {written[0]} written by a scope-exit action while "
                   f"{watch.group(1)} watches the object for being freed: ask {watch.group(1)}.Gone() first")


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


SAVE = re.compile(r"\b(?:const\s+)?[A-Za-z_][\w:<>]*\s+([a-z]\w*)\s*=\s*(F[A-Z]\w*)\s*;")


def saved_pairs(rel, name, body):
    """A member saved in a local, set, a call made, then given back from the
    local by hand: the same fault as a flag cleared by hand."""
    reported = guarded_members(body)
    for k, (_, text) in enumerate(body):
        for m in SAVE.finditer(text):
            local, member = m.group(1), m.group(2)
            if member in reported or in_guard_or_catch(body, k):
                continue
            restore = re.compile(r"(?<![\w.>])" + member + r"\s*=\s*" + local + r"\s*;")
            for j in range(k, len(body)):
                line = body[j][1][m.end():] if j == k else body[j][1]
                hit = restore.search(line)
                if not hit:
                    continue
                if in_guard_or_catch(body, j) or not same_block(body, k, m.end(), j):
                    break
                # Set in between (not only copied back out, as a value
                # handed to a call and taken from it is).
                setting = re.compile(r"(?<![\w.>])" + member + r"\s*=(?!=)\s*(?!" + local + r"\s*;)")
                between = [body[n][1][m.end():] if n == k else body[n][1] for n in range(k, j)]
                between.append(line[:hit.start()])
                if not any(setting.search(t) for t in between):
                    break
                callee = first_call(body, k, m.end(), j)
                if callee and (rel, name, member) not in ALLOWED:
                    reported.add(member)
                    yield (f"{rel}:{body[k][0]}: {name}: {member} saved in {local}, {callee}() called, "
                           f"given back at line {body[j][0]} by hand")
                break


def same_block(body, k, end, j):
    """Whether the clear on line j runs after the set on line k in one pass:
    the set's block is still open there, and no else or case lies between
    at the set's level (a set in one branch and a clear in another is none).
    An if/else that opens after the set (F = true; if (a) { ... } else
    { ... } F = false;) runs between the two whichever branch it takes: its
    else follows a block opened after the set, and counts as none; so does
    a clear in each branch of it (the first one found is in a block opened
    after the set)."""
    depth = 0
    closed_inner = False  # the last token closed a block opened after the set
    for n in range(k, j + 1):
        text = body[n][1]
        if n == k:
            text = text[end:]
        for token in re.finditer(r"[{}]|\belse\b|\bcase\b|\bdefault\s*:|[^\s{}]", text):
            t = token.group(0)
            if t == "{":
                depth += 1
            elif t == "}":
                depth -= 1
                if depth < 0:
                    return False
            elif depth == 0 and (t == "else" and not closed_inner or t != "else" and len(t) > 1):
                return False
            closed_inner = t == "}" and depth == 0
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


# ---------------------------------------------------------------- (a) and (b)

EVENT_CALL = re.compile(r"(?<![\w.>:])(F?On[A-Z]\w*)\s*\(")
KEYWORDS = NOT_CALLS | {"else", "do", "new", "delete", "throw", "typeid", "defined", "operator"}


class Function:
    def __init__(self, rel, name, line, body, head, cls):
        self.rel, self.line, self.body, self.head = rel, line, body, head
        parts = name.split("::")
        self.name = "operator()" if parts[-1] == "operator" and re.search(r"operator\s*\(\s*\)\s*\(", head) \
            else parts[-1]
        self.cls = parts[-2] if len(parts) > 1 else cls
        self.qualified = f"{self.cls}::{self.name}" if self.cls else self.name
        self.text = contained("\n".join(t for _, t in body))


ANY_CLASS = "*"
TEMPLATE_CLASS = re.compile(r"\btemplate\s*<([^<>]*)>\s*(?:class|struct)\s+(\w+)[^;{()]*\{")
CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?(?::\s*([^{;]*))?\{")
DECLARATION = re.compile(r"\b(T[A-Z]\w*|Z\w+)\s*(?:<[^<>;]*>)?\s*(?:const\s*)?[*&]?\s*(?:const\s*)?([A-Za-z_]\w*)\s*[;,=)({\[]")


def class_at(spans, position):
    """The class whose body holds position (for methods written in a class), from the text's class_spans."""
    inside = [(start, name) for start, end, name in spans if start <= position < end]
    return max(inside)[1] if inside else ""


def source_paths(root, libraries=None, suffixes=(".cpp", ".h")):
    """(path relative to the root, path) of every source file of the libraries, in a fixed order: the walk the
    source checks share."""
    for library in LIBRARIES if libraries is None else libraries:
        for folder, _, files in os.walk(os.path.join(root, library)):
            for f in sorted(files):
                if f.endswith(suffixes):
                    path = os.path.join(folder, f)
                    yield os.path.relpath(path, root), path


_TEXTS = {}


def library_texts(root):
    """(file relative to the root, text without comments and strings) of every .cpp and .h."""
    if root not in _TEXTS:
        texts = []
        for rel, path in source_paths(root):
            with open(path, encoding="utf-8", errors="replace") as stream:
                texts.append((rel, strip_comments_and_strings(stream.read())))
        _TEXTS[root] = texts
    return _TEXTS[root]


def class_spans(text):
    """(start, end, name) of every class or struct body of a text."""
    spans, stack = [], []
    for m in re.finditer(r"\b(?:class|struct)\s+(\w+)[^;{()]*\{|[{}]", text):
        token = m.group(0)
        if token == "}":
            if stack:
                start, name = stack.pop()
                if name:
                    spans.append((start, m.end(), name))
        else:
            stack.append((m.end(), m.group(1) if token != "{" else None))
    return spans


def all_functions(root):
    for rel, text in library_texts(root):
        if True:
            if True:
                offsets = [0]
                for line in text.split("\n"):
                    offsets.append(offsets[-1] + len(line) + 1)
                spans = class_spans(text)
                for name, line, body, head in bodies(text):
                    cls = class_at(spans, offsets[line - 1]) if "::" not in name else ""
                    yield Function(rel, name, line, body, head, cls)


def class_bases(root):
    """Each class of the libraries with the classes it is built on."""
    bases = {}
    for _, text in library_texts(root):
        if True:
            if True:
                for m in CLASS_HEAD.finditer(text):
                    names = re.findall(r"(?:public|protected|private)?\s*(?:\w+::)*(\w+)\s*(?:<[^{]*?>)?\s*(?:,|$)",
                                       (m.group(2) or "").strip())
                    bases.setdefault(m.group(1), set()).update(n for n in names if n)
    return bases


def calls_in(text):
    """The calls of a piece of code, in order, each once: (receiver, name),
    the receiver being "" for a call on this, a class name for X::Name(),
    the variable (or "?") for a call through an object."""
    seen = []
    for m in re.finditer(r"(?:(\w+)\s*(?:->|\.)\s*|(\w+)::|(\)\s*(?:->|\.)\s*))?\b([A-Za-z_~]\w*)\s*\(", text):
        name = m.group(4)
        if name in KEYWORDS or name in NOT_FOLLOWED or EVENT_CALL.fullmatch(name + "("):
            continue
        receiver = m.group(1) or m.group(2) or ("?" if m.group(3) else "")
        if receiver == "this":
            receiver = ""
        if (receiver, name) not in seen:
            seen.append((receiver, name))
    return seen


DESTROYING_STEP = re.compile(r"\bCallOutWhileDestroying\s*\([^;{]*?\[[^\]]*\]\s*(?:\([^)]*\))?\s*(?:mutable\s*)?\{")


def contained(text):
    """The text with the bodies of try blocks that catch everything and
    raise nothing again blanked (a raise there goes no further), and those
    of the steps given to rtl::CallOutWhileDestroying (which hands a raise
    to the application's handler)."""
    text = blank_destroying_steps(text)
    out, pos = [], 0
    for m in re.finditer(r"\btry\s*\{", text):
        if m.start() < pos:
            continue
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"{": 1, "}": -1}.get(text[i], 0)
            i += 1
        handler = re.match(r"\s*catch\s*\(\s*\.\.\.\s*\)\s*\{", text[i:])
        if handler:
            depth, k = 1, i + handler.end()
            while k < len(text) and depth:
                depth += {"{": 1, "}": -1}.get(text[k], 0)
                k += 1
            if re.search(r"\bthrow\b", text[i + handler.end():k]):
                continue  # the raise goes on
            out.append(text[pos:m.end()])
            out.append(re.sub(r"[^\n]", " ", text[m.end():i - 1]))
            pos = i - 1
    out.append(text[pos:])
    return "".join(out)


def blank_destroying_steps(text):
    out, pos = [], 0
    for m in DESTROYING_STEP.finditer(text):
        if m.start() < pos:
            continue
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"{": 1, "}": -1}.get(text[i], 0)
            i += 1
        out.append(text[pos:m.end()])
        out.append(re.sub(r"[^\n]", " ", text[m.end():i - 1]))
        pos = i - 1
    out.append(text[pos:])
    return "".join(out)


def event_fired(text):
    """The first event a piece of code fires (a call On<Name>(...)), or None."""
    for m in EVENT_CALL.finditer(text):
        return m.group(1)
    return None


class CallGraph:
    """Which calls reach an event, and along which calls.  A call on this
    (or X::) is looked up in the class, the classes it is built on and
    those built on it (a virtual may be overridden there); a call through
    a variable whose type is declared in the same file, in that type; any
    other call through an object is not followed."""

    def __init__(self, functions, bases, texts):
        self.methods = {}
        for f in functions:
            self.methods.setdefault((f.cls, f.name), []).append(f)
        self.bases = bases
        self.derived = {}
        for cls, names in bases.items():
            for b in names:
                self.derived.setdefault(b, set()).add(cls)
        # Variable types: those declared in a file (or its header), then
        # those declared with one type wherever the name is declared.
        self.types, anywhere = {}, {}
        for rel, text in texts:
            for m in DECLARATION.finditer(text):
                self.types.setdefault(rel.rsplit(".", 1)[0], {}).setdefault(m.group(2), m.group(1))
                anywhere.setdefault(m.group(2), set()).add(m.group(1))
        self.unique_types = {v: next(iter(t)) for v, t in anywhere.items() if len(t) == 1}
        # Members: the type of a variable declared in a class's body.
        self.member_types = {}
        for rel, text in texts:
            spans = class_spans(text)
            for m in DECLARATION.finditer(text):
                inside = [c for c in spans if c[0] <= m.start() < c[1]]
                if inside:
                    cls = max(inside, key=lambda c: c[0])[2]
                    self.member_types.setdefault((cls, m.group(2)), m.group(1))
        # Members whose type is a parameter of their class's template (a guard
        # written for any list): a call through one may reach a method of that
        # name in any class.
        for _, text in texts:
            for m in TEMPLATE_CLASS.finditer(text):
                params = re.findall(r"\b(?:typename|class)\s+(\w+)", m.group(1))
                body = next((c for c in class_spans(text) if c[0] == m.end()), None)
                if not params or not body:
                    continue
                for p in params:
                    for d in re.finditer(r"\b" + p + r"\s*(?:const\s*)?[*&]+\s*(?:const\s*)?(\w+)\s*[;,=)]|\b" + p +
                                         r"\s+(\w+)\s*;", text[body[0]:body[1]]):
                        self.member_types[(m.group(2), d.group(1) or d.group(2))] = ANY_CLASS
        self.memo = {}
        self.ancestors_of = {}

    def ancestors(self, cls):
        """The classes cls is built on (the bases never change once read,
        so each class's are gathered once)."""
        known = self.ancestors_of.get(cls)
        if known is not None:
            return known
        found, todo = set(), list(self.bases.get(cls, ()))
        while todo:
            c = todo.pop()
            if c not in found:
                found.add(c)
                todo.extend(self.bases.get(c, ()))
        self.ancestors_of[cls] = frozenset(found)
        return self.ancestors_of[cls]

    def family(self, cls):
        """The class, the classes it is built on, and those built on it."""
        found, todo = set(), [cls]
        while todo:
            c = todo.pop()
            if c not in found:
                found.add(c)
                todo.extend(self.bases.get(c, ()))
        down = [cls]
        while down:
            for d in self.derived.get(down.pop(), ()):
                if d not in found:
                    found.add(d)
                    down.append(d)
        return found

    def targets(self, caller, dyn, receiver, name):
        """(function, class of the object it runs on) for a call of caller
        running on an object of class dyn."""
        if receiver == "?":
            return []
        if receiver == "":
            obj = dyn or caller.cls
            classes = self.family(obj) if obj else set()
            classes.add("")  # a free function of that name
        elif receiver[0] in "TZ" or receiver in self.bases:
            obj = dyn if dyn and receiver in self.family(dyn) else receiver
            classes = self.family(receiver)
        else:
            typ = next((self.member_types[(c, receiver)] for c in sorted(self.family(caller.cls))
                        if (c, receiver) in self.member_types), None) if caller.cls else None
            typ = typ or self.types.get(caller.rel.rsplit(".", 1)[0], {}).get(receiver) or \
                self.unique_types.get(receiver)
            if not typ:
                return []
            if typ == ANY_CLASS:
                return [(g, cls) for (cls, n), found in sorted(self.methods.items(), key=lambda kv: kv[0])
                        if n == name and cls for g in found]
            obj, classes = typ, self.family(typ)
        result = []
        for c in sorted(classes):
            if c:
                # A method found in a class built on the object's class runs
                # on an object of that class (a virtual overridden there).
                runs_on = c if obj and c != obj and obj in self.ancestors(c) else obj
                result.extend((g, runs_on) for g in self.methods.get((c, name), []))
        if not result and "" in classes:  # a free function only when no method has the name
            result.extend((g, "") for g in self.methods.get(("", name), []))
        return result

    def from_function(self, f, dyn, depth, visiting):
        """The calls from f (run on an object of class dyn) to a fired event, or None."""
        key = (f.rel, f.qualified, f.line, dyn)
        if key in self.memo:
            return self.memo[key]
        if depth > MAX_DEPTH or key in visiting:
            return None
        visiting.add(key)
        fired = event_fired(f.text)
        found = [f.qualified, fired] if fired else None
        if not found:
            for receiver, name in calls_in(f.text):
                for g, obj in self.targets(f, dyn, receiver, name):
                    rest = self.from_function(g, obj, depth + 1, visiting)
                    if rest:
                        found = [f.qualified] + rest
                        break
                if found:
                    break
        visiting.discard(key)
        if found or depth == 0:
            self.memo[key] = found
        return found

    def reach(self, f, text):
        """The first event a piece of code of f reaches, as a path, or None."""
        fired = event_fired(text)
        if fired:
            return [fired]
        for receiver, name in calls_in(text):
            for g, obj in self.targets(f, f.cls, receiver, name):
                path = self.from_function(g, obj, 1, set())
                if path:
                    return path
        return None


def lambda_bodies(text, opener):
    """The bodies of the lambdas given to opener(...) in a text."""
    for m in re.finditer(opener + r"\s*\(\s*\[[^\]]*\]\s*(?:\([^)]*\))?\s*(?:mutable\s*)?\{", text):
        depth, start = 1, m.end()
        for i in range(start, len(text)):
            if text[i] == "{":
                depth += 1
            elif text[i] == "}":
                depth -= 1
                if depth == 0:
                    yield text.count("\n", 0, m.start()), text[start:i]
                    break


def scope_exit_actions(root):
    """Names of the classes whose operator() a class built on TScopeExit runs."""
    actions = set()
    for _, text in library_texts(root):
        actions.update(re.findall(r"\bTScopeExit\s*<\s*(\w+)\s*>", text))
    return actions


def noexcept_actions(functions, root):
    """(function, line, what, code) of every action that runs where no raise may leave."""
    actions = scope_exit_actions(root)
    for f in functions:
        if f.name.startswith("~") and not re.search(r"noexcept\s*\(\s*false", f.head):
            yield f, f.line, f.qualified, f.text
        elif re.search(r"\)\s*(?:const\s*)?noexcept(?!\s*\(\s*false)", f.head):
            yield f, f.line, f.qualified, f.text
        elif f.name == "operator()" and f.cls in actions:
            yield f, f.line, f.qualified, f.text
        for offset, code in lambda_bodies(f.text, r"\bOnScopeExit"):
            yield f, f.body[0][0] + offset, f.qualified + " (OnScopeExit action)", code
        for offset, name, code in local_destructors(f.text):
            yield f, f.body[0][0] + offset, f"{f.qualified} (its local ~{name})", code


def local_destructors(text):
    """The destructors of the classes a function body defines, but those
    declared noexcept(false): (line offset, class name, body)."""
    for m in re.finditer(r"~(\w+)\s*\(\s*\)\s*(noexcept\s*(?:\(\s*(\w+)\s*\))?\s*)?\{", text):
        if m.group(3) == "false":
            continue
        depth, start = 1, m.end()
        for i in range(start, len(text)):
            if text[i] == "{":
                depth += 1
            elif text[i] == "}":
                depth -= 1
                if depth == 0:
                    yield text.count("\n", 0, m.start()), m.group(1), text[start:i]
                    break


def calling_out_findings(root, functions):
    graph = CallGraph(functions, class_bases(root), library_texts(root))
    for f, line, what, code in noexcept_actions(functions, root):
        rel = f.rel
        path = graph.reach(f, code)
        if not path:
            continue
        key = (rel, what.split(" ")[0])
        if key in ALLOWED_CALLOUTS:
            continue
        yield key, (f"{rel}:{line}: {what} may not raise, yet calls out: " + " -> ".join(path) +
                    ": use rtl::OnScopeExitCallingOut, or call nothing that fires an event")


PAIRS = (("Begin", "End"), ("Disable", "Enable"), ("Lock", "Unlock"))
EARLY_RETURN = re.compile(r"\bif\s*\((.*)\)\s*(?:\{\s*)?return\b")


def counter_change(f, pattern):
    for k, (_, text) in enumerate(f.body):
        for member, _ in matches(pattern, text):
            if member:
                return k, member
    return None, None


def early_returns(f, before, counter):
    """The conditions of the early returns before line index before that test
    anything but the counter."""
    conditions = set()
    for _, text in f.body[:before]:
        m = EARLY_RETURN.search(text)
        if m and not re.fullmatch(r"\s*!?\s*" + counter + r"\s*(?:[<>=!]=?\s*-?\d+)?\s*", m.group(1)):
            conditions.add(re.sub(r"\s+", "", m.group(1)))
    return conditions


def one_sided_pairs(functions):
    by_class = {}
    for f in functions:
        if f.cls:
            by_class.setdefault((f.rel.rsplit(".", 1)[0], f.cls), {})[f.name] = f
    for (_, cls), methods in sorted(by_class.items()):
        for up, down in PAIRS:
            for name, begin in sorted(methods.items()):
                if not name.startswith(up) or (down + name[len(up):]) not in methods:
                    continue
                end = methods[down + name[len(up):]]
                k, counter = counter_change(begin, COUNT_UP)
                j, counted = counter_change(end, COUNT_DOWN)
                if counter is None or counted != counter:
                    continue
                gates = early_returns(end, j, counter)
                if not gates or (begin.rel, begin.qualified) in ALLOWED_CALLOUTS:
                    continue
                yield (begin.rel, begin.qualified), (
                    f"{begin.rel}:{begin.line}: {begin.qualified}/{end.name}: {end.name} takes {counter} down only "
                    "unless " + " / ".join(sorted(gates)) + ": that state may change after the Begin, leaving the "
                    "count up; take the count down whenever it is up")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = list(findings(root))
    for line in found:
        print(line)
    functions = list(all_functions(root))
    others = list(calling_out_findings(root, functions)) + list(one_sided_pairs(functions))
    failing = 0
    for key, line in others:
        if key in LEFT_TO_MEND:
            print("left to mend: " + line)
        else:
            print(line)
            failing += 1
    if found:
        print(f"{len(found)} flag(s) or counter(s) set and cleared by hand around a call: "
              "use rtl::TRestoreOnExit, rtl::TCountOnExit or rtl::OnScopeExit, rtl::TRestoreWhileThere where the object is watched "
              "(or allow one with its reason)",
              file=sys.stderr)
    if failing:
        print(f"{failing} action(s) that may not raise calling out, or count(s) kept on one side only",
              file=sys.stderr)
    return 1 if found or failing else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Lists the benchmark sources that ignore the quick mode.

CI runs every benchmark with TEC_BENCH_QUICK=1 (scripts/test.sh) only to
show that it runs: each must then run its smallest size or first step, and
it learns the mode through tests/common/BenchMode.h (QuickBench, BenchSizes,
BenchSteps, BenchSize, BenchArgs, BenchOnce or TEC_BENCHMARK).  A benchmark
that reads none of them runs every size in CI.

The benchmark sources: the .cpp files under tests/ named *Bench* or
*_bench*, and those of a folder named bench.  Comments, texts and the lines
of an `#if 0` block do not count as a use, nor does a use in a function of
the file that nothing calls: a use counts outside any function, or in a
function that runs, that is main, a framework's case or benchmark (a name in
capitals: TEST, TEST_F, ...), a member of a class, or a function that one of
these or the code outside any function names.  (A call of the mode's
function whose answer is not used still counts: the check reads the source,
it does not run it.)

Usage: bench-quick-mode.py <source root>   exit 1 naming each source that
ignores the quick mode, 2 when no benchmark source is found.
"""
import os
import re
import sys

USES = re.compile(r"\btectest::(QuickBench|BenchSizes|BenchSteps|BenchSize|BenchArgs|BenchOnce)\s*[<(]"
                  r"|\bTEC_BENCHMARK\s*\(")
COMMENTS = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
STRINGS = re.compile(r'"(?:\\.|[^"\\\n])*"')


def is_benchmark(relative):
    folder, name = os.path.split(relative)
    if not name.endswith(".cpp"):
        return False
    return "Bench" in name or "_bench" in name or "bench" in folder.split(os.sep)


def benchmark_sources(root):
    tests = os.path.join(root, "tests")
    for folder, dirs, files in os.walk(tests):
        dirs.sort()
        for name in sorted(files):
            relative = os.path.relpath(os.path.join(folder, name), root)
            if is_benchmark(relative):
                yield relative


IF_ZERO = re.compile(r"^\s*#\s*if\s+0\b")
IF_ANY = re.compile(r"^\s*#\s*if")
ELSE = re.compile(r"^\s*#\s*(else|elif)\b")
ENDIF = re.compile(r"^\s*#\s*endif\b")
# The head of a function's body: its name, its parameters, then what may
# stand between them and the brace.
FUNCTION_HEAD = re.compile(r"\b(\w+)\s*\((?:[^()]|\([^()]*\))*\)\s*"
                           r"(?:const|noexcept|override|final|mutable|->\s*[\w:<>,&*\s]+|\s)*$")
NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignas"}
CLASS_HEAD = re.compile(r"\b(class|struct|union)\b[^;]*$")


def without_if_zero(code):
    """The code without the lines an `#if 0` leaves out (its #else kept)."""
    kept, skipping = [], []  # skipping: one entry per open #if, True inside an #if 0 branch
    for line in code.split("\n"):
        if IF_ZERO.match(line):
            skipping.append(True)
        elif IF_ANY.match(line):
            skipping.append(False)
        elif skipping and ELSE.match(line):
            skipping[-1] = False
        elif skipping and ENDIF.match(line):
            skipping.pop()
        elif not any(skipping):
            kept.append(line)
            continue
        kept.append("")
    return "\n".join(kept)


def functions(code):
    """(name, head start, body end, in a class) of each function defined
    outside any other function."""
    found, opened, head_start = [], [], 0  # opened: per open brace, None or the function it starts
    for at, c in enumerate(code):
        if c == "{":
            head = code[head_start:at]
            in_function = any(o is not None and o[0] != "class" for o in opened)
            match = None if in_function else FUNCTION_HEAD.search(head)
            if match and match.group(1) not in NOT_FUNCTIONS:
                in_class = any(o is not None and o[0] == "class" for o in opened)
                opened.append((match.group(1), head_start, in_class))
            elif not in_function and CLASS_HEAD.search(head):
                opened.append(("class", head_start, False))
            else:
                opened.append(None)
            head_start = at + 1
        elif c == "}":
            top = opened.pop() if opened else None
            if top is not None and top[0] != "class":
                found.append((top[0], top[1], at + 1, top[2]))
            head_start = at + 1
        elif c == ";":
            head_start = at + 1
    return found


def live_code(code):
    """The code outside any function, and the bodies of the functions that run."""
    defined = functions(code)
    outside = list(code)
    for _, start, end, _ in defined:
        outside[start:end] = " " * (end - start)
    parts = ["".join(outside)]
    waiting = []
    for function in defined:
        name, _, _, in_class = function
        if name == "main" or name.isupper() or in_class:
            parts.append(code[function[1]:function[2]])
        else:
            waiting.append(function)
    grew = True
    while grew:
        grew = False
        for function in list(waiting):
            if re.search(r"\b%s\b" % re.escape(function[0]), "\n".join(parts)):
                parts.append(code[function[1]:function[2]])
                waiting.remove(function)
                grew = True
    return "\n".join(parts)


def uses_quick_mode(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    code = without_if_zero(COMMENTS.sub(lambda m: "\n" * m.group(0).count("\n") or " ", STRINGS.sub('""', text)))
    return USES.search(live_code(code)) is not None


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    sources = list(benchmark_sources(root))
    if not sources:
        print(f"no benchmark source under {os.path.join(root, 'tests')}")
        return 2
    ignoring = [s for s in sources if not uses_quick_mode(os.path.join(root, s))]
    for source in ignoring:
        print(f"{source}: runs every size under TEC_BENCH_QUICK; use tests/common/BenchMode.h")
    print(f"{len(sources)} benchmark sources, {len(ignoring)} ignoring the quick mode")
    return 1 if ignoring else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

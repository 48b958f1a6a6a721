#!/usr/bin/env python3
"""Lists the file-local names (anonymous namespace, static, macros) that more than
one file of the same unity batch defines: together they would clash or overload
each other.  Usage: unity-clashes.py <build folder> <source root>.  Prints
"name<TAB>file file..." per clash (paths relative to the source root) and exits 1
when there is any.  A regular-expression reading, so it errs towards listing."""
import re, sys, glob, collections
build = sys.argv[1]
root = sys.argv[2].rstrip('/') + '/'
def internal_names(path):
    names = set()
    try: src = open(path, errors='replace').read()
    except OSError: return names
    src = re.sub(r'//[^\n]*', '', src)
    src = re.sub(r'/\*.*?\*/', '', src, flags=re.S)
    src = re.sub(r'"(\\.|[^"\\\n])*"', '""', src)
    # The braces open so far, line by line: 'anon' (an anonymous namespace),
    # 'ns' (a named one or extern "C") or 'other'; definitions count only at
    # namespace scope, named after the named namespaces around them (a file's
    # names in a namespace of its own clash with no other file's).
    stack = []
    named = []
    for line in src.split('\n'):
        s = line.strip()
        at_ns_scope = all(k in ('anon', 'ns') for k in stack)
        in_anon = at_ns_scope and 'anon' in stack
        scope = ''.join(n + '::' for n in named if n)
        if at_ns_scope and not s.startswith('#'):
            type_head = re.match(r'(?:static\s+)?(?:inline\s+)?(?:constexpr\s+)?(?:const\s+)?(?:struct|class|enum(?:\s+class)?|union)\s+(\w+)\s*(?:final\s*)?[:{]?', s)
            if type_head and (in_anon) and not s.endswith(';'):
                names.add(scope + type_head.group(1))
            m = re.match(r'using\s+(\w+)\s*=', s)
            if m and in_anon: names.add(scope + m.group(1))
            if re.match(r'(class|struct|union|enum|friend|extern)\b.*;$', s):
                continue
            m = re.match(r'(static\s+)?(?:inline\s+|constexpr\s+|const\s+|thread_local\s+)*[\w:<>,\s\*&]+?[\s\*&](\w+)\s*(\(|=|\[|\{|;)', s)
            # A namespace-scope const or constexpr variable is file-local too.
            const_var = re.match(r'(?:static\s+)?(?:const|constexpr)\b', s) and m and m.group(3) in ('=', '{', '[', ';')
            # The head of a type (struct X : Base {) names the type only, not its bases.
            if type_head and not s.endswith(';'):
                m = None
            if m and (in_anon or m.group(1) or const_var) and m.group(2) not in ('return','if','while','for','switch','operator'):
                if not re.match(r'(return|else|case|delete|new|throw|using|namespace|typedef)\b', s):
                    names.add(scope + m.group(2))
        m = re.match(r'#\s*define\s+(\w+)', s)
        if m: names.add('#' + m.group(1))
        m = re.match(r'#\s*undef\s+(\w+)', s)
        if m: names.discard('#' + m.group(1))
        # update stack
        for ch_i, ch in enumerate(line):
            if ch == '{':
                pre = line[:ch_i]
                named_ns = re.search(r'namespace\s+([\w:]+)\s*$', pre)
                if re.search(r'namespace\s*$', pre): stack.append('anon'); named.append('')
                elif named_ns: stack.append('ns'); named.append(named_ns.group(1))
                elif re.search(r'extern\s+"C"\s*$', pre): stack.append('ns'); named.append('')
                else: stack.append('other'); named.append('')
            elif ch == '}':
                if stack: stack.pop(); named.pop()
    return names
total = 0
# Only the batches the build uses: earlier configurations leave theirs behind.
# A batch includes its files by their path from the source root.
ninja = open(build + '/build.ninja', errors='replace').read()
used = sorted(set(re.findall(r'(\S+/batches/\w+_\d+\.cpp)(?=[\s|])', ninja)))
for batch in used:
    if not batch.startswith('/'): batch = build + '/' + batch
    files = [root + f for f in re.findall(r'#include "([^"]+)"', open(batch).read())]
    seen = collections.defaultdict(list)
    for f in files:
        for nm in internal_names(f):
            seen[nm].append(f)
    for nm, fs in seen.items():
        if len(fs) > 1:
            total += 1
            print(f"{nm}\t{' '.join(x[len(root):] if x.startswith(root) else x for x in fs)}")
print("clashes:", total, file=sys.stderr)
sys.exit(1 if total else 0)

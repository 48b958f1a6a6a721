#!/usr/bin/env python3
"""Lists event handlers called from their own slot.

A handler may assign its own event (a new handler, or none) while it runs:
the slot's callable, with everything it captured, is then destroyed under
the running call.  So a component calls a handler from a copy:

    if (const auto handler = OnChange) handler(this);

never as `if (OnChange) OnChange(this);`, nor `if (ready && OnChange)
OnChange(this);`, nor through another object's slot (`item->OnChange`).
This check finds those forms.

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
# "if (OnX) OnX(", "if (ready && item->OnX) item->OnX(": the slot tested, then called.
FROM_SLOT = re.compile(r"\b((?:\w+(?:->|\.))*F?On\w+)\s*\)\s*\1\s*\(")


def main(root: str) -> int:
    found = 0
    for rel, path in flags.source_paths(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = FROM_SLOT.search(line)
                if m:
                    found += 1
                    print(f"{rel}:{number}: {m.group(1)} called from its own slot")
    if found:
        print(f"{found} handler calls from their own slot: call a copy "
              "(if (const auto handler = OnX) handler(...))")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))

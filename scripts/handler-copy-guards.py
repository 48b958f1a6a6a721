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
import os
import re
import sys

LIBRARIES = ["chart", "compute", "controls", "dbgrids", "grid", "gridbase", "gridio", "htmltext", "platform",
             "report", "reportout", "script", "xml", "app"]
# "if (OnX) OnX(", "if (ready && item->OnX) item->OnX(": the slot tested, then called.
FROM_SLOT = re.compile(r"\b((?:\w+(?:->|\.))*F?On\w+)\s*\)\s*\1\s*\(")


def main(root: str) -> int:
    found = 0
    for lib in LIBRARIES:
        for folder, _, files in os.walk(os.path.join(root, lib)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = FROM_SLOT.search(line)
                        if m:
                            found += 1
                            print(f"{os.path.relpath(path, root)}:{number}: {m.group(1)} called from its own slot")
    if found:
        print(f"{found} handler calls from their own slot: call a copy "
              "(if (const auto handler = OnX) handler(...))")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))

#!/usr/bin/env python3
"""The include direction of the sources.

    python3 tests/layering_test.py SOURCE_DIR

Each folder of src/ is a layer; a file may include headers of its own layer
and of the layers below it, never of one above:

    platform <- base <- messages <- output <- settings <- config <- scan <- run

Above src/platform/ a source includes no host header: only the C++ standard
library's own headers (<string>, <cstdint>, ...), never a <name.h> or a
<dir/name> one. A header of a platform implementation (the Linux one, the
test doubles) is included only by src/run/main.cpp, by the platform itself
and by the tests. The services reach the code by reference: no source or
test calls a program-wide locator of them (TheDos(), TheConsole(),
TheHeap(), InstallPlatform()). Prints every include or call that breaks a
rule and fails.
"""

import pathlib
import re
import sys

LAYERS = ["platform", "base", "messages", "output", "settings", "config",
          "scan", "run"]
RANK = {name: rank for rank, name in enumerate(LAYERS)}

# The headers of a platform implementation, by folder and by name.
IMPLEMENTATION = [
    re.compile(r"^platform/linux/"),
    re.compile(r"^platform/linux_[^/]*\.h$"),
    re.compile(r"^platform/(host|host_console|host_errno|signals)\.h$"),
    re.compile(r"^platform/(memory_dos|memory_console|fault_dos)\.h$"),
    re.compile(r"^support/"),
]
MAY_INCLUDE_IMPLEMENTATION = {"run/main.cpp"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
LOCATOR = re.compile(r"\b(TheDos|TheConsole|TheHeap|InstallPlatform)\s*\(")


def is_implementation(header):
    return any(pattern.search(header) for pattern in IMPLEMENTATION)


def check_file(src, path):
    relative = path.relative_to(src).as_posix()
    layer = relative.split("/", 1)[0]
    problems = []
    if layer not in RANK:
        return [f"src/{relative}: folder {layer}/ is not a known layer"]
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        kind, header = match.groups()
        where = f"src/{relative}:{number}: {kind}{header}"
        if kind == "<":
            if layer != "platform" and (header.endswith(".h") or "/" in header):
                problems.append(f"{where}> is a host header above the platform")
            continue
        target = header.split("/", 1)[0]
        if target not in RANK:
            problems.append(f'{where}" names no layer')
            continue
        if RANK[target] > RANK[layer]:
            problems.append(f'{where}" goes up from {layer} to {target}')
        if (is_implementation(header) and layer != "platform"
                and relative not in MAY_INCLUDE_IMPLEMENTATION):
            problems.append(f'{where}" is a platform implementation header')
    return problems


def check_locator(root, path):
    text = path.read_text(encoding="utf-8", errors="replace")
    relative = path.relative_to(root).as_posix()
    return [f"{relative}:{number}: {match.group(1)}() is a global locator"
            for number, line in enumerate(text.splitlines(), 1)
            for match in [LOCATOR.search(line)] if match]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    src = root / "src"
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp"))
    if not files:
        print(f"no sources under {src}")
        return 1
    problems = [problem for path in files for problem in check_file(src, path)]
    tests = sorted(p for p in (root / "tests").rglob("*")
                   if p.suffix in (".h", ".cpp"))
    problems += [problem for path in files + tests
                 for problem in check_locator(root, path)]
    for problem in problems:
        print(problem)
    print(f"{len(files)} files, {len(problems)} include(s) or call(s) "
          "against the layers")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

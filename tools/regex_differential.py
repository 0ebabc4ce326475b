#!/usr/bin/env python3
"""GX /R /U against grep -P on real trees of this machine.

    tools/regex_differential.py [--gx build/gx] [--work /tmp/gxr] [--tree NAME=PATH ...]
                                [--strict] [--small]

The text files of each tree are copied as tools/host_text_differential.py copies them.
For every pattern of the table GX runs as `gx /R /U /S /N /I [/C] C:\\WORK\\NAME\\*.* PATTERN`
in batch mode, and grep as `grep -P -r -n -a [-i]` under LC_ALL=C.UTF-8. The matching
lines are compared file by file, as path and line number. Every difference is explained
from what the files hold, or counted as unexplained:

  lone CR     the file ends lines with a CR alone, which grep keeps inside its lines
  Unicode     the line holds bytes above 127: GX matches with Unicode's classes and
              case (\\w, \\b, \\d and case of every letter), this grep -P with ASCII's
  bad UTF-8   the line is no valid UTF-8, which GX matches around and grep may not

Prints one Markdown table; --strict fails on an unexplained difference; --small runs
the first four patterns on /usr/include/linux alone (for the test suite).
"""

import argparse
import importlib.machinery
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
host = importlib.machinery.SourceFileLoader(
    "host_text_differential", os.path.join(ROOT, "tools", "host_text_differential.py")).load_module()
compare = host.compare

DEFAULT_TREES = ["include=/usr/include", "python=/usr/lib/python3.11"]

# (pattern, case ignored): anchors, classes, alternation, words, repeats, and letters
# beyond ASCII.
PATTERNS = [
    ("TODO|FIXME", True),
    (r"\bint\b", False),
    (r"^#include\s+<[a-z_/]+\.h>", False),
    (r"[A-Z][a-z]+ing\b", False),
    (r"\d{4}-\d{2}-\d{2}", False),
    (r"^\s*def \w+\(self", False),
    (r"(?:copyright|\(c\))\s+\d{4}", True),
    (r"\w+_t\b", False),
    (r"import\s+(os|sys)$", False),
    (r"[^\x00-\x7f]+", False),
]

REPORT_LINE = re.compile(rb"^(.*?):(\d+):", re.S)


def matching_lines(output, root):
    """The (file, line number) pairs of a report `path:line:text`, paths made relative."""
    found = set()
    for line in output.split(b"\n"):
        m = REPORT_LINE.match(line)
        if m:
            found.add((os.path.relpath(os.fsdecode(m.group(1)), root), int(m.group(2))))
    return found


def gx_lines(gx, directory, pattern, ignore_case):
    argv = [gx, "/R", "/U", "/S", "/N", "/I", "/F"] + ([] if ignore_case else ["/C"]) + \
           [compare.dos_path(directory) + "\\*.*", pattern]
    env = dict(os.environ, PATH="/usr/bin:/bin", TERM="xterm-256color", LC_ALL="C.UTF-8")
    result = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            cwd=directory)
    # /F: "path:line" alone.
    found = set()
    for line in result.stdout.split(b"\n"):
        path, _, number = line.rpartition(b":")
        if path and number.isdigit():
            found.add((os.path.relpath(os.fsdecode(path), directory), int(number)))
    return found, result.stderr.decode("utf-8", "replace")


def grep_lines(directory, pattern, ignore_case):
    argv = ["grep", "-P", "-r", "-n", "-a"] + (["-i"] if ignore_case else []) + ["--", pattern, "."]
    env = dict(os.environ, PATH="/usr/bin:/bin", LC_ALL="C.UTF-8")
    result = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, cwd=directory)
    return matching_lines(result.stdout, ".")


def explain(directory, differing):
    """Counts the differing (file, line) pairs by their reason."""
    reasons = {"lone CR": 0, "Unicode": 0, "bad UTF-8": 0, "UNEXPLAINED": 0}
    cache = {}
    for path, number in differing:
        if path not in cache:
            with open(os.path.join(directory, path), "rb") as f:
                data = f.read()
            cache[path] = (host.LONE_CR.search(data) is not None, data.split(b"\n"))
        lone_cr, lines = cache[path]
        line = lines[number - 1] if number <= len(lines) else b""
        if lone_cr:
            reasons["lone CR"] += 1
            continue
        try:
            line.decode("utf-8")
        except UnicodeDecodeError:
            reasons["bad UTF-8"] += 1
            continue
        reasons["Unicode" if any(b > 127 for b in line) else "UNEXPLAINED"] += 1
    return reasons


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--gx", default=os.path.join(ROOT, "build", "gx"))
    parser.add_argument("--work", default="/tmp/gxr")
    parser.add_argument("--tree", action="append", help="NAME=PATH (may be given more than once)")
    parser.add_argument("--strict", action="store_true")
    parser.add_argument("--small", action="store_true")
    args = parser.parse_args()
    probe = subprocess.run(["grep", "-P", "x"], input=b"", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) \
        if shutil.which("grep") else None
    if probe is None or probe.returncode > 1:
        sys.exit(77)  # no grep -P here
    trees = args.tree or DEFAULT_TREES
    patterns = PATTERNS
    if args.small:
        trees, patterns = args.tree or ["linux=/usr/include/linux"], PATTERNS[:4]
    print("| tree | pattern | case | GX lines | grep -P lines | both | GX only | grep only | difference explained |")
    print("|---|---|---|---:|---:|---:|---:|---:|---|")
    unexplained = 0
    for entry in trees:
        name, _, source = entry.partition("=")
        if not os.path.isdir(source):
            continue
        directory = os.path.join(args.work, name)
        copied, _ = host.copy_text_files(source, directory)
        print(f"<!-- {name}: {copied} text files copied from {source} -->", file=sys.stderr)
        for pattern, ignore_case in patterns:
            mine, err = gx_lines(args.gx, directory, pattern, ignore_case)
            theirs = grep_lines(directory, pattern, ignore_case)
            differing = mine ^ theirs
            reasons = explain(directory, differing)
            unexplained += reasons["UNEXPLAINED"]
            said = "; ".join(f"{n} {why}" for why, n in reasons.items() if n) or "none"
            if "not searched" in err:
                said += f"; {err.count('not searched')} lines not searched"
            shown = pattern.replace("|", "\\|")
            print(f"| {name} | `{shown}` | {'ignored' if ignore_case else 'kept (/C)'} | {len(mine)} | "
                  f"{len(theirs)} | {len(mine & theirs)} | {len(mine - theirs)} | {len(theirs - mine)} | {said} |",
                  flush=True)
    if args.strict and unexplained:
        sys.exit(1)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""GX /U against grep -rnF for match strings with dots, slashes and dashes.

    tools/dotted_differential.py [--gx build/gx] [--work /tmp/gxdot] [--tree NAME=PATH ...]
                                 [--strict] [--small]

The text files of each tree are copied into WORK/NAME as tools/host_text_differential.py
copies them. For every string of the table GX runs once over all the trees, from WORK,
as a shell user types it: `gx /u /s /i /c NAME ... STRING`, each tree named as a
directory and the string last; grep as `grep -rnF -a -- STRING NAME ...` under LC_ALL=C.
The matching lines are compared as path and line number. Every difference is explained
from what the file holds, or counted as unexplained:

  lone CR     the file ends lines with a CR alone, which grep keeps inside its lines

Prints one Markdown table; --strict fails on an unexplained difference or when GX
finds nothing; --small runs the strings on /usr/include/linux and the unittest package of
the Python library alone (for the test suite).
"""

import argparse
import glob
import importlib.machinery
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
host = importlib.machinery.SourceFileLoader(
    "host_text_differential", os.path.join(ROOT, "tools", "host_text_differential.py")).load_module()


def python_tree():
    found = sorted(glob.glob("/usr/lib/python3.*"))
    return found[-1] if found else "/usr/lib/python3"


DEFAULT_TREES = ["include=/usr/include", "python=" + python_tree()]
SMALL_TREES = ["linux=/usr/include/linux", "unittest=" + os.path.join(python_tree(), "unittest")]

# Strings a shell user searches for that hold a dot (method calls, numbers), and one
# that begins with a dash, which only the last place on the command line keeps a value.
STRINGS = ["os.path", "self.", "->next", "sys.argv", "0.0"]

REPORT_LINE = re.compile(rb"^(.*?):(\d+):", re.S)


def matching_lines(output):
    """The (path, line number) pairs of a report `path:line:text`."""
    found = set()
    for line in output.split(b"\n"):
        m = REPORT_LINE.match(line)
        if m:
            found.add((os.path.normpath(os.fsdecode(m.group(1))), int(m.group(2))))
    return found


def gx_lines(gx, work, names, string):
    argv = [gx, "/u", "/s", "/i", "/c"] + names + [string]
    env = dict(os.environ, PATH="/usr/bin:/bin", TERM="xterm-256color", LC_ALL="C.UTF-8")
    result = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, cwd=work)
    return matching_lines(result.stdout), result


def grep_lines(work, names, string):
    argv = ["grep", "-rnF", "-a", "--", string] + names
    env = dict(os.environ, PATH="/usr/bin:/bin", LC_ALL="C")
    result = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, cwd=work)
    return matching_lines(result.stdout)


def explain(work, differing):
    """Counts the differing (path, line) pairs by their reason."""
    reasons = {"lone CR": 0, "UNEXPLAINED": 0}
    cache = {}
    for path, _ in differing:
        if path not in cache:
            with open(os.path.join(work, path), "rb") as f:
                cache[path] = host.LONE_CR.search(f.read()) is not None
        reasons["lone CR" if cache[path] else "UNEXPLAINED"] += 1
    return reasons


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--gx", default=os.path.join(ROOT, "build", "gx"))
    parser.add_argument("--work", default="/tmp/gxdot")
    parser.add_argument("--tree", action="append", help="NAME=PATH (may be given more than once)")
    parser.add_argument("--strict", action="store_true")
    parser.add_argument("--small", action="store_true")
    args = parser.parse_args()
    gx = os.path.abspath(args.gx)  # GX runs from WORK
    trees = args.tree or (SMALL_TREES if args.small else DEFAULT_TREES)
    os.makedirs(args.work, exist_ok=True)
    names = []
    for entry in trees:
        name, _, source = entry.partition("=")
        if not os.path.isdir(source):
            continue
        copied, _ = host.copy_text_files(source, os.path.join(args.work, name))
        print(f"<!-- {name}: {copied} text files copied from {source} -->", file=sys.stderr)
        names.append(name)
    if not names:
        sys.exit(77)  # no tree to search here
    print(f"| trees | string | GX lines | grep -rnF lines | both | GX only | grep only | difference explained |")
    print("|---|---|---:|---:|---:|---:|---:|---|")
    failed = False
    for string in STRINGS:
        mine, run = gx_lines(gx, args.work, names, string)
        theirs = grep_lines(args.work, names, string)
        reasons = explain(args.work, mine ^ theirs)
        failed = failed or reasons["UNEXPLAINED"] != 0 or not mine or run.returncode not in (0, 1)
        if run.returncode not in (0, 1):
            print(f"<!-- gx ended with {run.returncode}: {run.stderr.decode('utf-8', 'replace')} -->", file=sys.stderr)
        said = "; ".join(f"{n} {why}" for why, n in reasons.items() if n) or "none"
        print(f"| {' '.join(names)} | `{string}` | {len(mine)} | {len(theirs)} | {len(mine & theirs)} | "
              f"{len(mine - theirs)} | {len(theirs - mine)} | {said} |", flush=True)
    if args.strict and failed:
        sys.exit(1)


if __name__ == "__main__":
    main()

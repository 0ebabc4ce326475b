#!/usr/bin/env python3
"""GX /U against grep on real trees of this machine, and against GX's own line rules.

    tools/host_text_differential.py [--gx build/gx] [--work /tmp/gxd] [--tree NAME=PATH ...]
                                    [--strict]

The text files of each tree (regular files without a NUL byte, of at most 8 MB, whose
names GX can take: no backslash, CR, LF, BS or BEL) are copied into WORK/NAME, so that
GX and grep read the same files and nothing else. For every match string of the table
GX runs as `gx /U /S /N /I [/C] C:\\WORK\\NAME\\*.* STRING` in batch mode, and its
summary (files searched, lines searched, matches found) is read from standard error.
Beside it:

  grep    files copied; `grep -c ''` lines; `grep -c -a -F` matching lines, with -i under
          LC_ALL=C.UTF-8 when case is ignored, LC_ALL=C when it is kept.
  rules   GX's rules computed here in Python: lines end at LF, CR or CR LF; case folded
          by Unicode simple case folding (tools/gen_case_fold.py) on UTF-8, invalid bytes
          standing for themselves.

GX must equal the rules column exactly. Where grep differs, the reason is given from what
the files hold: lines ended by a CR alone (grep ends lines at LF only), and for letters
grep's own case rules. Prints one Markdown table. --strict fails when GX differs from
the rules.
"""

import argparse
import importlib.machinery
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import gen_case_fold  # noqa: E402

compare = importlib.machinery.SourceFileLoader("compare", os.path.join(ROOT, "bench", "compare")).load_module()

DEFAULT_TREES = ["doc=/usr/share/doc", "include=/usr/include", "python=/usr/lib/python3.11",
                 "pyenv=/root/.pyenv/versions/3.11.7/lib/python3.11"]

# (match string, case ignored): ASCII words, and UTF-8 letters inside the folded blocks.
MATCHES = [
    ("copyright", True), ("copyright", False), ("size_t", True), ("import", True),
    ("include", False), ("the", True), ("GNU", False), ("error", True), ("Kelvin", True),
    ("\u00a9", True), ("\u00e9", True), ("\u00c9", False), ("\u00fc", True), ("stra\u00dfe", True),
    ("\u03c3", True), ("\u03a3", True), ("\u03c2", False), ("\u0434", True), ("\u041f\u0420\u0418", True),
    ("\u2014", True), ("\u00e0", True),
]

BAD_NAME_BYTES = re.compile(rb"[\\\r\n\x08\x07]")
LINE_END = re.compile(rb"\r\n|\r|\n")
LONE_CR = re.compile(rb"\r(?!\n)")
MOST_BYTES = 8 << 20


def fold_table():
    table = {}
    for cp in range(0x41, 0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        c = chr(cp)
        f = gen_case_fold.simple_fold(c) if cp >= 0x80 else c.lower() if "A" <= c <= "Z" else c
        if f != c:
            table[cp] = f
    return table


FOLD = fold_table()


def copy_text_files(source, target):
    """Copies the text files of source under target; answers (files, passed over)."""
    shutil.rmtree(target, ignore_errors=True)
    copied = passed = 0
    for base, dirs, names in os.walk(source):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(base, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            relative = os.path.relpath(path, source)
            if BAD_NAME_BYTES.search(os.fsencode(relative)):
                passed += 1
                continue
            try:
                if os.path.getsize(path) > MOST_BYTES:
                    continue
                with open(path, "rb") as f:
                    data = f.read()
            except OSError:
                continue
            if b"\0" in data:
                continue
            destination = os.path.join(target, relative)
            os.makedirs(os.path.dirname(destination), exist_ok=True)
            with open(destination, "wb") as f:
                f.write(data)
            copied += 1
    return copied, passed


def host_lines(data):
    lines = LINE_END.split(data)
    if lines and lines[-1] == b"":
        lines.pop()
    return lines


def folded(line):
    return line.decode("utf-8", "surrogateescape").translate(FOLD)


class Tree:
    """The copied files' bytes, read once, with their lines by GX's rules; with
    path_limit, only the files whose DOS path is at most that long."""

    def __init__(self, directory, path_limit=0):
        self.files = []
        self.over_limit = 0
        for base, _, names in os.walk(directory):
            for name in names:
                path = os.path.join(base, name)
                if path_limit and len(compare.dos_path(path)) > path_limit:
                    self.over_limit += 1
                    continue
                with open(path, "rb") as f:
                    self.files.append(f.read())
        self.lines = [host_lines(data) for data in self.files]
        self.folded = None
        self.lone_cr_files = sum(1 for data in self.files if LONE_CR.search(data))

    def rule_counts(self, match, ignore_case):
        count = 0
        if ignore_case:
            if self.folded is None:
                self.folded = [[folded(line) for line in lines] for lines in self.lines]
            needle = folded(match.encode())
            for lines in self.folded:
                count += sum(1 for line in lines if needle in line)
        else:
            needle = match.encode()
            for lines in self.lines:
                count += sum(1 for line in lines if needle in line)
        return len(self.files), sum(len(lines) for lines in self.lines), count


def grep_count(argv, env):
    result = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return compare.sum_counts(result.stdout)


def gx_counts(gx, directory, match, ignore_case):
    argv = [gx, "/U", "/S", "/N", "/I"] + ([] if ignore_case else ["/C"]) + [compare.dos_path(directory) + "\\*.*", match]
    env = dict(os.environ, PATH="/usr/bin:/bin", TERM="xterm-256color", LC_ALL="C.UTF-8")
    result = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    counts = compare.gx_counts(result.stdout, result.stderr)
    return tuple(counts[k] for k in ("Files searched", "Lines searched", "Matches found"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--gx", default=os.path.join(ROOT, "build", "gx"))
    parser.add_argument("--work", default="/tmp/gxd")
    parser.add_argument("--tree", action="append", help="NAME=PATH (may be given more than once)")
    parser.add_argument("--strict", action="store_true")
    parser.add_argument("--path-limit", action="store_true",
                        help="explain files GX leaves out by the 64-character DOS path limit")
    args = parser.parse_args()

    base = dict(os.environ, PATH="/usr/bin:/bin")
    utf8 = dict(base, LC_ALL="C.UTF-8")
    c_locale = dict(base, LC_ALL="C")
    print("| tree | match | case | GX files | GX lines | GX matches | grep files | grep lines | grep matches "
          "| rules lines | rules matches | difference explained |")
    print("|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---|")
    broken = 0
    for entry in args.tree or DEFAULT_TREES:
        name, _, source = entry.partition("=")
        if not os.path.isdir(source):
            continue
        directory = os.path.join(args.work, name)
        copied, passed = copy_text_files(source, directory)
        tree = Tree(directory)
        short = Tree(directory, 64) if args.path_limit else None
        grep_lines = grep_count(["grep", "-r", "-c", "-a", "", directory], c_locale)
        print(f"<!-- {name}: {copied} text files copied from {source}, {passed} names GX passes over left out, "
              f"{tree.lone_cr_files} files with lines ended by a CR alone -->", file=sys.stderr)
        for match, ignore_case in MATCHES:
            files, lines, matches = gx_counts(args.gx, directory, match, ignore_case)
            argv = ["grep", "-r", "-c", "-a", "-F"] + (["-i"] if ignore_case else []) + ["--", match, directory]
            grep_matches = grep_count(argv, utf8 if ignore_case else c_locale)
            rule_files, rule_lines, rule_matches = tree.rule_counts(match, ignore_case)
            reasons = []
            def same(rules):
                # The summary shows a number too wide for its field as asterisks.
                return all(g is not None and ("*" in g or g == str(r))
                           for g, r in zip((files, lines, matches), (rules[0] % 65536, rules[1], rules[2])))
            if not same((rule_files, rule_lines, rule_matches)):
                if short is not None and same(short.rule_counts(match, ignore_case)):
                    reasons.append(f"GX searched no file whose DOS path passes 64 characters "
                                   f"({short.over_limit} of them), else as its rules")
                else:
                    reasons.append("GX DIFFERS FROM ITS RULES")
                    broken += 1
            if rule_lines != grep_lines:
                reasons.append(f"{rule_lines - grep_lines:+,} lines: {tree.lone_cr_files} files end lines by CR alone")
            if rule_matches != grep_matches:
                reasons.append(f"{rule_matches - grep_matches:+,} matching lines: " +
                               ("grep's case rules or CR-ended lines" if ignore_case else "CR-ended lines"))
            print(f"| {name} | `{match}` | {'ignored' if ignore_case else 'kept (/C)'} | {files} | {lines} | {matches} "
                  f"| {copied} | {grep_lines} | {grep_matches} | {rule_lines} | {rule_matches} | "
                  f"{'; '.join(reasons) or 'none'} |", flush=True)
    if args.strict and broken:
        sys.exit(1)


if __name__ == "__main__":
    main()

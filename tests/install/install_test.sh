#!/usr/bin/env bash
# Installs GX into a temporary prefix and checks what a user gets from it: the files in
# their places, a gx that finds its own ignore list, and a manual page that renders
# without warnings.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR SCREENSHOT_TOOL
set -uo pipefail

build=$1
source=$2
screenshot=$3
limit=30  # seconds any one run of gx may take; a run at its input's end needs far less

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

if ! cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

for f in bin/gx share/gx/GXIGNORE.DAT share/man/man1/gx.1; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/bin/gx" ] || fail "bin/gx is not executable"
[ ! -e "$prefix/bin/GXIGNORE.DAT" ] || fail "GXIGNORE.DAT is installed among the programs in bin/"
cmp -s "$source/data/GXIGNORE.DAT" "$prefix/share/gx/GXIGNORE.DAT" ||
  fail "the installed GXIGNORE.DAT differs from data/GXIGNORE.DAT"

# The sample list: every line ends in CR LF, no line is empty, and its entries are what
# the ignore test can see: upper case, no dot, in ascending byte order (the test stops
# at the first entry above the extension).
list=$source/data/GXIGNORE.DAT
LC_ALL=C awk '
  { if (substr($0, length($0)) != "\r") { print "line " NR " does not end in CR LF"; bad = 1 }
    sub(/\r$/, "") }
  /^[ \t]*$/ { print "line " NR " is empty"; bad = 1; next }
  /^[ \t]*\*/ { next }
  { e = $0; gsub(/^[ \t]+|[ \t]+$/, "", e); n++
    if (e !~ /^[0-9A-Z]+$/) { print "line " NR ": entry \"" e "\" can never match"; bad = 1 }
    if (n > 1 && (e "") <= (last "")) { print "line " NR ": entry " e " is not above " last; bad = 1 }
    last = e }
  END { if (n == 0) { print "no entries"; bad = 1 }
        exit bad }' "$list" || fail "data/GXIGNORE.DAT is not a list the ignore test can use"

# Runs a gx binary ($1) in a directory with no GXIGNORE.DAT, with a PATH that holds
# none, standard input at its end (every key then answers Esc, so the run ends by
# itself); leaves the output in $tmp/out and the exit code in $rc.
work=$tmp/work
empty=$tmp/empty-path
mkdir -p "$work" "$empty"
printf 'first line\r\nsay hello\r\nlast line\r\n' >"$work/a.txt"
missing='GXIGNORE.DAT does not exist on path... ignoring avoids'
run_gx() {
  (cd "$work" && timeout -k 5 "$limit" env -i PATH="$empty" TERM=xterm LANG=C.UTF-8 \
    "$1" '*.txt' hello </dev/null >"$tmp/out" 2>&1)
  rc=$?
}

run_gx "$prefix/bin/gx"
[ "$rc" -eq 0 ] || fail "installed gx ended with exit code $rc, not 0"
if grep -aqF "$missing" "$tmp/out"; then
  fail "installed gx did not find the GXIGNORE.DAT installed in share/gx"
fi

# The same binary with no share/gx beside its directory must say so: this is what makes
# the check above mean something.
mkdir -p "$tmp/alone"
cp "$prefix/bin/gx" "$tmp/alone/gx"
run_gx "$tmp/alone/gx"
[ "$rc" -eq 0 ] || fail "gx without a list ended with exit code $rc, not 0"
grep -aqF "$missing" "$tmp/out" ||
  fail "gx without a share/gx beside it did not report the missing GXIGNORE.DAT"

# On the screen, the installed list is the one in use: of the demo tree's six files
# the picture tool's search reads five, passing over the image.
if "$screenshot" --gx "$prefix/bin/gx" --demo "$source/tools/screenshot/demo" \
    --out "$tmp/shots" --text >"$tmp/shot.log" 2>&1; then
  grep -q '│ *5 Files searched' "$tmp/shots/gx-summary.txt" || {
    cat "$tmp/shots/gx-summary.txt"
    fail "the installed gx searched other than the five text files of the demo tree"
  }
else
  cat "$tmp/shot.log"
  fail "the picture tool could not run the installed gx"
fi

# The installed manual page renders through man with all of groff's warnings on (w), and
# passes mandoc's checker where that is present.
page=$prefix/share/man/man1/gx.1
if command -v man >/dev/null; then
  if ! MAN_DISABLE_SECCOMP=1 LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -E UTF-8 -l -Tutf8 -Z "$page" \
      >"$tmp/man.out" 2>"$tmp/man.err"; then
    fail "man -l could not render the installed page"
  fi
  if [ -s "$tmp/man.err" ]; then
    cat "$tmp/man.err"
    fail "man -l warned about the installed page"
  fi
  MAN_DISABLE_SECCOMP=1 LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q 'GXIGNORE.DAT' ||
    fail "the rendered page lacks its text"
else
  fail "man is not installed (tools/run-tests.sh installs man-db and groff-base)"
fi
if command -v mandoc >/dev/null; then
  mandoc -T lint -W warning "$page" || fail "mandoc -T lint warned about the page"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "install: all checks passed"

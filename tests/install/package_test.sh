#!/usr/bin/env bash
# Builds the Debian package with cpack and checks what apt would install from it,
# unpacked with dpkg-deb into a scratch root: its files in their places under /usr, its
# fields, and an installed gx that finds its own ignore list in /usr/share/gx.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
# Exit code 77 (skipped) only where cpack or dpkg-deb is missing.
set -uo pipefail

build=$1
source=$2
limit=30  # seconds any one run of gx may take

for tool in cpack dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (tools/run-tests.sh installs it)"
    exit 77
  fi
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if ! (cd "$build" && cpack -G DEB -B "$tmp/pkg") >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
fi
debs=("$tmp"/pkg/gx_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  ls -l "$tmp/pkg"
  echo "FAIL: not one gx_*.deb package"
  exit 1
fi
deb=${debs[0]}

# The fields apt reads.
[ "$(dpkg-deb -f "$deb" Package)" = gx ] || fail "the package is not named gx"
[ -n "$(dpkg-deb -f "$deb" Version)" ] || fail "the package has no version"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "the package does not depend on libc6"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture 2>/dev/null || dpkg-deb -f "$deb" Architecture)" ] ||
  fail "the package is for another architecture"

root=$tmp/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
for f in usr/bin/gx usr/share/gx/GXIGNORE.DAT usr/share/man/man1/gx.1; do
  [ -f "$root/$f" ] || fail "not in the package: /$f"
done
[ -x "$root/usr/bin/gx" ] || fail "/usr/bin/gx is not executable"
cmp -s "$source/data/GXIGNORE.DAT" "$root/usr/share/gx/GXIGNORE.DAT" ||
  fail "the packaged GXIGNORE.DAT differs from data/GXIGNORE.DAT"
cmp -s "$source/docs/gx.1" "$root/usr/share/man/man1/gx.1" || fail "the packaged page differs from docs/gx.1"
stray=$(cd "$root" && find . -type f ! -path ./usr/bin/gx ! -path ./usr/share/gx/GXIGNORE.DAT \
  ! -path ./usr/share/man/man1/gx.1)
[ -z "$stray" ] || fail "more in the package than the program, its list and its page: $stray"

# The unpacked gx, run where no other list is to be found, finds the one in share/gx:
# it passes over the listed extension and says nothing of a missing list.
work=$tmp/work
empty=$tmp/empty-path
mkdir -p "$work" "$empty"
printf 'say hello\r\n' >"$work/a.txt"
printf 'hello\r\n' >"$work/b.obj"
(cd "$work" && timeout -k 5 "$limit" env -i PATH="$empty" TERM=dumb "$root/usr/bin/gx" '*.*' hello \
  </dev/null >"$tmp/out" 2>"$tmp/err")
rc=$?
[ "$rc" -eq 0 ] || fail "the packaged gx ended with exit code $rc, not 0"
[ "$(cat "$tmp/out")" = "a.txt:1:say hello" ] || { cat "$tmp/out"; fail "the packaged gx did not pass over b.obj"; }
if grep -aq 'does not exist on path' "$tmp/err"; then
  fail "the packaged gx did not find /usr/share/gx/GXIGNORE.DAT"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "package: all checks passed"

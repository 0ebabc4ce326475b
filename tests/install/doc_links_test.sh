#!/usr/bin/env bash
# The README and the developers' notes link only to what exists: every relative link
# and picture names a file of the source tree, and every #anchor a heading of the file
# it points into (named as the repository's web view names headings).
# Usage: doc_links_test.sh SOURCE_DIR
set -uo pipefail

source=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The anchors of a Markdown file's headings: lower case, punctuation dropped, blanks
# made hyphens.
anchors() {
  sed -n 's/^#\{1,6\} \{1,\}//p' "$1" |
    LC_ALL=C.UTF-8 tr '[:upper:]' '[:lower:]' |
    LC_ALL=C.UTF-8 sed -e 's/[^[:alnum:] _-]//g' -e 's/ /-/g'
}

for doc in README.md docs/DEVELOPING.md; do
  [ -f "$source/$doc" ] || { fail "$doc is missing"; continue; }
  dir=$(dirname "$source/$doc")
  # Link targets: the part in parentheses after ](, outside code spans.
  targets=$(sed 's/`[^`]*`//g' "$source/$doc" | grep -o '](\([^)]*\))' | sed 's/^](\(.*\))$/\1/')
  [ -n "$targets" ] || fail "$doc has no links to check"
  while IFS= read -r target; do
    [ -n "$target" ] || continue
    case $target in http://* | https://* | mailto:*) continue ;; esac
    path=${target%%#*}
    anchor=
    [ "$path" != "$target" ] && anchor=${target#*#}
    file=$source/$doc
    if [ -n "$path" ]; then
      file=$dir/$path
      [ -e "$file" ] || { fail "$doc links to $path, which does not exist"; continue; }
    fi
    if [ -n "$anchor" ] && ! anchors "$file" | grep -qxF -- "$anchor"; then
      fail "$doc links to #$anchor, which no heading of ${path:-$doc} names"
    fi
  done <<<"$targets"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "doc links: all checks passed"

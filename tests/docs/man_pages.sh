#!/usr/bin/env bash
# The manual pages of docs/man/: each one formats without a warning from
# groff, has the sections every page has, a NAME line that man's indexer
# (lexgrog) reads, and is installed compressed by `cmake --install` where
# man finds it by name.
#
#   man_pages.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
build=$2
for tool in groff lexgrog man; do
    command -v "$tool" >/dev/null || { echo "no $tool here"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/pelv-man.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED ($page): $*"; failures=$((failures + 1)); }

pages=("$src"/docs/man/*.1)
for required in pelvane.1 pelvcnv.1; do
    [ -e "$src/docs/man/$required" ] || { echo "FAILED: docs/man/$required is missing"; failures=$((failures + 1)); }
done

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    { echo "FAILED: cmake --install"; cat "$work/install.log"; exit 1; }

for path in "${pages[@]}"; do
    page=${path##*/}
    name=${page%.1}
    warnings=$(groff -man -Tutf8 -ww -z "$path" 2>&1)
    [ -z "$warnings" ] || fail "groff warns: $warnings"
    for section in NAME SYNOPSIS DESCRIPTION; do
        grep -q "^\.SH \"*$section\"*\$" "$path" || fail "no $section section"
    done
    grep -qi "^\.TH \"*$name\"* 1 " "$path" || fail ".TH does not name $name in section 1"
    indexed=$(lexgrog "$path" 2>&1)
    [[ $indexed == *": \"$name - "* ]] || fail "lexgrog finds no NAME line: $indexed"
    # Installed compressed, as Debian installs manual pages: the same page.
    installed=$work/prefix/share/man/man1/$page.gz
    [ -e "$installed" ] || fail "not installed into share/man/man1 as $page.gz"
    [ -e "$installed" ] && ! gzip -dc "$installed" | cmp -s - "$path" && fail "$page.gz is not $page"
    found=$(MANPATH="$work/prefix/share/man" man -w "$name" 2>/dev/null)
    [ "$found" = "$installed" ] || fail "man -w $name finds \"$found\""
done
[ "$failures" -eq 0 ] && echo "${#pages[@]} manual pages checked"
[ "$failures" -eq 0 ]

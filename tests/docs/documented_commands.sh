#!/usr/bin/env bash
# Runs the commands that README.md and the guides in docs/ show, as
# written, so that none of them goes stale: every line of every ```sh
# block, and every command written inline in the text (`./scripts/...`,
# `sudo ...`, the stand-in tools' `--help`).  They run in a sandbox: the
# sysop's BBS (/sbbs) is a tree laid out by mkbbs in a scratch folder, the
# system a scratch root that dpkg and `cmake --install` write into, the
# downloads folder holds the packages of dist/.  A command the test cannot
# run is named below with the reason; a documented command that is
# neither run nor named fails the test, and so does a failing command.
#
#   documented_commands.sh SOURCE_DIR BIN_DIR
set -uo pipefail
src=$1
bin=$2
version=$(sed -n 's/^#define PELV_VERSION "\(.*\)"$/\1/p' "$bin/../generated/pelvane/version.h")
if [ ! -e "$src/dist/pelvane_${version}_amd64.deb" ]; then
    echo "no packages in $src/dist (scripts/package.sh makes them)"
    [ "${PELV_REQUIRE_PACKAGES:-}" = 1 ] && exit 1
    exit 77
fi

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/pelv-docs.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
root="$sandbox/root"
downloads="$sandbox/downloads"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$downloads"
touch "$root/var/lib/dpkg/status"
cp "$src"/dist/* "$downloads/"
"$bin/mkbbs" "$sandbox/sbbs" --node 1 >/dev/null || exit 1

# Shown in the documents, not run here.
declare -A not_run=(
    ["./scripts/test.sh"]="the test command itself; CI runs it (.ci/run)"
    ["./scripts/package.sh"]="the test command runs it before these tests, which use its packages"
)
# Keys for the commands that wait for a person.
declare -A keys=(
    ["./pelvane CONFIG"]='Q\r'
)

# The command as it runs in the sandbox.
sandboxed() {
    local c=$1
    c=${c#sudo }
    c=${c//dpkg -i /dpkg --force-not-root --root=\"\$root\" -i }
    c=${c//dpkg -r /dpkg --force-not-root --root=\"\$root\" -r }
    c=${c//\/usr\/bin\//\$root/usr/bin/}
    c=${c//\/sbbs\//\$sandbox/sbbs/}
    c=${c//\/tmp\/bbs/\$sandbox/bbs}
    c=${c//-B build/-B \"\$sandbox/build\"}
    c=${c//--build build/--build \"\$sandbox/build\"}
    c=${c//--install build/--install \"\$sandbox/build\" --prefix \"\$root/usr/local\"}
    c=${c//.\/build\/bin\//\$bin/}
    case "$c" in
    ./scripts/demo.sh) c="./scripts/demo.sh \"\$sandbox/demo\"" ;;
    ./scripts/screenshots.sh) c="./scripts/screenshots.sh \"\$sandbox/img\"" ;;
    mkbbs\ * | rundoor\ * | bbsnode\ *) c="\$bin/$c" ;;
    esac
    [ -n "${keys[$1]:-}" ] && c="printf '${keys[$1]}' | $c"
    printf '%s' "$c"
}

# The ```sh blocks of a document, one command per line (a line ending in
# a backslash goes on), blocks separated by a line "--".
blocks_of() {
    awk '/^```sh$/ { inside = 1; next }
         /^```/ { if (inside) print "--"; inside = 0; next }
         inside { if (sub(/\\$/, "")) { part = part $0; next } print part $0; part = "" }' "$1"
}

# Inline commands of a document's text.
inline_of() {
    awk '/^```/ { fence = !fence; next } !fence' "$1" |
        grep -o '`[^`]*`' | tr -d '`' |
        grep -E '^(\./scripts/|sudo |(mkbbs|rundoor|bbsnode) --help$)' | sort -u
}

failures=0
ran=0
declare -A done_commands=()

# Runs one recipe (commands in order, in one shell, from `start`).
run_recipe() {
    local doc=$1 start=$2; shift 2
    local script="$sandbox/recipe.sh" line
    {
        echo "set -e"
        printf 'root=%q sandbox=%q bin=%q\n' "$root" "$sandbox" "$bin"
        echo "export PATH=\"\$root/usr/bin:\$PATH\""
        # The documented builds share the machine with the other tests.
        echo "export CMAKE_BUILD_PARALLEL_LEVEL=\${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
        printf 'cd %q\n' "$start"
        for line in "$@"; do
            echo "echo \"\$ \"$(printf '%q' "$line")"
            echo "$(sandboxed "$line") </dev/null"
        done
    } >"$script"
    # Keys reach their command through the pipe, not through </dev/null.
    sed -i 's/^\(printf .*\) <\/dev\/null$/\1/' "$script"
    if ! (bash "$script" >"$sandbox/recipe.log" 2>&1); then
        [ -n "${VERBOSE:-}" ] && cat "$sandbox/recipe.log"
        echo "FAILED in $doc:"
        sed 's/^/    /' "$sandbox/recipe.log" | tail -20
        failures=$((failures + 1))
    elif [ -n "${VERBOSE:-}" ]; then
        cut -c1-160 "$sandbox/recipe.log"
    fi
    ran=$((ran + $#))
}

# Where a recipe starts: beside the packages when it names one.
start_of() {
    case "$*" in
    *pelvane_"$version"_* | *pelvane-"$version"-*) echo "$downloads" ;;
    *) echo "$src" ;;
    esac
}

run_document() {
    local doc=$1 line
    local -a recipe=()
    while IFS= read -r line; do
        if [ "$line" = "--" ]; then
            [ ${#recipe[@]} -gt 0 ] && run_recipe "$doc" "$(start_of "${recipe[@]}")" "${recipe[@]}"
            recipe=()
            continue
        fi
        [ -z "$line" ] && continue
        done_commands["$line"]=1
        if [ -n "${not_run[$line]:-}" ]; then
            echo "not run: $line (${not_run[$line]})"
            continue
        fi
        recipe+=("$line")
    done < <(blocks_of "$src/$doc")
    while IFS= read -r line; do
        [ -n "${done_commands[$line]:-}" ] && continue
        done_commands["$line"]=1
        if [ -n "${not_run[$line]:-}" ]; then
            echo "not run: $line (${not_run[$line]})"
            continue
        fi
        run_recipe "$doc" "$(start_of "$line")" "$line"
    done < <(inline_of "$src/$doc")
}

# The guide last: one of its commands removes the package again.
for doc in README.md docs/converter.md docs/sysop-guide.md; do
    run_document "$doc"
done

# A command shown in an indented block would escape this test.
if grep -nE '^    (cd |\./|sudo |cmake |tar |cp |mkdir |sh -c)' "$src/README.md" "$src"/docs/*.md; then
    echo "FAILED: commands in indented blocks; put them into \`\`\`sh blocks"
    failures=$((failures + 1))
fi
for line in "${!not_run[@]}"; do
    [ -n "${done_commands[$line]:-}" ] || { echo "FAILED: \"$line\" is listed here but no document shows it"; failures=$((failures + 1)); }
done
echo "$ran commands run, $failures failures"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Runs the commands that README.md and the guides in docs/ show, as
# written, so that none of them goes stale: every line of every ```sh
# block, and every command written inline in the text (`./scripts/...`,
# `sudo ...`, the stand-in tools' `--help`).  They run in a sandbox: a
# copy of the source tree (so that the builds they show are fresh ones,
# in the order a newcomer runs them: the source build, the demo, then the
# test command), the sysop's BBS (/sbbs) a tree laid out by mkbbs in a
# scratch folder, the system a scratch root that dpkg and `cmake --install`
# write into, the downloads folder holding the packages of dist/.  A
# command the test cannot run is named below with the reason; a documented
# command that is neither run nor named fails the test, and so does a
# failing command.
#
# The test command runs in the copy right after the source build, over a
# build folder configured by hand with the wrong options (tests off,
# sanitizers on), limited to its normal build and a few tests; it must
# set its options itself and really run those tests.
#
#   documented_commands.sh SOURCE_DIR BIN_DIR
set -uo pipefail
src=$1
bin=$2
# The test command's run below starts this suite again: not this test.
if [ -n "${PELV_DOCS_INNER:-}" ]; then
    echo "run by the test command that this test runs: not again"
    exit 77
fi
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
# The copy: the files git knows (committed or new), else all but builds.
copy="$sandbox/src"
mkdir -p "$copy"
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$src" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 cp --parents -t "$copy" 2>/dev/null)
else
    tar -C "$src" --exclude='./build*' --exclude=./dist --exclude=./.git -cf - . | tar -C "$copy" -xf -
fi
[ -x "$copy/scripts/test.sh" ] || { echo "could not copy the source tree"; exit 1; }
"$bin/mkbbs" "$sandbox/sbbs" --node 1 >/dev/null || exit 1

# Shown in the documents, not run here.
declare -A not_run=(
    ["./scripts/package.sh"]="the test command runs it before these tests, which use its packages"
)
# The test command's check: a quick group of tests, run over a build folder
# configured by hand with the wrong options.
inner_tests='^(smoke|startup)\.'
hand_configured="cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELV_TESTS=OFF -DPELV_SANITIZE=ON >/dev/null"
test_command_log="$sandbox/test-command.log"
# Keys for the commands that wait for a person.
declare -A keys=(
    ["./pelvane CONFIG"]='Q\r'
)

# The command as it runs in the sandbox.
sandboxed() {
    local c=$1
    c=${c#sudo }
    c=${c//dpkg -i /dpkg --force-not-root --log=/dev/null --root=\"\$root\" -i }
    c=${c//dpkg -r /dpkg --force-not-root --log=/dev/null --root=\"\$root\" -r }
    c=${c//\/usr\/bin\//\$root/usr/bin/}
    c=${c//\/sbbs\//\$sandbox/sbbs/}
    c=${c//\/tmp\/bbs/\$sandbox/bbs}
    c=${c//--install build-release/--install build-release --prefix \"\$root/usr/local\"}
    c=${c//.\/build\/bin\//\$bin/}
    case "$c" in
    ./scripts/demo.sh) c="./scripts/demo.sh \"\$sandbox/demo\"" ;;
    ./scripts/test.sh)
        c="$hand_configured && (PELV_DOCS_INNER=1 PELV_STAGES=normal PELV_TEST_REGEX='$inner_tests'"
        c+=" ./scripts/test.sh 2>&1 | tee \"$test_command_log\")"
        ;;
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
        echo "set -e -o pipefail"
        printf 'root=%q sandbox=%q bin=%q\n' "$root" "$sandbox" "$bin"
        echo "export PATH=\"\$root/usr/bin:\$PATH\""
        # The documented builds share the machine with the other tests.
        echo "export CMAKE_BUILD_PARALLEL_LEVEL=\${CMAKE_BUILD_PARALLEL_LEVEL:-4} PELV_JOBS=\${PELV_JOBS:-4}"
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

# Where a recipe starts: beside the packages when it names one; the
# Windows cross build in the source tree itself (the Wine tests use it, and
# a fresh one would take minutes); everything else in the copy.
start_of() {
    case "$*" in
    *pelvane_"$version"_* | *pelvane-"$version"-*) echo "$downloads" ;;
    *build-windows.sh*) echo "$src" ;;
    *) echo "$copy" ;;
    esac
}

# The test command, run right after the source build, ran its tests: as
# many as its normal build holds of that group, none missing, none failed,
# and the hand-made options were set right.
check_test_command() {
    local expected ran cache="$copy/build/CMakeCache.txt"
    if [ ! -s "$test_command_log" ]; then
        echo "FAILED: the test command of README.md was not run"
        return 1
    fi
    expected=$(cd "$copy/build" && ctest -N -R "$inner_tests" | sed -n 's/^Total Tests: //p')
    ran=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$test_command_log")
    if [ -z "$expected" ] || [ "$expected" -eq 0 ] || [ "$ran" != "$expected" ] ||
        grep -q "No tests were found" "$test_command_log"; then
        echo "FAILED: the test command ran ${ran:-no} tests of the $expected it has ($inner_tests):"
        tail -20 "$test_command_log" | sed 's/^/    /'
        return 1
    fi
    if ! grep -q '^PELV_TESTS:BOOL=ON$' "$cache" || ! grep -q '^PELV_SANITIZE:BOOL=OFF$' "$cache"; then
        echo "FAILED: the test command kept the hand-made options of build/:"
        grep -E '^PELV_(TESTS|SANITIZE):' "$cache" | sed 's/^/    /'
        return 1
    fi
    echo "the test command ran all $ran tests of $inner_tests after the source build"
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
    if [ "$doc" = README.md ]; then
        check_test_command || failures=$((failures + 1))
    fi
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

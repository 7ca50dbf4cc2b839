#!/bin/sh
# Builds a Release tree in build-bench/ and prints the benchmark table.
# Arguments are passed to pelvbench (for instance --runs 50, --only visit).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"

for tool in cmake c++; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "bench: $tool is needed (scripts/install-deps.sh installs it)" >&2
        exit 2
    fi
done
generator=""
if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi

log="$build/bench-build.log"
mkdir -p "$build"
echo "bench: building a Release tree in $build ..." >&2
# shellcheck disable=SC2086
if ! { cmake -S "$root" -B "$build" $generator -DCMAKE_BUILD_TYPE=Release \
        -DPELV_BENCH=ON -DPELV_TESTS=OFF -DPELV_SANITIZE=OFF &&
       cmake --build "$build" -j8 --target pelvbench; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "bench: the build failed (whole log: $log)" >&2
    exit 2
fi

for program in pelvane baja pelvbench bench_echo bench_idle bench_run; do
    if [ ! -x "$build/bin/$program" ]; then
        echo "bench: $build/bin/$program was not built" >&2
        exit 2
    fi
done

echo "bench: measuring (about 20 seconds) ..." >&2
# Bounded: pelvbench stops itself after 10 minutes; timeout is a second guard.
if command -v timeout >/dev/null 2>&1; then
    exec timeout 660 "$build/bin/pelvbench" "$@"
fi
exec "$build/bin/pelvbench" "$@"

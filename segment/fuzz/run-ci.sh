#!/bin/sh
# Builds the band split's fuzz target with clang (libFuzzer, ASan, UBSan) in
# build/s-fuzz and runs it from the seed corpus for at most two minutes.
# Exits non-zero when the fuzzer finds a crash, a hang, a leak or a
# difference from the reference splitter. FUZZ_SECONDS and FUZZ_RUNS
# override the budget.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="$root/build/s-fuzz"
seconds=${FUZZ_SECONDS:-110}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVANTREL_FUZZ=ON -DVANTREL_SANITIZE=ON >/dev/null
cmake --build "$build" --target segment_fuzz >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
set -- -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
if [ -n "${FUZZ_RUNS:-}" ]; then set -- "$@" -runs="$FUZZ_RUNS"; fi
"$build/segment/fuzz/segment_fuzz" "$@" "$work" "$here/corpus"

#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded device tests under ThreadSanitizer, each fuzz
# target for a bounded time, and last the normal build with warnings as errors.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fuzz_seconds=${YBEL_FUZZ_SECONDS:-60}
bash "$root/scripts/install-deps.sh"

run_ctest() {
  ctest --test-dir "$1" --output-on-failure -j "$(nproc)" "${@:2}"
}

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
bash "$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DYBEL_SANITIZE=ON \
  -DYBEL_BENCHMARKS=OFF -DYBEL_WERROR=ON
ASAN_OPTIONS=detect_leaks=1 \
  run_ctest "$root/build-asan"

echo "== ThreadSanitizer (device link)"
# Only the thread-using tests run here, so only they are built.
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DYBEL_TSAN=ON \
  -DYBEL_BENCHMARKS=OFF -DYBEL_WERROR=ON >/dev/null
mapfile -t tsan_targets < <(ctest --test-dir "$root/build-tsan" -N -L device | sed -n 's/^ *Test *#[0-9]*: //p')
cmake --build "$root/build-tsan" -j "$(nproc)" --target "${tsan_targets[@]}"
TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp" run_ctest "$root/build-tsan" -L device

if [ -d "$root/fuzz" ] && [ "$fuzz_seconds" -gt 0 ]; then
  echo "== Fuzzing (${fuzz_seconds} s per target)"
  CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DYBEL_FUZZERS=ON -DYBEL_BENCHMARKS=OFF >/dev/null
  cmake --build "$root/build-fuzz" --target ybel_fuzzers -j "$(nproc)"
  while IFS= read -r target; do
    corpus=$(mktemp -d)
    log=$(mktemp)
    echo "-- $(basename "$target")"
    rel=${target#"$root/build-fuzz/"}
    seeds="$root/$(dirname "$rel")/corpus"
    [ -d "$seeds" ] || seeds=""
    if ! "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        "$corpus" $seeds >"$log" 2>&1; then
      tail -n 60 "$log"
      echo "fuzz target $(basename "$target") failed" >&2
      exit 1
    fi
    grep -E '^stat::number_of_executed_units' "$log" || true
    rm -rf "$corpus" "$log"
  done < <(find "$root/build-fuzz/fuzz" -type f -executable -name "fuzz_*" 2>/dev/null | sort)
fi

echo "== Release build, warnings as errors"
bash "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYBEL_WERROR=ON
run_ctest "$root/build"

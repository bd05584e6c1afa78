#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan, UBSan and coverage over the
# whole tree) in build-fuzz, and runs each one for SECONDS seconds (default 30)
# on a copy of its seed corpus. Exits non-zero when any target finds a crash;
# the crashing inputs are kept in build-fuzz/findings/<target>/.
#   tools/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
build=$(realpath -m "${AGIF_FUZZ_BUILD:-build-fuzz}")  # absolute: the targets change their working folder
all_targets=(fuzz_state_file fuzz_palette_numbers fuzz_image_readers fuzz_gif_writer)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DAGIF_FUZZ=ON -DAGIF_TESTS=ON -DAGIF_SANITIZE=ON \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_seeds "${targets[@]}"

seeds="$build/fuzz-seeds"
rm -rf "$seeds"
"$build/bin/fuzz_seeds" "$seeds"

corpus_of() {
  case $1 in
    fuzz_state_file) echo state ;;
    fuzz_palette_numbers) echo palette ;;
    fuzz_image_readers) echo images ;;
    fuzz_gif_writer) echo gif ;;
  esac
}
max_len_of() {
  case $1 in
    fuzz_state_file) echo 20000 ;;
    fuzz_image_readers) echo 8192 ;;
    *) echo 4096 ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scratch=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
pids=()
for t in "${targets[@]}"; do
  bin="$build/bin/$t"
  [ -x "$bin" ] || { echo "$t: not built, skipped"; continue; }
  corpus="$scratch/$t"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  cp "$seeds/$(corpus_of "$t")"/* "$corpus"/
  mkdir -p "$scratch/work-$t"
  (
    AGIF_FUZZ_DIR="$scratch/work-$t" "$bin" -max_total_time="$seconds" -max_len="$(max_len_of "$t")" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$scratch/$t.log" 2>&1
  ) &
  pids+=("$!:$t")
done
for entry in "${pids[@]}"; do
  pid=${entry%%:*}
  t=${entry#*:}
  if wait "$pid"; then
    runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/$t.log" | grep -o '[0-9]*$' || echo '?')
    echo "$t: no crash in ${seconds}s, $runs executions"
  else
    failed=1
    echo "$t: CRASH (inputs kept in $build/findings/$t/)"
    grep -v -e '^WrGIF:' "$scratch/$t.log" | tail -60
  fi
done
exit $failed

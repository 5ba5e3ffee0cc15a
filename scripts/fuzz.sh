#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one for SECONDS (default 60)
# on its seed corpus in fuzz/corpus/<target>/. Inputs it finds go to build-fuzz/corpus/<target>/, a
# failing input to build-fuzz/findings/. Exits non-zero on the first target that finds something.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets: catalogue password_list base_file strong_file tokenizer cipher csv keepass_xml)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(catalogue password_list base_file strong_file tokenizer cipher csv keepass_xml)

bash scripts/install-deps.sh program fuzz
cxx=$(command -v clang++ || command -v clang++-14)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$cxx" -DTARNWICK_FUZZ=ON -DTARNWICK_GUI=OFF -DTARNWICK_TESTS=OFF \
  -DTARNWICK_BENCH=OFF -DTARNWICK_WERROR=ON >/dev/null
ninja -C build-fuzz $(printf 'fuzz_%s ' "${targets[@]}")

mkdir -p build-fuzz/findings
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target"
  log="build-fuzz/fuzz_$target.log"
  status=0
  extra=()
  # The base reader decrypts in 4 KiB chunks: its inputs must grow well past one, and soon.
  [ "$target" = base_file ] && extra=(-max_len=65536 -len_control=20)
  build-fuzz/fuzz/"fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=20 "${extra[@]}" \
    -artifact_prefix="build-fuzz/findings/$target-" "build-fuzz/corpus/$target" "fuzz/corpus/$target" \
    >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  if ((status != 0)); then
    tail -n 60 "$log"
    echo "fuzz_$target: FINDING after ${runs:-?} runs; the input is in build-fuzz/findings/" >&2
    exit 1
  fi
  echo "fuzz_$target: ${seconds} s, ${runs} runs, ${rate} exec/s, corpus $(ls "build-fuzz/corpus/$target" | wc -l) inputs"
done

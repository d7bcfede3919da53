#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang's libFuzzer (address and undefined-behaviour
# sanitizers on) and runs a campaign: each target for SECONDS, at most JOBS targets at a time.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      (default: 60 seconds, every target)
#   JOBS=4 scripts/fuzz.sh 600 scene timeline
#
# Each target starts from its committed corpus (fuzz/corpus/<target>/) and keeps what it learns
# in build/fuzz/corpus/<target>/. A crash, leak, hang or unexpected exception is written into
# fuzz/corpus/<target>/ as crash-*, leak-*, timeout-* or oom-*: fix the fault and commit the file,
# and from then on every build replays it (ctest -L fuzz). Logs with libFuzzer's figures go to
# build/fuzz/logs/<target>.log. Exits 1 when any target found something.
set -euo pipefail

cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
jobs=${JOBS:-4}

# clang and libFuzzer are needed here only, not by the ordinary build (scripts/install-deps.sh).
packages=(clang libfuzzer-14-dev cmake ninja-build libsimdjson-dev libglm-dev libcli11-dev)
missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]} > 0)); then
  if [[ "$(id -u)" -eq 0 ]]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  else
    echo "fuzz: missing Debian packages: ${missing[*]}" >&2
    echo "fuzz: run:  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
  -DZOQ_LIBFUZZER=ON -DZOQ_BUILD_TESTS=OFF -DZOQ_WERROR=OFF \
  "-DCMAKE_CXX_FLAGS=-O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  > /dev/null
cmake --build build/fuzz -j "${BUILD_JOBS:-$jobs}"

if (($# == 0)); then
  set -- $(cd fuzz/targets && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//')
fi
mkdir -p build/fuzz/logs

run_one() {
  local target=$1 seconds=$2
  mkdir -p "build/fuzz/corpus/$target"
  # Found inputs are written straight into the committed corpus, as regression inputs.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build/fuzz/fuzz/zoq_fuzz_$target" "build/fuzz/corpus/$target" "fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="fuzz/corpus/$target/" > "build/fuzz/logs/$target.log" 2>&1
}
export -f run_one

status=0
printf '%s\n' "$@" | xargs -P "$jobs" -I{} bash -c 'run_one "$1" "$2" || { echo "fuzz: $1 found a fault (see build/fuzz/logs/$1.log)"; exit 1; }' _ {} "$seconds" || status=1

for target in "$@"; do
  log="build/fuzz/logs/$target.log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo "?")
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo "?")
  printf '%-16s executions %-10s coverage %-6s features %s\n' "$target" "$runs" "$cov" "$ft"
done
exit $status

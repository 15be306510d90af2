#!/usr/bin/env bash
# Builds a libFuzzer target with clang and runs it for SECONDS (default 600):
#   fuzz/run.sh [datapacket|csvopen|jsonopen|bimimport|libraries|routes] [SECONDS] [libFuzzer options...]
# The seeds of fuzz/corpus/TARGET are copied into fuzz/corpus-run/TARGET, which grows as
# the fuzzer finds new inputs; crash inputs land in fuzz/corpus-run/TARGET-artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${1:-} =~ ^[0-9]+$ ]]; then set -- datapacket "$@"; fi # the older form: run.sh SECONDS
target=${1:-datapacket}
seconds=${2:-600}
if [ ! -f "fuzz/fuzz_$target.cpp" ]; then
  echo "unknown target '$target' (datapacket, csvopen, jsonopen, bimimport, libraries, routes)" >&2
  exit 2
fi
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -G Ninja -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDORVO_FUZZ=ON -DDORVO_BUILD_UI=OFF -DDORVO_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
fi
cmake --build build-fuzz --target "fuzz_$target"
run=fuzz/corpus-run/$target
mkdir -p "$run" "$run-artifacts"
cp -n fuzz/corpus/"$target"/* "$run"/ 2>/dev/null || true
dict=()
[ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
./build-fuzz/fuzz_"$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 -timeout=20 \
  -artifact_prefix="$run-artifacts/" "${dict[@]}" "$run" "${@:3}"

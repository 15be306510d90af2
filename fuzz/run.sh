#!/usr/bin/env bash
# Builds the data-packet fuzz target with clang and runs it for SECONDS (default 600).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -G Ninja -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDORVO_FUZZ=ON -DDORVO_BUILD_UI=OFF -DDORVO_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
fi
cmake --build build-fuzz --target fuzz_datapacket
mkdir -p fuzz/corpus-run
cp -n fuzz/corpus/* fuzz/corpus-run/ 2>/dev/null || true
./build-fuzz/fuzz_datapacket -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 \
  -dict=fuzz/datapacket.dict fuzz/corpus-run "${@:2}"

#!/usr/bin/env bash
# Set up, build and start the program on the demo file; without a display, print its summary.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
# The program saves every change at once: it works on a copy, so the shipped sample stays as it is.
demo=build/demo.dorvo
cp samples/demo.dorvo "$demo"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/dorvo "$demo" "$@"
fi
exec ./build/dorvo-cli summary "$demo"

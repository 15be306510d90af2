#!/usr/bin/env bash
# Set up, build and start the program on the demo file; without a display, print its summary.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
demo=samples/demo.dorvo
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  if [ -f "$demo" ]; then exec ./build/dorvo "$demo" "$@"; else exec ./build/dorvo "$@"; fi
fi
if ./build/dorvo-cli 2>&1 | grep -q '^  summary'; then
  exec ./build/dorvo-cli summary "$demo"
fi
echo "No display available: start ./build/dorvo on a desktop." >&2

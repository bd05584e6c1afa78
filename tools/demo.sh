#!/usr/bin/env bash
# Sets a machine up, builds agif and runs its demo: an animation from the
# sample frames that ship with it, written to ./demo.gif.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target agif agstill agmotion pm
"$root/build/bin/agif" demo -o "${1:-demo.gif}"

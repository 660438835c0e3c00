#!/usr/bin/env bash
# Installs what is missing, builds the service and starts it in the foreground on
# port 18080 (arguments are passed on: scripts/run.sh -addr 127.0.0.1:18080).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
build=${QUORVEL_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target quorvel
mkdir -p out
cd out
exec ../"$build"/quorvel "$@"

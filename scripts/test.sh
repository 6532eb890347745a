#!/usr/bin/env bash
# Installs what is missing, builds Duolex and runs its tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure

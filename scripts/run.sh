#!/usr/bin/env bash
# Installs what is missing, builds Duolex and starts it. It needs a display:
# a desktop session, or a virtual one (xvfb-run -a bash scripts/run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Duolex is built (build/bin/duolex) but there is no display to show its windows on." >&2
  echo "Start it from a desktop session, or compare without windows: bash scripts/diff-samples.sh" >&2
  exit 2
fi
exec build/bin/duolex

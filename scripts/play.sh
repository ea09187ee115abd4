#!/usr/bin/env bash
# Builds Brinefall (release; the game and its assets, no tests or benchmarks) and starts the game.
# Arguments are passed to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset play >/dev/null
cmake --build --preset play
exec build/play/game/brinefall "$@"

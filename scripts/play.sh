#!/usr/bin/env bash
# Builds Brinefall (release) and starts the game. Arguments are passed to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/game/brinefall "$@"

#!/usr/bin/env bash
# Builds the navigation mesh of every level layout ahead of time and stores it beside the
# scenes, so a level starts without the ~0.6 s Recast build. A mesh is keyed by a hash of its
# geometry: after a change to a scene the old files are simply not used (the game builds and
# caches the mesh on first load), so run this again after regenerating the scenes.
#   tools/bake-navmeshes.sh [path/to/pillion]
set -euo pipefail
cd "$(dirname "$0")/.."
pillion=${1:-build/release/app/pillion}
out=assets/scenes
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -f "$out"/navmesh-*.bin
for level in 1 2 3 4 5 6 7 8 9 10; do
  printf 'prefs-set LevelLoad %d\nlaunch 1\nframes 2\n' "$level" |
    PILLION_ASSETS="$PWD/assets" "$pillion" scenario - --data-dir "$work" >/dev/null
done
printf 'launch 0\nframes 2\n' | PILLION_ASSETS="$PWD/assets" "$pillion" scenario - --data-dir "$work" >/dev/null
cp "$work"/navcache/navmesh-*.bin "$out"/ 2>/dev/null || true
ls -l "$out"/navmesh-*.bin

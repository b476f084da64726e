#!/usr/bin/env bash
# Runs the player on the demo game: usage examples/demo/run.sh BUILD_DIR
# The demo has no package yet, so this boots the player without one, in deterministic frames,
# on a fresh data folder that is removed afterwards. Exits with the player's status.
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
player="$1/apps/hostwerk-player"
if [ ! -x "$player" ]; then
  echo "$0: no player at $player (build the hostwerk-player target first)" >&2
  exit 2
fi

data="$(mktemp -d "${TMPDIR:-/tmp}/hostwerk-demo.XXXXXX")"
trap 'rm -rf "$data"' EXIT

echo "== hostwerk-player --fast --frames 60 --data $data"
"$player" --fast --frames 60 --data "$data"
status=$?
echo "== player exited with status $status"
exit $status

#!/usr/bin/env bash
# The demo game, end to end: usage examples/demo/run.sh BUILD_DIR
#
# Builds the game's package with the tools (the script bundle, the asset bundles with their
# manifest, the descriptor set of its messages, the game's data files, then an Android
# package), and boots it with the player in Android mode from a fresh data folder: extraction
# with its progress, patch selection, the manifest load, Main.main, a message encoded and
# decoded with pb, a "LoadingEnd", a 1,000-entry scroll list from the "UI/List" bundle paged
# with Next (its centred entries logged), a login panel loaded from the "UI/Login" bundle with its script table (Awake,
# Start, a few Updates, a click on its button, the bundle's unload), a reboot asked for by the
# scripts, Main.main again, and a quit. Exits 0 when all of that happened without an error
# line, 1 otherwise. With WINDOW=1 in the environment the player also shows the game in a
# window.
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build="$1"
player="$build/apps/hostwerk-player"
pack="$build/apps/hostwerk-pack"
for tool in "$player" "$pack"; do
  if [ ! -x "$tool" ]; then
    echo "$0: no $(basename "$tool") in $build/apps (build the hostwerk-player and hostwerk-pack targets first)" >&2
    exit 2
  fi
done
demo="$(cd "$(dirname "$0")" && pwd)"

work="$(mktemp -d "${TMPDIR:-/tmp}/hostwerk-demo.XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "== building the demo package"
"$pack" lua "$demo/lua" "$work/content" || exit 1
"$pack" bundles "$demo/bundles" "$work/content" || exit 1
"$pack" proto "$demo/proto" "$work/content/proto/demo.pb" || exit 1
cp -R "$demo/data/." "$work/content/" || exit 1
"$pack" app --content "$work/content" --base-id 1 --patch-id 1 --out "$work/demo.apk" || exit 1

window=()
if [ "${WINDOW:-}" = 1 ]; then window=(--window); fi
echo "== hostwerk-player --package demo.apk --platform android ${window[*]} (fresh data folder)"
"$player" --package "$work/demo.apk" --platform android --data "$work/data" --fast --frames 3000 "${window[@]}" | tee "$work/out.txt"
status=${PIPESTATUS[0]}
echo "== player exited with status $status"

missing=0
expect() {
  if ! grep -qF -- "$1" "$work/out.txt"; then
    echo "demo: expected to see: $1" >&2
    missing=1
  fi
}
expect "------> extract start <------"
expect "正在解压:("
expect "patchRoot:"
expect "set AssetBundleManifestObject"
expect "demo: Main.main"
expect "demo: pb round trip, "
expect "[loading] done"
expect "demo: list of 1000 entries with 4 items"
expect "demo: centred entry 2"
expect "demo: Next -> entry 3"
expect "demo: centred entry 3"
expect "demo: Next -> entry 5"
expect "demo: centred entry 5"
expect "demo: panel Awake"
expect "demo: panel Start"
expect "demo: panel Update"
expect "demo: clicked Ok"
expect "demo: unloaded ui/login"
expect "------> OnReboot <------"
expect "demo: hello from Game.lua (after the reboot)"
expect "demo: quitting"
if [ "$(grep -cF "demo: Main.main" "$work/out.txt")" -ne 2 ]; then
  echo "demo: expected Main.main twice (before and after the reboot)" >&2
  missing=1
fi
if grep -qF "[error]" "$work/out.txt"; then
  echo "demo: the player logged errors" >&2
  missing=1
fi
if [ "$status" -ne 0 ] || [ "$missing" -ne 0 ]; then
  echo "== the demo did not run through" >&2
  exit 1
fi
echo "== the demo booted, rebooted and quit"

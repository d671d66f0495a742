#!/usr/bin/env bash
# The viewer started in a desktop session (not root, XDG_RUNTIME_DIR set) on the sample prints
# nothing: runs it offscreen for a few seconds, long enough for the renderer to start and show the
# first article, and fails on any byte it wrote to stderr or stdout.
# Usage: QuietStartTest.sh BREV SAMPLE_DIR
set -euo pipefail
brev=$1
sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/run"
mkdir "$work/dict"
cp -r "$sample/brev" "$work/dict/"
chmod 700 "$work/run"

run=()
if [ "$(id -u)" -eq 0 ]; then
  # As root the viewer says that the sandbox is off; a user's start is what is checked.
  chown -R nobody:nogroup "$work"
  chmod 755 "$work"
  run=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

cd "$work/dict"
status=0
"${run[@]}" env -i HOME="$work/home" XDG_RUNTIME_DIR="$work/run" PATH=/usr/bin:/bin LANG=C.UTF-8 \
  QT_QPA_PLATFORM=offscreen timeout -s KILL 8 "$brev" >"$work/out" 2>&1 || status=$?
# Killed by the time limit (137) is the expected end: the window never closes by itself.
if [ "$status" -ne 137 ]; then
  echo "the viewer ended early with status $status" >&2
  cat "$work/out" >&2
  exit 1
fi
if [ -s "$work/out" ]; then
  echo "the viewer printed:" >&2
  cat "$work/out" >&2
  exit 1
fi

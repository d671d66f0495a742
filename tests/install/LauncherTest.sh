#!/usr/bin/env bash
# The desktop launcher from the build tree, with a stand-in viewer that prints its arguments and a
# stand-in notifier that records what it was asked to show: where the launcher finds its data
# folder (the same place brevdict installs to), and how it says that it cannot make one.
# Usage: LauncherTest.sh LAUNCHER BREVDICT SAMPLE_DIR
set -euo pipefail
launcher=$1
brevdict=$2
sample=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

mkdir -p "$scratch/bin" "$scratch/stubs" "$scratch/home"
cp "$launcher" "$scratch/bin/brev-launch"
printf '#!/bin/sh\necho "$*"\n' >"$scratch/bin/brev"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/notified"\n' "$scratch" >"$scratch/stubs/notify-send"
chmod +x "$scratch/bin/brev" "$scratch/stubs/notify-send"
run() { env -i PATH="$scratch/stubs:/usr/bin:/bin" HOME="$scratch/home" "$@"; }

# A ".." after a link leaves the link's target, for the launcher and for brevdict alike.
mkdir -p "$scratch/a" "$scratch/b/c"
ln -s "$scratch/b/c" "$scratch/a/link"
xdg=$scratch/a/link/../data
expected=$(readlink -f "$scratch/b")/data/brev
out=$(run XDG_DATA_HOME="$xdg" "$scratch/bin/brev-launch" --version) || fail "the launcher failed"
[ "$out" = "-C $expected --version" ] || fail "the launcher started the viewer with: $out (not -C $expected)"
[ -d "$expected" ] || fail "the launcher did not make $expected"
[ ! -e "$scratch/data" ] || fail "the launcher made the folder the text of the path names"
out=$(run XDG_DATA_HOME="$xdg" "$brevdict" install-dict --yes "$sample" </dev/null) || fail "install-dict failed"
[[ "$out" == *" in $expected/brev;"* ]] || fail "install-dict installed elsewhere: $out"
[ -f "$expected/brev/brev.ogl" ] || fail "no dictionary where the launcher looks"

# A data folder that cannot be made: said on standard error and on the desktop, and no viewer.
touch "$scratch/file"
rm -f "$scratch/notified"
status=0
out=$(run XDG_DATA_HOME="$scratch/file" "$scratch/bin/brev-launch" --version 2>"$scratch/err") || status=$?
[ $status -ne 0 ] || fail "the launcher went on without a data folder"
[ -z "$out" ] || fail "the viewer was started: $out"
grep -q "brev-launch: cannot create the data folder $scratch/file/brev" "$scratch/err" ||
    fail "no error on standard error: $(cat "$scratch/err")"
grep -qx "Не удалось создать папку данных $scratch/file/brev" "$scratch/notified" 2>/dev/null ||
    fail "nothing was shown on the desktop: $(cat "$scratch/notified" 2>/dev/null)"
# Without a notifier the error still reaches standard error.
rm "$scratch/stubs/notify-send"
status=0
run XDG_DATA_HOME="$scratch/file" "$scratch/bin/brev-launch" --version >/dev/null 2>"$scratch/err" || status=$?
[ $status -ne 0 ] && grep -q "cannot create the data folder" "$scratch/err" || fail "without a notifier: $(cat "$scratch/err")"

[ $failures -eq 0 ] || exit 1
echo "the launcher finds its data folder as brevdict does and says when it cannot make it"

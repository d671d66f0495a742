#!/usr/bin/env bash
# One viewer per data folder over the session bus, driven as a user or the desktop would: the
# real brev started twice, org.freedesktop.Application called with gdbus, the selection put there
# with xclip or a stub wl-paste, the desktop portal played by python3-dbusmock. Each case runs on
# a session bus of its own (dbus-run-session), so cases run side by side.
# Usage: InstanceTest.sh BREV SAMPLE_DIR CASE
set -euo pipefail
brev=$1
sample=$2
case_name=$3

if [ -z "${BREV_TEST_IN_SESSION:-}" ]; then
    export BREV_TEST_IN_SESSION=1
    exec dbus-run-session -- "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

scratch=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null || true; kill -KILL "$p" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QTWEBENGINE_DISABLE_SANDBOX=1 XDG_RUNTIME_DIR=$scratch/run
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/.local/share
mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
app=test.brev.Brev
path=/test/brev/Brev

# A data folder with the sample dictionary.
folder() {
    mkdir -p "$1"
    cp -r "$sample/brev" "$1/"
}

# The history as text, one entry a line (the file is Windows-1251 or UTF-8 with its mark).
history() {
    local f=$1/CFiles/history.trv
    [ -f "$f" ] || return 0
    if [ "$(head -c3 "$f" | od -An -tx1 | tr -d ' ')" = efbbbf ]; then
        tail -c +4 "$f" | tr -d '\r'
    else
        iconv -f CP1251 -t UTF-8 "$f" | tr -d '\r'
    fi
}
# Waits up to 20 s for a condition.
wait_for() {
    local i
    for i in $(seq 200); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    return 1
}
owners() { gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.ListNames | grep -o "'$app[^']*'" | sort; }
owner_pid() {
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.GetConnectionUnixProcessID "$1" 2>/dev/null | sed -n 's/^(uint32 \([0-9]*\),)$/\1/p'
}
# Starts a viewer in the background, its pid in $started.
start() {
    "$brev" "$@" 2>>"$scratch/viewer.err" &
    started=$!
    pids+=("$started")
    disown "$started"
}
# The first viewer, in the default data folder, once it holds the application id.
start_first() {
    start -C "$data" "$@"
    first=$started
    wait_for '[ "$(owner_pid $app)" = "$first" ]' || { fail "the first viewer did not claim $app"; exit 1; }
}
# A second start: must end with status $1 within 10 s; its stderr is in $scratch/second.err.
second() {
    local want=$1 status=0
    shift
    timeout 10 "$brev" -C "$data" "$@" 2>"$scratch/second.err" || status=$?
    [ "$status" = "$want" ] || fail "brev $* ended with $status, not $want: $(cat "$scratch/second.err")"
}
# Fails unless the history of the default folder becomes $1 (entries joined by spaces).
expect_history() {
    expected="$1 "
    wait_for '[ "$(history "$data" | tr "\n" " ")" = "$expected" ]' ||
        fail "$2: the history is «$(history "$data" | tr '\n' ' ')», not «$1 »"
}
# gdbus on the running viewer; its stderr in $scratch/call.err.
call() { gdbus call --session -d $app -o $path -m "$@" 2>"$scratch/call.err"; }
refused() {
    if call "$@" >/dev/null; then fail "not refused: $*"; fi
    grep -q 'GDBus.Error:' "$scratch/call.err" || fail "no D-Bus error for $*: $(cat "$scratch/call.err")"
}

data=$XDG_DATA_HOME/brev
folder "$data"

case $case_name in
handover)
    # The second start hands its word over and ends; the first shows it, and its history gets
    # the one headword it left.
    start_first
    second 0 --lookup автобус
    expect_history "А" "one lookup"
    [ "$(owners)" = "'$app'" ] || fail "more than one viewer: $(owners)"
    # The first went to the word: the next lookup leaves it.
    second 0 --lookup арбуз
    expect_history "АВТОБУС А" "the second lookup"
    # A plain start only raises the window; a word that is no word is refused and changes nothing.
    second 0
    second 1 --lookup "   "
    grep -q 'brev: ' "$scratch/second.err" || fail "a refused word says nothing"
    kill -0 "$first" || fail "the first viewer is gone"
    expect_history "АВТОБУС А" "after the refusals"
    ;;
folders)
    # Another folder is another viewer, under a name of its own; the same folder by another path
    # (a link) is the same viewer.
    start_first
    folder "$scratch/b"
    start -C "$scratch/b"
    other=$started
    wait_for '[ "$(owners | wc -l)" = 2 ]' || fail "no second viewer for another folder: $(owners)"
    ln -s "$data" "$scratch/link"
    timeout 10 "$brev" -C "$scratch/link" --lookup автобус 2>/dev/null || fail "a start through a link did not hand over"
    expect_history "А" "the lookup through a link"
    kill -0 "$other" || fail "the viewer of the other folder is gone"
    [ -z "$(history "$scratch/b")" ] || fail "the other folder's viewer got the lookup"
    ;;
methods)
    start_first
    call org.freedesktop.Application.Activate '{"desktop-startup-id": <"test_TIME0">}' >/dev/null || fail "Activate: $(cat "$scratch/call.err")"
    call org.freedesktop.Application.ActivateAction lookup '[<"автобус">]' '{}' >/dev/null || fail "ActivateAction lookup: $(cat "$scratch/call.err")"
    expect_history "А" "ActivateAction lookup"
    call org.freedesktop.Application.Open "['brev-lookup:%D0%B0%D1%80%D0%B1%D1%83%D0%B7']" '{}' >/dev/null || fail "Open: $(cat "$scratch/call.err")"
    expect_history "АВТОБУС А" "Open"
    call test.brev.Brev.Lookup.Lookup абзац >/dev/null || fail "Lookup: $(cat "$scratch/call.err")"
    expect_history "АРБУЗ АВТОБУС А" "Lookup"
    ;;
refusals)
    # Bad requests: each refused with a D-Bus error, none changes the history.
    start_first
    refused test.brev.Brev.Lookup.Lookup ''
    refused test.brev.Brev.Lookup.Lookup '   '
    refused test.brev.Brev.Lookup.Lookup "$(printf 'сло\001во')"
    refused test.brev.Brev.Lookup.Lookup "$(head -c 600 /dev/zero | tr '\0' 'a')"
    refused org.freedesktop.Application.ActivateAction lookup "[<b'\xd0\xff'>]" '{}'
    refused org.freedesktop.Application.ActivateAction lookup '[]' '{}'
    refused org.freedesktop.Application.ActivateAction lookup '[<"а">, <"б">]' '{}'
    refused org.freedesktop.Application.ActivateAction lookup '[<42>]' '{}'
    refused org.freedesktop.Application.ActivateAction open-file '[<"/etc/passwd">]' '{}'
    for uri in 'brev-lookup:/etc/passwd' 'brev-lookup:///etc/passwd' 'brev-lookup://host/word' \
        'brev-lookup:%2Fetc%2Fpasswd' 'brev-lookup:word?x=1' 'brev-lookup:%FF%FE' 'brev-lookup:' \
        'file:///etc/passwd' 'https://brev.test/'; do
        refused org.freedesktop.Application.Open "['$uri']" '{}'
    done
    # One bad URI among good ones refuses them all.
    refused org.freedesktop.Application.Open "['brev-lookup:абзац', 'file:///etc/passwd']" '{}'
    # Ten megabytes in one string (more than a command line takes), and bytes that are no UTF-8
    # where the word should be: sent from Python.
    /usr/bin/python3 - "$app" "$path" <<'PY' || fail "a 10 MB word or bytes in its place were not refused"
import sys, dbus
lookup = dbus.SessionBus().get_object(sys.argv[1], sys.argv[2]).get_dbus_method('Lookup', 'test.brev.Brev.Lookup')
for arg, signature, want in (('а' * (10 * 1024 * 1024), 's', 'InvalidArgs'), (b'\xd0\xff', 'ay', 'UnknownMethod')):
    try:
        lookup(arg, signature=signature, timeout=20)
        sys.exit('accepted')
    except dbus.exceptions.DBusException as e:
        if not e.get_dbus_name().endswith('.' + want):
            sys.exit(e.get_dbus_name())
PY
    # A good request still goes through, and only it reached the history.
    call test.brev.Brev.Lookup.Lookup абзац >/dev/null || fail "Lookup: $(cat "$scratch/call.err")"
    call test.brev.Brev.Lookup.Lookup арбуз >/dev/null || fail "Lookup: $(cat "$scratch/call.err")"
    expect_history "АБЗАЦ А" "after the bad requests"
    kill -0 "$first" || fail "the viewer did not survive the bad requests"
    ;;
takeover)
    # A killed viewer: the next start becomes the viewer. A hung one: the next start gives up on
    # it within the call's time limit and takes the name over.
    start_first
    kill -KILL "$first"
    wait_for '! kill -0 $first 2>/dev/null' || fail "the first viewer did not end"
    start -C "$data" --lookup автобус
    replacement=$started
    wait_for '[ "$(owner_pid $app)" = "$replacement" ]' || fail "no new viewer after a killed one"
    expect_history "А" "the lookup of the new viewer"
    kill -STOP "$replacement"
    begun=$(date +%s%N)
    start -C "$data" --lookup арбуз
    third=$started
    wait_for '[ "$(owner_pid $app)" = "$third" ]' || fail "the name was not taken from a hung viewer"
    waited=$((($(date +%s%N) - begun) / 1000000))
    [ "$waited" -lt 6000 ] || fail "taking the name over took $waited ms"
    kill -0 "$third" || fail "the start that took the name over is gone"
    ;;
selection-x11)
    # The primary selection on X11, put there by xclip on a display of the test's own.
    Xvfb -displayfd 1 -nolisten tcp -screen 0 800x600x24 >"$scratch/display" 2>/dev/null &
    pids+=($!)
    disown $!
    wait_for '[ -s "$scratch/display" ]' || { fail "Xvfb did not start"; exit 1; }
    export DISPLAY=:$(head -1 "$scratch/display") QT_QPA_PLATFORM=xcb
    # Nothing selected and no viewer running: said, and nothing started.
    second 1 --lookup-selection
    grep -q 'no word is selected' "$scratch/second.err" || fail "no selection, no viewer: $(cat "$scratch/second.err")"
    [ -z "$(owners)" ] || fail "a start without a selection left a viewer"
    start_first
    second 1 --lookup-selection
    grep -q 'no word is selected' "$scratch/second.err" || fail "no selection: $(cat "$scratch/second.err")"
    printf '  «Автобус», — сказал он.' | xclip -quiet -selection primary >/dev/null 2>&1 &
    pids+=($!)
    disown $!
    sleep 0.3
    second 0 --lookup-selection
    expect_history "А" "the selection"
    second 0 --lookup арбуз
    expect_history "АВТОБУС А" "the word of the selection"
    ;;
selection-wayland)
    # Wayland: the primary selection through wl-paste (a stub here) when the compositor offers
    # one, the clipboard when it does not.
    mkdir -p "$scratch/bin"
    cat >"$scratch/bin/wl-paste" <<'STUB'
#!/bin/sh
for a in "$@"; do
    if [ "$a" = --primary ]; then
        [ -f "$WL_STUB/primary" ] || { echo "wl-paste: primary selection is not supported" >&2; exit 1; }
        exec cat "$WL_STUB/primary"
    fi
done
exec cat "$WL_STUB/clipboard"
STUB
    chmod +x "$scratch/bin/wl-paste"
    export PATH=$scratch/bin:$PATH WAYLAND_DISPLAY=brev-test-none WL_STUB=$scratch
    printf '"Арбуз!" ' >"$scratch/primary"
    printf '\n\tабзац, а\n' >"$scratch/clipboard"
    start_first
    second 0 --lookup-selection
    expect_history "А" "the primary selection"
    rm "$scratch/primary"
    second 0 --lookup-selection
    expect_history "АРБУЗ А" "the clipboard in place of a primary selection"
    printf 'автобус' >"$scratch/clipboard"
    second 0 --lookup-clipboard
    printf ' \n' >"$scratch/clipboard"
    second 1 --lookup-clipboard
    grep -q 'the clipboard holds no word' "$scratch/second.err" || fail "an empty clipboard: $(cat "$scratch/second.err")"
    second 0 --lookup арбуз
    expect_history "АВТОБУС АБЗАЦ АРБУЗ А" "the clipboard"
    ;;
portal)
    # The desktop portal's GlobalShortcuts: the shortcut is bound once, and its activation looks
    # the selection up.
    /usr/bin/python3 -m dbusmock --session --template "$(dirname "$0")/GlobalShortcutsPortal.py" >"$scratch/portal.log" 2>&1 &
    pids+=($!)
    disown $!
    wait_for 'gdbus introspect --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop >/dev/null 2>&1' ||
        { fail "the mock portal did not start"; exit 1; }
    mkdir -p "$scratch/bin"
    printf '#!/bin/sh\nprintf "%%s" "Арбуз"\n' >"$scratch/bin/wl-paste"
    chmod +x "$scratch/bin/wl-paste"
    export PATH=$scratch/bin:$PATH WAYLAND_DISPLAY=brev-test-none
    start_first
    mock() { gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop -m "$@"; }
    wait_for '[ "$(mock org.freedesktop.DBus.Mock.GetMethodCalls BindShortcuts | grep -o "lookup-selection" | wc -l)" = 1 ]' ||
        fail "BindShortcuts was not called once: $(mock org.freedesktop.DBus.Mock.GetCalls)"
    sleep 0.3
    binds=$(mock org.freedesktop.DBus.Mock.GetMethodCalls BindShortcuts | grep -o "objectpath" | wc -l)
    [ "$binds" = 1 ] || fail "BindShortcuts was called $binds times"
    mock org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.portal.GlobalShortcuts Activated 'osta{sv}' \
        "[<objectpath '/org/freedesktop/portal/desktop/session/mock/brev'>, <'lookup-selection'>, <uint64 1>, <@a{sv} {}>]" >/dev/null
    expect_history "А" "the shortcut"
    second 0 --lookup автобус
    expect_history "АРБУЗ А" "the word the shortcut looked up"
    ;;
alone)
    # Without a session bus the viewer starts as before, alone, and says nothing of it.
    env -u DBUS_SESSION_BUS_ADDRESS "$brev" -C "$data" --lookup автобус 2>"$scratch/alone.err" &
    alone=$!
    pids+=("$alone")
    disown "$alone"
    expect_history "А" "the lookup without a bus"
    kill -0 "$alone" || fail "the viewer without a bus is gone"
    if grep -i 'bus' "$scratch/alone.err"; then fail "the viewer without a bus spoke of it"; fi
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac

[ $failures -eq 0 ] || { cat "$scratch/viewer.err" >&2; exit 1; }
echo "$case_name: passed"

#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch root and checks what a
# user gets: the files, the desktop entry, the icon, the manual pages, the programs, the launcher's
# data folder and install-dict's rule about replacing a dictionary.
# Usage: InstallTest.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log" >&2
    exit 1
}
debs=("$scratch"/package/brev_"$version"_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no brev_${version}_*.deb" >&2; exit 1; }
deb=${debs[0]}

# Libraries come from dpkg-shlibdeps; the WebEngine helper process and the fonts must be there too.
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6webenginewidgets6 libqt6webenginecore6-bin libqt6widgets6 fonts-liberation zlib1g; do
    [[ ", $depends," == *", $p "* || ", $depends," == *", $p,"* ]] || fail "Depends lacks $p: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = brev ] || fail "package name"
# The launcher's desktop message needs notify-send, which it can do without.
[ "$(dpkg-deb -f "$deb" Recommends)" = libnotify-bin ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"

root=$scratch/root
dpkg -x "$deb" "$root"
usr=$root/usr

for f in bin/brev bin/brevdict bin/brev-launch libexec/brev/brev-viewer; do
    [ -x "$usr/$f" ] || fail "$f is not an installed program"
done
for f in share/applications/test.brev.Brev.desktop share/dbus-1/services/test.brev.Brev.service share/icons/hicolor/scalable/apps/brev.svg \
    share/brev/sample/brev/brev.ogl share/brev/sample/brev/brev.uvs share/brev/sample/brev/brev.dvc \
    share/man/man1/brev.1.gz share/man/man1/brevdict.1.gz share/man/man1/brev-launch.1.gz; do
    [ -f "$usr/$f" ] || fail "$f missing"
done

# Each PNG is the size its folder says (width and height from the PNG header).
for size in 16 32 48 64 128 256; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/brev.png
    if [ ! -f "$png" ]; then
        fail "${size}x${size} icon missing"
        continue
    fi
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
    [ "$w $h" = "$size $size" ] || fail "${size}x${size} icon is ${w}x${h}"
done

desktop=$usr/share/applications/test.brev.Brev.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate found problems"
# The entry's and its actions' commands.
for exec_command in $(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop"); do
    [ -x "$usr/bin/$exec_command" ] || fail "Exec=$exec_command is not an installed program"
done
grep -qx 'Icon=brev' "$desktop" || fail "the desktop entry does not name the icon brev"
grep -q '^Categories=.*Dictionary;' "$desktop" || fail "the desktop entry is not in Dictionary"
grep -q '^Name\[ru\]=' "$desktop" && grep -q '^Comment\[ru\]=' "$desktop" || fail "no Russian name or comment"
# D-Bus activation: the entry says so, and the bus's service file starts the installed launcher
# under the same name; the action looks the selection up.
grep -qx 'DBusActivatable=true' "$desktop" || fail "the desktop entry is not D-Bus activatable"
grep -qx 'Name\[ru\]=Найти выделенное' "$desktop" && grep -qx 'Exec=brev-launch --lookup-selection' "$desktop" ||
    fail "no action to look the selection up"
service=$usr/share/dbus-1/services/test.brev.Brev.service
grep -qx 'Name=test.brev.Brev' "$service" || fail "the service file names another bus name"
service_exec=$(sed -n 's/^Exec=//p' "$service")
[ "$service_exec" = /usr/bin/brev-launch ] && [ -x "$root$service_exec" ] || fail "the service file starts $service_exec"

for page in brev brevdict; do
    warnings=$(zcat "$usr/share/man/man1/$page.1.gz" | groff -k -man -Tutf8 -ww -z 2>&1) || fail "$page.1 does not format"
    [ -z "$warnings" ] || fail "$page.1: $warnings"
done
[ "$(zcat "$usr/share/man/man1/brev-launch.1.gz")" = ".so man1/brev.1" ] || fail "brev-launch.1 is not brev.1"

[ "$("$usr/bin/brev" --version)" = "brev $version" ] || fail "brev --version"
[ "$("$usr/bin/brevdict" --help | head -1)" = "usage: brevdict [-C DIR] COMMAND [ARG]" ] || fail "brevdict --help"
"$usr/bin/brevdict" -C "$usr/share/brev/sample" check >/dev/null || fail "the installed sample does not pass check"

# The launcher: the data folder is made the first time, brev/ is a link to the installed sample,
# and brev is started there (--version passes through, so no window is needed).
sample=$(readlink -f "$usr/share/brev/sample/brev")
launch() { env -i PATH=/usr/bin:/bin HOME="$scratch/home" "$@" "$usr/bin/brev-launch" --version; }
out=$(launch XDG_DATA_HOME="$scratch/data") || fail "brev-launch failed"
[ "$out" = "brev $version" ] || fail "brev-launch did not start brev: $out"
[ "$(readlink "$scratch/data/brev/brev")" = "$sample" ] || fail "brev/ does not link to the sample"
launch XDG_DATA_HOME="$scratch/data" >/dev/null
[ "$(readlink "$scratch/data/brev/brev")" = "$sample" ] || fail "a second start changed the link"
# XDG_DATA_HOME that is not absolute is ignored.
launch XDG_DATA_HOME=relative >/dev/null
[ -L "$scratch/home/.local/share/brev/brev" ] || fail "no data folder under HOME without XDG_DATA_HOME"
# A dictionary of the user's own stays; so does a link of theirs that leads nowhere now; a link
# to a sample that is gone is renewed.
mkdir -p "$scratch/own/brev/brev" "$scratch/lost/brev" "$scratch/moved/brev"
launch XDG_DATA_HOME="$scratch/own" >/dev/null
[ -d "$scratch/own/brev/brev" ] && [ ! -L "$scratch/own/brev/brev" ] || fail "the user's brev/ was touched"
ln -s /media/stick/brev "$scratch/lost/brev/brev"
launch XDG_DATA_HOME="$scratch/lost" >/dev/null
[ "$(readlink "$scratch/lost/brev/brev")" = /media/stick/brev ] || fail "the user's link was replaced"
ln -s /opt/old/share/brev/sample/brev "$scratch/moved/brev/brev"
launch XDG_DATA_HOME="$scratch/moved" >/dev/null
[ "$(readlink "$scratch/moved/brev/brev")" = "$sample" ] || fail "a dangling sample link was not renewed"
# Without the sample a dictionary of the user's own still opens.
mkdir -p "$scratch/bare/bin"
cp "$usr/bin/brev" "$usr/bin/brev-launch" "$scratch/bare/bin/"
out=$(env -i PATH=/usr/bin:/bin HOME="$scratch/home" XDG_DATA_HOME="$scratch/own" "$scratch/bare/bin/brev-launch" --version) ||
    fail "brev-launch stopped without the sample"
[ "$out" = "brev $version" ] || fail "brev-launch without the sample: $out"
# A data folder that cannot be made stops the launcher with an error, and brev is not started.
touch "$scratch/file"
if launch XDG_DATA_HOME="$scratch/file" >/dev/null 2>&1; then fail "brev-launch went on without a data folder"; fi

# install-dict replaces the launcher's link to the installed sample without asking (standard
# input is not a terminal here), and then the installed copy only with --yes.
mkdir -p "$scratch/built/brev"
cp "$usr"/share/brev/sample/brev/brev.* "$scratch/built/brev/"
install_dict() { env -i PATH=/usr/bin:/bin HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" \
    "$usr/bin/brevdict" install-dict "$@" "$scratch/built" </dev/null >/dev/null 2>&1; }
install_dict || fail "install-dict did not replace the link to the sample"
[ -d "$scratch/data/brev/brev" ] && [ ! -L "$scratch/data/brev/brev" ] || fail "install-dict left the link"
cmp -s "$scratch/built/brev/brev.uvs" "$scratch/data/brev/brev/brev.uvs" || fail "install-dict copied wrongly"
status=0
install_dict || status=$?
[ $status -eq 1 ] || fail "install-dict without --yes replaced the user's dictionary (exit $status)"
install_dict --yes || fail "install-dict --yes"
[ -z "$(find "$scratch/data/brev" -maxdepth 1 -name '.brev-*')" ] || fail "install-dict left temporary folders"

[ $failures -eq 0 ] || exit 1
echo "the package installs what a user needs"

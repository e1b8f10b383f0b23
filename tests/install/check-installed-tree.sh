#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix, as `cmake --install <build> --prefix <prefix>` does for a
# user, and checks the installed tree with the desktop's own validators: the desktop entry, the AppStream
# metainfo, the user unit (whose ExecStart must name the installed executable), the manual page and the
# icon files. Then the installed program writes and removes its autostart entry.
#   check-installed-tree.sh <build folder>
set -euo pipefail
BUILD=$1

for tool in desktop-file-validate appstreamcli systemd-analyze man; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/test.sh installs it)"; exit 77; }
done

# A locale that exists everywhere, so that man has nothing to warn about but the page.
export LC_ALL=C.UTF-8
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorandel-install.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
PREFIX=$WORK/prefix
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" || { cat "$WORK/install.log"; fail "install"; }

id=com.dastmoor.Quorandel
expected=(
  bin/quorandel
  lib/systemd/user/quorandel.service
  share/applications/$id.desktop
  share/doc/quorandel/changelog.gz
  share/doc/quorandel/copyright
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man1/quorandel.1
  share/metainfo/$id.metainfo.xml
)
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$PREFIX" && find . -type f | sed 's|^\./||' | sort) ||
  fail "the installed files differ from the list above (< expected, > installed)"

desktop-file-validate "$PREFIX/share/applications/$id.desktop" || fail "desktop-file-validate"
for line in StartupWMClass=Quorandel X-GNOME-UsesNotifications=true; do
  grep -qxF "$line" "$PREFIX/share/applications/$id.desktop" || fail "the desktop entry has no line $line"
done
appstreamcli validate --no-net "$PREFIX/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"

# The unit names the installed executable, and its man: reference finds the installed page.
unit=$PREFIX/lib/systemd/user/quorandel.service
grep -qxF "ExecStart=$PREFIX/bin/quorandel --headless" "$unit" || fail "ExecStart does not name $PREFIX/bin/quorandel"
grep -qxF "Restart=on-failure" "$unit" || fail "the unit does not restart a failed start"
# A bad setting ends the start with 1: restarting would only fail again.
grep -qxF "RestartPreventExitStatus=1" "$unit" || fail "the unit restarts a start that failed by itself"
grep -q '^StartLimitBurst=[0-9]' "$unit" || fail "the unit has no start limit"
mkdir -m 700 "$WORK/run"
XDG_RUNTIME_DIR=$WORK/run MANPATH=$PREFIX/share/man systemd-analyze --user verify "$unit" ||
  fail "systemd-analyze verify"

warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$PREFIX/share/man/man1/quorandel.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
page=$(MANWIDTH=200 man -E UTF-8 -l "$PREFIX/share/man/man1/quorandel.1" 2>/dev/null)
for section in OPTIONS FILES SETTINGS SIGNALS EXAMPLES "EXIT STATUS"; do
  grep -q "^$section" <<<"$page" || fail "the manual page has no $section section"
done
# Every setting the program reads, every file it keeps, every option it takes.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
mapfile -t keys < <(sed -n 's/^ *{"[A-Z_]*_SETTINGS", "\([A-Z_]*\)".*/\1/p' "$source_dir/config/Settings.cpp")
((${#keys[@]} >= 10)) || fail "found only ${#keys[@]} settings in config/Settings.cpp"
for word in "${keys[@]}" .qd.ini.catchup Quorandel.FrmInstance.lock Debug.txt -h --help --check=FILE --version \
  --headless --autostart --no-autostart; do
  grep -qF -- "$word" <<<"$page" || fail "the manual page does not mention $word"
done
grep -qF "$PREFIX/lib/systemd/user/quorandel.service" <<<"$page" || fail "the manual page names another unit path"

# Each PNG is as large as its folder says (width and height from the PNG header).
for size in "${sizes[@]}"; do
  png=$PREFIX/share/icons/hicolor/${size}x${size}/apps/$id.png
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8}')
  [ "$width $height" = "$size $size" ] || fail "$png is ${width}x$height"
done
grep -q '<svg' "$PREFIX/share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"

# The installed program: its data folder is the user's (nothing appears beside it), and its autostart
# entry is made from the installed entry, runs it, and replaces the entry earlier versions wrote.
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME" "$XDG_CONFIG_HOME/autostart"
version=$("$PREFIX/bin/quorandel" --version) && [[ $version == "quorandel "* ]] || fail "the installed program does not run"
"$PREFIX/bin/quorandel" --check >/dev/null || true
[ -f "$XDG_CONFIG_HOME/quorandel/quorandel.ini" ] && fail "--check wrote a settings file"
[ -z "$(ls "$PREFIX/bin" | grep -v '^quorandel$')" ] || fail "the program wrote beside itself: $(ls "$PREFIX/bin")"
printf '[Desktop Entry]\nType=Application\nName=Quorandel\nExec=/old/quorandel\n' >"$XDG_CONFIG_HOME/autostart/quorandel.desktop"
"$PREFIX/bin/quorandel" --autostart >/dev/null || fail "--autostart"
entry=$XDG_CONFIG_HOME/autostart/$id.desktop
[ -f "$entry" ] || fail "--autostart wrote no $entry"
[ ! -e "$XDG_CONFIG_HOME/autostart/quorandel.desktop" ] || fail "the old autostart entry is still there"
desktop-file-validate "$entry" || fail "the autostart entry does not validate"
for line in "Exec=$PREFIX/bin/quorandel" "TryExec=$PREFIX/bin/quorandel" "Icon=$id" "X-KDE-autostart-after=panel" "X-LXQt-Need-Tray=true"; do
  grep -qxF "$line" "$entry" || fail "the autostart entry has no line $line"
done
grep -q '^X-GNOME-Autostart-Delay=[0-9]' "$entry" || fail "the autostart entry has no delay"
"$PREFIX/bin/quorandel" --no-autostart >/dev/null || fail "--no-autostart"
[ ! -e "$entry" ] || fail "--no-autostart left $entry"
echo "installed tree: ${#expected[@]} files, all validators passed"

#!/usr/bin/env bash
# Installs the build's release into a Wine prefix made fresh for it, answering the
# installer's windows as a user would (setupdriver), then checks what the installation
# left: the files, the registry entries, the file association, the shortcuts, the
# uninstall entry, the log and the history, and that the sample character opened by its
# file association is shown by the installed program.
#
#     install-release.sh BUILD_DIR
BUILD="$(cd "$1" && pwd)"
export WINEPREFIX="$BUILD/install-prefix"
rm -rf "$WINEPREFIX"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
# The installation's shortcuts stay inside the prefix: no menu entries made for them on
# this machine, and the profile's folders (Wine links them to the home directory) are
# folders of the prefix.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
ensure_wine_prefix
wineserver -w
for link in "$WINEPREFIX"/drive_c/users/*/*; do
  if [ -L "$link" ]; then rm "$link" && mkdir "$link"; fi
done
set_wine_display null
start_wineserver

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

release="$(winepath -w "$BUILD/release")"
app='C:\Program Files\Runewright'
appdir="$WINEPREFIX/drive_c/Program Files/Runewright"
# The sample character opened by its file association, as the shell opens it: the
# installed program must show it in its sheet window.
wine "$BUILD/setupdriver.exe" "$release\\setup.exe" "$app\\Glasswater\\oskar-reedmarsh.chr" "Oskar Reedmarsh" ||
  fail "the installation as a user makes it, and the character opens by its association"

# Every file of the release, expanded where it was compressed, byte for byte.
cmp -s "$BUILD/Runewright.exe" "$appdir/Runewright.exe" || fail "Runewright.exe installed"
cmp -s "$BUILD/wrighthelp.dll" "$appdir/wrighthelp.dll" || fail "wrighthelp.dll installed"
(cd "$ROOT/samples" && find . -type f) | while read -r f; do
  cmp -s "$ROOT/samples/$f" "$appdir/$f" || echo "$f"
done >"$BUILD/install-missing.txt"
[ -s "$BUILD/install-missing.txt" ] && fail "sample files installed: $(tr '\n' ' ' <"$BUILD/install-missing.txt")"

query() { wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p'; }
[ "$(query 'HKCU\Software\Brightmoor Software\Runewright\wright\Source Directory')" = "$app" ] ||
  fail "the program's source directory is the install directory"
[ "$(query 'HKCU\Software\Brightmoor Software\Runewright\Data Sheets\datasheet0')" = 'Glasswater\glasswater.cds' ] ||
  fail "the sample data sheet is loaded"
[ "$(query 'HKCR\.chr')" = Runewright.Character ] || fail ".chr is a Runewright character"
[ "$(query 'HKCR\Runewright.Character\shell\open\command')" = "\"$app\\Runewright.exe\" \"%1\"" ] ||
  fail "characters open in the installed program"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Runewright'
entry="$(wine reg query "$uninstall" 2>/dev/null | tr -d '\r' || true)"
grep -q 'DisplayName *REG_SZ *Runewright$' <<<"$entry" || fail "the uninstall entry is named"
[ "$(sed -n 's/^ *UninstallString *REG_SZ *//p' <<<"$entry")" = "$app\\uninst.exe" ] ||
  fail "the uninstall entry's command"

programs="$(find "$WINEPREFIX/drive_c/users" -type d -path '*Start Menu/Programs/Runewright' | head -1)"
[ -n "$programs" ] && [ -f "$programs/Runewright.lnk" ] && [ -f "$programs/Oskar Reedmarsh.lnk" ] ||
  fail "the program group's shortcuts"
[ -n "$(find "$WINEPREFIX/drive_c/users" -path '*Desktop/Runewright.lnk')" ] || fail "the desktop shortcut"

log="$appdir/uninst.inf"
if [ -f "$log" ]; then
  logtext="$(tr -d '\r' <"$log")"
  for line in '[Runewright]' "$app\\instinfo.dat" "$app\\Runewright.exe" "$app\\Glasswater\\oskar-reedmarsh.chr" \
    '[Registry]' 'classes_root .chr' 'classes_root Runewright.Character' \
    "local_machine Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Runewright" \
    "$app\\Glasswater" "$app"; do
    grep -qxF "$line" <<<"$logtext" || fail "the log lists $line"
  done
  grep -q 'Runewright.lnk$' <<<"$logtext" || fail "the log lists the shortcuts"
else
  fail "the uninstall log is written"
fi
history="$(tr -d '\r' <"$appdir/instinfo.dat" 2>/dev/null || true)"
grep -qx 'AppVersion=4' <<<"$history" || fail "the history holds the version"

wineserver -k || true
if [ $failures -gt 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "the release installs"

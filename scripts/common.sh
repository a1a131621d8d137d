# Shared setup for the project's scripts: packages, Wine prefix and wineserver.
# Sourced, not run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Tests use their own prefix with the null display driver; run and screenshot use
# another one that draws on a real (or virtual) X display.
export WINEPREFIX="${WINEPREFIX:-$ROOT/.wine}"
DISPLAY_PREFIX="$ROOT/.wine-display"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

say() { echo "[runewright] $*" >&2; }

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

# install_packages PKG... : apt-get install only what is missing.
install_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    say "installing: ${missing[*]}"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      $SUDO dpkg --add-architecture i386
    fi
    $SUDO apt-get update -q >/dev/null
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

ensure_build_tools() {
  install_packages cmake make g++-mingw-w64-i686-posix binutils-mingw-w64-i686 googletest wine wine32:i386 fonts-wine python3
}

# A project-local Wine prefix, made once. Graphics=null lets windows and dialogs
# work with no display.
ensure_wine_prefix() {
  if [ ! -f "$WINEPREFIX/.runewright-ready" ]; then
    say "creating Wine prefix in $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    DISPLAY= wine wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    touch "$WINEPREFIX/.runewright-ready"
  fi
  # Wine does not look where Debian's fonts-wine puts its fonts: without them in the
  # prefix, caption buttons draw as letters instead of Marlett's glyphs, and Tahoma and
  # MS Sans Serif fall back to bitmap fonts.
  if [ ! -f "$WINEPREFIX/.runewright-fonts" ]; then
    local fonts="$WINEPREFIX/drive_c/windows/Fonts" font
    mkdir -p "$fonts"
    for font in /usr/share/wine/fonts/*; do
      [ -e "$fonts/$(basename "$font")" ] || cp "$font" "$fonts/"
    done
    touch "$WINEPREFIX/.runewright-fonts"
  fi
  # A crash prints its backtrace and ends the program: Wine's crash dialog would wait,
  # unseen under the null display, until the test's time ran out.
  if [ ! -f "$WINEPREFIX/.runewright-no-crash-dialog" ]; then
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    touch "$WINEPREFIX/.runewright-no-crash-dialog"
  fi
}

# Switches to the prefix that draws on an X display (made once).
use_display_prefix() {
  export WINEPREFIX="$DISPLAY_PREFIX"
  ensure_wine_prefix
}

# Points the program at our sample game system, once: a user's own choices in the
# prefix are kept.
use_sample_game_system() {
  local key='HKCU\Software\Brightmoor Software\Runewright'
  if ! wine reg query "$key\wright\Source Directory" >/dev/null 2>&1; then
    wine reg add "$key\wright\Source Directory" /ve /d "$(winepath -w "$ROOT/samples")" /f >/dev/null 2>&1
    wine reg add "$key\Data Sheets\datasheet0" /ve /d 'Glasswater\glasswater.cds' /f >/dev/null 2>&1
  fi
}

# The display driver the prefix's saved registry names: null, or x11 when none is set.
# Read from the file, since any wine command would start a session under the old driver.
wine_display_of_prefix() {
  awk '/^\[/ { inDrivers = index($0, "[Software\\\\Wine\\\\Drivers]") == 1 }
       inDrivers && /^"Graphics"="null"$/ { found = 1 }
       END { print (found ? "null" : "x11") }' "$WINEPREFIX/user.reg" 2>/dev/null || echo x11
}

# Call before start_wineserver. Wine picks the driver when its session starts, and the
# session that the switch itself starts keeps the old driver: while it is up no window can
# be made. So after a switch the session is waited out before anything else runs.
set_wine_display() { # null | x11
  local drv="$1"
  if [ "$(wine_display_of_prefix)" = "$drv" ]; then return 0; fi
  say "switching Wine's display driver to $drv"
  if [ "$drv" = null ]; then
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  else
    wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1 || true
  fi
  wineserver -w
}

# Keep one wineserver alive for the whole run so each process starts fast.
start_wineserver() {
  wineserver -p 60 >/dev/null 2>&1 || true
  keep_wine_desktop
}

# Whether the prefix's desktop process (explorer.exe /desktop) is running.
wine_desktop_running() {
  local p
  for p in $(pgrep -f 'explorer.exe /desktop'); do
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}

# The desktop process is started by the first program that makes a window, and keeps
# that program's standard output and error open: under ctest the test whose pipe it holds
# never ends. So a program with neither is started first and kept for the run: it starts
# the desktop when none is there, and keeps the one there from ending while idle.
keep_wine_desktop() {
  command -v pgrep >/dev/null || install_packages procps
  wine notepad </dev/null >/dev/null 2>&1 &
  WINE_DESKTOP_KEEPER=$!
  trap 'kill $WINE_DESKTOP_KEEPER 2>/dev/null || true' EXIT
  local i
  for i in $(seq 1 100); do
    if wine_desktop_running; then return 0; fi
    sleep 0.1
  done
}

configure_build() { # build-dir build-type [cmake-option...]
  local dir="$1" type="$2"
  shift 2
  cmake -S "$ROOT" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-i686-mingw.cmake" \
    -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  # RW_JOBS caps the compilers run at once, for several builds sharing one machine.
  cmake --build "$dir" -j"${RW_JOBS:-$(nproc)}"
}

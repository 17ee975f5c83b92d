# Shared by build.sh and test.sh: install what is missing, configure, build,
# and keep a private wine prefix alive for the run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local need=()
  command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || need+=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix)
  command -v i686-w64-mingw32-dlltool >/dev/null 2>&1 || need+=(binutils-mingw-w64-i686)
  command -v g++ >/dev/null 2>&1 || need+=(g++)  # the native reader, tarnwick-pbl and their tests
  # The 64-bit fenwold.dll and its tests under wine's 64-bit loader.
  command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || need+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix)
  command -v x86_64-w64-mingw32-strip >/dev/null 2>&1 || need+=(binutils-mingw-w64-x86-64)
  [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null 2>&1 || need+=(wine64)
  command -v cmake >/dev/null 2>&1 || need+=(cmake)
  command -v make >/dev/null 2>&1 || need+=(make)
  command -v zip >/dev/null 2>&1 || need+=(zip)
  command -v clang-format >/dev/null 2>&1 || need+=(clang-format)  # the C++ files' format (scripts/format.sh)
  [ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
  [ -f /usr/include/dtl/dtl.hpp ] || need+=(libdtl-dev)  # tarnwick-pbl diff's edit scripts (header-only)
  if ! command -v wine >/dev/null 2>&1 || ! dpkg -s wine32:i386 >/dev/null 2>&1; then
    need+=(wine wine32:i386)
  fi
  if [ ${#need[@]} -gt 0 ]; then
    echo "Installing: ${need[*]}"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      as_root dpkg --add-architecture i386
    fi
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
  fi
}

# wine's service processes keep the first wine process's output open, so the
# prefix is made and its server started with nothing attached, before anything
# runs under wine.
start_wine() {
  export WINEPREFIX="$BUILD/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # A new prefix is 32-bit, as the DLLs under test are (with wine64 installed
  # wine would make a 64-bit one); the 64-bit tree has a prefix of its own.
  [ -f "$WINEPREFIX/system.reg" ] || export WINEARCH=win32
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1 || true  # fails when the prefix's server runs already
  wine wineboot </dev/null >/dev/null 2>&1 || true
  trap stop_wine EXIT
}

# The 64-bit tree's prefix, made and served the same way, for its tests.
WINE64_PREFIX="$BUILD/x64/wineprefix"
start_wine64() {
  local loader
  loader="$(command -v wine64 || echo /usr/lib/wine/wine64)"
  mkdir -p "$WINE64_PREFIX"
  WINEPREFIX="$WINE64_PREFIX" WINEARCH=win64 wineserver -p </dev/null >/dev/null 2>&1 || true
  WINEPREFIX="$WINE64_PREFIX" WINEARCH=win64 "$loader" wineboot </dev/null >/dev/null 2>&1 || true
}

stop_wine() {
  WINEPREFIX="$BUILD/wineprefix" wineserver -k </dev/null >/dev/null 2>&1 || true
  if [ -d "$WINE64_PREFIX" ]; then
    WINEPREFIX="$WINE64_PREFIX" wineserver -k </dev/null >/dev/null 2>&1 || true
  fi
}

configure_and_build() {
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-i686-mingw.cmake" \
    -DCMAKE_BUILD_TYPE=Release ${PBL_TESTDATA:+-DPBL_TESTDATA="$PBL_TESTDATA"} "$@" >/dev/null
  cmake --build "$BUILD" -j "${JOBS:-$(nproc)}"
}

# The library-file reader and tarnwick-pbl, built natively (no wine) into
# build/native with their own tests; PBL_TESTDATA overrides where the real
# test libraries are. native_build's arguments go to cmake --build
# (--target tarnwick_pbl builds the command alone).
NATIVE="$BUILD/native"
native_build() {
  cmake -S "$ROOT/pbl" -B "$NATIVE" -DCMAKE_BUILD_TYPE=Release \
    ${PBL_TESTDATA:+-DPBL_TESTDATA="$PBL_TESTDATA"} >/dev/null
  cmake --build "$NATIVE" -j "${JOBS:-$(nproc)}" "$@"
}

native_build_and_test() {
  native_build
  (cd "$NATIVE" && ctest --output-on-failure -j "${JOBS:-$(nproc)}")
}

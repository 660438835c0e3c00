# shellcheck shell=bash disable=SC2034  # its variables serve the scripts that source it
# Shared by the scripts that build the third-party libraries of the Windows
# cross build. Sourced, not run. The caller sets THIRD_PARTY, the cache
# directory; everything lands inside it:
#   apt/        a private apt configuration that can fetch Debian source packages
#   src/        the unpacked upstream sources
#   obj/        object files
#   prefix/     include/ and lib/ of the built libraries, as the project uses them
#   prefix/stamps/<library>   present once that library is complete

: "${THIRD_PARTY:?set THIRD_PARTY to the cache directory}"
TRIPLE=x86_64-w64-mingw32
CC=${TRIPLE}-gcc-posix
CXX=${TRIPLE}-g++-posix
AR=${TRIPLE}-ar
PREFIX=$THIRD_PARTY/prefix
JOBS=${JOBS:-$(nproc)}
CFLAGS_COMMON=(-O2 -DNDEBUG)
mkdir -p "$PREFIX/include" "$PREFIX/lib" "$PREFIX/stamps" "$THIRD_PARTY/src" "$THIRD_PARTY/obj"

# built LIBRARY: true when LIBRARY's stamp exists.
built() { [ -e "$PREFIX/stamps/$1" ]; }

# mark_built LIBRARY
mark_built() { touch "$PREFIX/stamps/$1"; }

# The private apt configuration: the machine's own Debian entries, as deb-src.
_apt_options() {
  local apt=$THIRD_PARTY/apt
  echo "-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$apt/sources" \
       "-o APT::Sandbox::User=$(id -un)" \
       "-o Dir::State::Lists=$apt/lists -o Dir::Cache=$apt/cache -qq"
}

_apt_prepare() {
  local apt=$THIRD_PARTY/apt
  [ -e "$apt/ready" ] && return 0
  mkdir -p "$apt/sources" "$apt/lists/partial" "$apt/cache/archives/partial"
  local entry found=0
  for entry in /etc/apt/sources.list.d/*.sources; do
    [ -e "$entry" ] || continue
    grep -q '^Types:.*\bdeb\b' "$entry" || continue
    sed 's/^Types:.*/Types: deb-src/' "$entry" >"$apt/sources/$(basename "$entry")"
    found=1
  done
  if [ -e /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$apt/sources/sources.list"
    [ -s "$apt/sources/sources.list" ] && found=1
  fi
  [ "$found" = 1 ] || { echo "no Debian apt entry to derive deb-src from" >&2; return 1; }
  # shellcheck disable=SC2046
  apt-get $(_apt_options) update >&2
  touch "$apt/ready"
}

# The downloaded upstream tarball of Debian source package $1, or nothing.
_tarball() {
  local file
  for file in "$THIRD_PARTY/downloads/$1"_*.orig.tar.*; do
    [ -e "$file" ] && echo "$file" && return 0
  done
  return 0
}

# fetch_source PACKAGE: unpacks the upstream tarball of Debian source package
# PACKAGE under src/ and prints the directory. Only the .orig tarball is used
# (the Debian packaging is not needed to build the library, and some of its
# files are no longer on the mirrors).
fetch_source() {
  local package=$1 downloads=$THIRD_PARTY/downloads
  mkdir -p "$downloads"
  local tarball
  tarball=$(_tarball "$package")
  if [ -z "$tarball" ]; then
    _apt_prepare
    # apt-get fails when any file of the package is missing; the tarball may
    # still have arrived, which is all that is needed. Its messages are shown
    # only when it did not.
    local log=$downloads/$package.log
    # shellcheck disable=SC2046
    (cd "$downloads" && apt-get $(_apt_options) source --download-only "$package") >"$log" 2>&1 ||
      true
    tarball=$(_tarball "$package")
    if [ -z "$tarball" ]; then
      cat "$log" >&2
      echo "could not download the source of $package" >&2
      return 1
    fi
  fi
  local dest=$THIRD_PARTY/src/$package
  if [ ! -e "$dest/.unpacked" ]; then
    rm -rf "$dest" && mkdir -p "$dest"
    tar -xf "$tarball" -C "$dest" --strip-components=1
    touch "$dest/.unpacked"
  fi
  echo "$dest"
}

# compile_static LIBRARY COMPILER FLAGS... -- SOURCES...: compiles the sources in
# parallel and archives the objects as prefix/lib/libLIBRARY.a.
compile_static() {
  local library=$1 compiler=$2
  shift 2
  local flags=()
  while [ "$1" != "--" ]; do flags+=("$1"); shift; done
  shift
  local obj=$THIRD_PARTY/obj/$library src running=0 failed=0
  rm -rf "$obj" && mkdir -p "$obj"
  for src in "$@"; do
    "$compiler" "${flags[@]}" -c "$src" -o "$obj/$(basename "$src").o" &
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
  done
  while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
  done
  [ "$failed" = 0 ] || { echo "compiling $library failed" >&2; return 1; }
  rm -f "$PREFIX/lib/lib$library.a"
  "$AR" rcs "$PREFIX/lib/lib$library.a" "$obj"/*.o
}

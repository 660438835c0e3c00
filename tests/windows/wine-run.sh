#!/usr/bin/env bash
# Runs a Windows program under wine, as the tests need it: quietly, in its own
# wine prefix (made on first use), with no crash dialog and no desktop
# integration. Safe to start many at once.
# Usage: tests/windows/wine-run.sh [--prefix DIR] PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
if [ "${1:-}" = "--prefix" ]; then
  export WINEPREFIX=$2
  shift 2
fi
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer prompts, no menu entries or file associations.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}

# Wine maps fixed low addresses (the shared user data page at 0x7ffe0000 among
# them) after the kernel has laid the process out. Recent kernels put a 64-bit
# program's heap at a random place in a range wide enough to cover that page now
# and then; wine then ends at once with status 1, silently while its error
# messages are off ("failed to map the shared user data"). So every wine program
# starts without address-space randomization.
fixed_layout=(setarch "$(uname -m)" --addr-no-randomize)

prefix=${WINEPREFIX:-$HOME/.wine}
if [ ! -e "$prefix/.quorvel-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -e "$prefix/.quorvel-ready" ]; then
      "${fixed_layout[@]}" wineboot -i >/dev/null 2>&1
      # A crashing test must fail, not wait for someone to close a dialog.
      "${fixed_layout[@]}" wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog \
        /t REG_DWORD /d 0 /f >/dev/null 2>&1
      touch "$prefix/.quorvel-ready"
    fi
  ) 9>"$prefix.lock"
fi
exec "${fixed_layout[@]}" wine "$@"

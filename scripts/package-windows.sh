#!/usr/bin/env bash
# Builds the Windows installer from quorvel.exe with wixl (msitools) and, when
# the environment names a certificate (see scripts/sign-windows.sh), signs it.
# The program is packed as given: sign it before, as the build does.
#
# Usage: scripts/package-windows.sh QUORVEL_EXE VERSION OUTPUT_MSI
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 QUORVEL_EXE VERSION OUTPUT_MSI" >&2
  exit 2
fi
exe=$1 version=$2 output=$3
root=$(cd "$(dirname "$0")/.." && pwd)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# wixl reads the package's files by names relative to the folder it runs in.
cp "$exe" "$stage/quorvel.exe"
cp "$root/assets/tray.ico" "$stage/quorvel.ico"
(cd "$stage" && wixl -a x64 -D Version="$version" -o package.msi \
  "$root/packaging/windows/quorvel.wxs" 2>wixl.log) || {
  cat "$stage/wixl.log" >&2
  exit 1
}

# What wixl does not write: the Start-menu shortcut points at the installed
# program (wixl makes every shortcut an advertised one) and carries the
# application identity the notifications are shown under, and the installer's
# own properties are let through to the installation itself (needed when it runs
# elevated on a user's behalf).
cat >"$stage/MsiShortcutProperty.idt" <<'IDT'
MsiShortcutProperty	Shortcut_	PropertyKey	PropVariantValue
s72	s72	s0	s0
MsiShortcutProperty	MsiShortcutProperty
StartMenuShortcutAppId	StartMenuShortcut	System.AppUserModel.ID	Quorvel
IDT
msibuild "$stage/package.msi" -i "$stage/MsiShortcutProperty.idt" \
  -q "UPDATE \`Shortcut\` SET \`Target\` = '[#quorvel.exe]' WHERE \`Shortcut\` = 'StartMenuShortcut'" \
  -q "UPDATE \`Property\` SET \`Value\` = 'ALLOWED_ORIGINS;INITIAL_PRINTER;WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED' WHERE \`Property\` = 'SecureCustomProperties'"

if [ -n "${QUORVEL_SIGN_PKCS12:-}${QUORVEL_SIGN_CERT:-}" ]; then
  "$root/scripts/sign-windows.sh" "$stage/package.msi"
fi
mkdir -p "$(dirname "$output")"
mv -f "$stage/package.msi" "$output"

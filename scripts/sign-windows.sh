#!/usr/bin/env bash
# Signs Windows programs and installers in place with Authenticode (osslsigncode),
# with the certificate the environment names:
#
#   QUORVEL_SIGN_PKCS12          a PKCS#12 file (.pfx, .p12) holding certificate and key
#   QUORVEL_SIGN_CERT            or a certificate (chain) file, PEM or DER ...
#   QUORVEL_SIGN_KEY             ... and its private key, PEM or DER
#   QUORVEL_SIGN_PASSWORD_FILE   optional: a file holding the key's password
#   QUORVEL_SIGN_TIMESTAMP_URL   optional: an RFC 3161 time-stamping service, so that
#                                the signature stays valid after the certificate expires
#
# Usage: scripts/sign-windows.sh FILE...
# Certificates and keys never belong in the repository: the bank's stay with the
# bank, and CI makes a throwaway one for each run (scripts/make-test-certificate.sh).
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 FILE..." >&2
  exit 2
fi

credentials=()
if [ -n "${QUORVEL_SIGN_PKCS12:-}" ]; then
  credentials=(-pkcs12 "$QUORVEL_SIGN_PKCS12")
elif [ -n "${QUORVEL_SIGN_CERT:-}" ] && [ -n "${QUORVEL_SIGN_KEY:-}" ]; then
  credentials=(-certs "$QUORVEL_SIGN_CERT" -key "$QUORVEL_SIGN_KEY")
else
  echo "$0: set QUORVEL_SIGN_PKCS12, or QUORVEL_SIGN_CERT and QUORVEL_SIGN_KEY" >&2
  exit 2
fi
[ -z "${QUORVEL_SIGN_PASSWORD_FILE:-}" ] || credentials+=(-readpass "$QUORVEL_SIGN_PASSWORD_FILE")
[ -z "${QUORVEL_SIGN_TIMESTAMP_URL:-}" ] || credentials+=(-ts "$QUORVEL_SIGN_TIMESTAMP_URL")

for file in "$@"; do
  signed="$file.signing"
  rm -f "$signed"
  osslsigncode sign "${credentials[@]}" -h sha256 -n "Quorvel" -in "$file" -out "$signed" \
    >/dev/null
  chmod --reference="$file" "$signed"
  mv -f "$signed" "$file"
done

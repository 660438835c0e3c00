#!/usr/bin/env bash
# Makes a throwaway self-signed code-signing certificate and its key in DIR
# (cert.pem, key.pem), for exercising scripts/sign-windows.sh in CI. It signs
# nothing anyone should trust, and it is never kept.
# Usage: scripts/make-test-certificate.sh DIR
set -euo pipefail
dir=${1:?usage: $0 DIR}
mkdir -p "$dir"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Quorvel test signing/O=Banco Ostrel" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
  -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null
chmod 600 "$dir/key.pem"

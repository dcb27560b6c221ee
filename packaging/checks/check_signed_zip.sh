#!/usr/bin/env bash
# Signs a Windows program as a packager's release does it: built, signed in
# place with osslsigncode (here with a certificate of the test's own), then
# packed by cpack. The signed image must pass the image check, run the
# example under Wine, be accepted by osslsigncode verify, and be the one the
# .zip holds: cpack must not build it again.
# usage: check_signed_zip.sh SOURCE_DIR WINDOWS_TOOLCHAIN LOADER MACHINE MAGIC ENTRY PROCESSOR WINDOWS VERSION AUTHORS COPYRIGHT DESCRIPTION
set -euo pipefail
source=$1 toolchain=$2 loader=$3
shift 3
image_facts=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/package_checks.sh"
needs osslsigncode openssl zip unzip "$loader"

build="$scratch/build"
# With the version and names the image is checked against.
build_program "$build" --toolchain "$toolchain" -DVORN_VERSION="${image_facts[5]}" \
    -DVORN_AUTHORS="${image_facts[6]}"
unsigned="$scratch/unsigned.exe"
cp "$build/vorn.exe" "$unsigned"

# A throw-away signer: a self-signed certificate and its key.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=vorn test signer" \
    -keyout "$scratch/signer.key" -out "$scratch/signer.crt" 2>"$scratch/openssl.log" \
    || fail "openssl made no certificate: $(cat "$scratch/openssl.log")"
osslsigncode sign -certs "$scratch/signer.crt" -key "$scratch/signer.key" -n vorn -h sha256 \
    -in "$build/vorn.exe" -out "$build/vorn.signed.exe" >"$scratch/sign.log" 2>&1 \
    || fail "osslsigncode did not sign vorn.exe: $(cat "$scratch/sign.log")"
mv "$build/vorn.signed.exe" "$build/vorn.exe"
! cmp -s "$build/vorn.exe" "$unsigned" || fail "signing left vorn.exe as it was"
cp "$build/vorn.exe" "$scratch/signed.exe"

(cd "$build" && cpack -G ZIP >"$scratch/cpack.log" 2>&1) || fail "cpack failed: $(cat "$scratch/cpack.log")"
unzip -q "$build"/vorn-*.zip -d "$scratch/root"
zipped=$(echo "$scratch"/root/*/vorn.exe)
cmp "$zipped" "$scratch/signed.exe" || fail "the .zip holds another vorn.exe than the signed one"
osslsigncode verify -CAfile "$scratch/signer.crt" -in "$zipped" >"$scratch/verify.log" 2>&1 \
    || fail "osslsigncode rejects the zipped vorn.exe: $(cat "$scratch/verify.log")"
"$source/tests/windows/check_image.py" "$zipped" "${image_facts[@]}" >/dev/null \
    || fail "the signed vorn.exe is not an image as the built one must be"
runs_the_example "$source" "the signed vorn.exe" "$loader" "$zipped"
echo "a vorn.exe signed between the build and cpack is the one zipped, verifies, and runs the example"

#!/usr/bin/env bash
# Installs the Debian packages that the builds and tests need, where missing.
#   scripts/install-packages.sh           everything the tests use: the native
#       toolchain, GoogleTest and Google Benchmark, valgrind and hyperfine,
#       clang with libFuzzer and llvm-cov for fuzzing and coverage, and
#       llvm-objdump to read the Windows images' code,
#       clang-format and clang-tidy, groff, man and col (bsdextrautils) for
#       the manual page, zip and unzip for the packages, rpm and rpmlint for
#       the RPM, Debian's python3-debian and python3-pefile to read the
#       copyright file and the Windows program's version information as
#       their formats say, strace to
#       fail the program's system calls, MinGW-w64 for the x86 and x86-64
#       Windows builds and its headers and lld, with clang, for the ARM64 one,
#       and Wine (its i386 part and its 64-bit loader) to run them,
#       lintian for the .deb, Debian's cross compilers for aarch64, s390x and
#       i686 Linux (not g++-multilib, which conflicts with them), qemu's
#       user-mode emulators to run what they build, debootstrap for the
#       ARM64 root that runs Wine for ARM64, shellcheck for the shell scripts,
#       git, binutils (objcopy, nm, readelf, ar, strip), Debian's own
#       /usr/bin/python3, and osslsigncode and openssl to sign a Windows
#       program with a certificate of the test's own
#   scripts/install-packages.sh --native  only what building the program and
#       its manual page needs: musl-tools, against which the Linux program is
#       linked, and lowdown, which makes the page from man/vorn.1.md
#   scripts/install-packages.sh --list  prints the packages the tests use, one
#       a line, for scripts/check-tools.sh, and installs nothing
set -euo pipefail

native=(cmake ninja-build g++ musl-tools lowdown)
packages=("${native[@]}" libgtest-dev libbenchmark-dev valgrind hyperfine clang libclang-rt-14-dev llvm
          clang-format clang-tidy groff-base man-db bsdextrautils zip unzip rpm rpmlint python3-debian python3-pefile strace lintian
          g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-common lld wine wine32:i386 wine64
          g++-aarch64-linux-gnu g++-s390x-linux-gnu g++-i686-linux-gnu qemu-user-static debootstrap
          shellcheck git binutils python3-minimal osslsigncode openssl)
case "${1:-}" in
    --native) packages=("${native[@]}") ;;
    --list) printf '%s\n' "${packages[@]}"; exit 0 ;;
    "") ;;
    *) echo "usage: $0 [--native | --list]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
        || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

needs_i386=no
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
    dpkg --print-foreign-architectures | grep -qx i386 || needs_i386=yes
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}. As root, run:" >&2
    [ "$needs_i386" = yes ] && echo "  dpkg --add-architecture i386" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
fi
[ "$needs_i386" = yes ] && dpkg --add-architecture i386
apt-get update -q
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"

#!/usr/bin/env bash
# Builds the program and its packages twice, as two packagers might, and
# requires the same bytes of every artefact: the program, the .deb, the
# .tar.gz, the .rpm and the source package, and, for each Windows build
# folder given, that build's program and its .zip, built with the preset of
# the folder's name.
# - The first builds from a copy of the source tree with its git history and
#   untracked files with awkward names lying about, under umask 022 in UTC,
#   with SOURCE_DATE_EPOCH unset, so the packages take the last commit's date.
# - The second builds, a moment later, from the source package the first
#   made, unpacked where the path holds a space inside another git
#   repository whose last commit is years older, under umask 077, in another
#   time zone and locale, with GZIP asking for other output, under the i686 personality, and,
#   where this machine lets root arrange it, on a tmpfs and as another user.
#   Every variation this machine refuses is named.
# The source package must hold exactly what git tracks, in vorn-VERSION/.
# Each build's output follows in this test's own, and a build that fails
# ends it with that build's error.
# usage: check_reproducible.sh SOURCE_DIR [WINDOWS_BUILD_DIR...]
set -euo pipefail
source=$1
shift
windows_presets=()
for build in "$@"; do
    windows_presets+=("$(basename "$build")")
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/package_checks.sh"
needs git tar gzip rpmbuild dpkg-deb
unset SOURCE_DATE_EPOCH
version=$(sed -n 's/^set(VORN_VERSION \([0-9.]*\) CACHE.*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || fail "no version found in $source/CMakeLists.txt"
artefacts=(build/linux/vorn build/linux/vorn_*.deb build/linux/vorn-*-Linux-*.tar.gz
           build/linux/vorn-*.rpm "build/linux/vorn-$version.tar.gz")
for preset in "${windows_presets[@]}"; do
    artefacts+=("build/$preset/vorn.exe" "build/$preset/vorn-*.zip")
done

# The builds in a source tree: the program, the Linux packages and the source
# package, and each Windows program and its .zip.
cat >"$scratch/build.sh" <<BUILD
set -euo pipefail
cmake -S "\$1" -B "\$1/build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "\$1/build/linux" --target vorn vorn_documents
(cd "\$1/build/linux" && cpack -G "DEB;TGZ" && cpack --config CPackSourceConfig.cmake)
# rpmbuild takes no path with a space: the RPM is made in a folder of its own.
rpm_folder=\$(mktemp -d -p /tmp)
(cd "\$1/build/linux" && cpack -G RPM -B "\$rpm_folder")
mv "\$rpm_folder"/*.rpm "\$1/build/linux/"
rm -rf "\$rpm_folder"
# Each Windows preset names its target; the build is the program alone.
for preset in ${windows_presets[*]}; do
    (cd "\$1" && cmake --preset "\$preset" -DBUILD_TESTING=OFF -DVORN_BENCHMARKS=OFF)
    cmake --build "\$1/build/\$preset" --target vorn vorn_documents
    (cd "\$1/build/\$preset" && cpack -G ZIP)
done
BUILD

# logged WHICH COMMAND...: runs the build, its output indented into this
# test's; where it fails, ends the test with the build's error: the failed
# command and the compiler's words after it, or its last lines.
logged() {
    local which=$1 status=0
    shift
    "$@" >"$scratch/$which.log" 2>&1 || status=$?
    echo "--- the $which build's output:"
    sed 's/^/    /' "$scratch/$which.log"
    [ "$status" -eq 0 ] && return
    echo "--- the $which build failed with status $status:" >&2
    if grep -q '^FAILED: ' "$scratch/$which.log"; then
        sed -n '/^FAILED: /,$p' "$scratch/$which.log" | grep -v '^\[[0-9]*/[0-9]*\] ' | sed -n 1,15p >&2
    else
        tail -n 15 "$scratch/$which.log" >&2
    fi
    fail "the $which build failed"
}

first="$scratch/first"
mkdir "$first"
tar -C "$source" --exclude=./build -cf - . | tar -C "$first" -xf -
# Names that a source package must neither take for patterns nor let in.
touch "$first/bench/counter_timing" "$first/README.md;notes" "$first/a \"quoted\" name"
first_build() (umask 022 && TZ=UTC bash "$scratch/build.sh" "$first")
logged first first_build
source_package="$first/build/linux/vorn-$version.tar.gz"
expected=$(git -C "$first" ls-files | sed "s|^|vorn-$version/|" | sort)
packed=$(tar -tzf "$source_package" | grep -v '/$' | sort)
[ "$packed" = "$expected" ] \
    || fail "the source package holds: $(diff <(echo "$expected") <(echo "$packed") || true)"
echo "the source package holds exactly what git tracks, in vorn-$version/"
sleep 1

repository="$scratch/repository"
second="$repository/the second"
mkdir "$repository" "$scratch/second"

tmpfs=no user=""
if [ "$(id -u)" -ne 0 ]; then
    echo "the second build runs on the first one's file system, as $(id -un): a tmpfs and another user need root"
else
    if unshare --mount true 2>/dev/null; then
        tmpfs=yes
    else
        echo "the second build runs on the first one's file system: this machine refuses a mount namespace"
    fi
    user=65534
    chmod 0755 "$scratch"
fi
personality=()
if setarch i686 true 2>/dev/null; then
    personality=(setarch i686)
else
    echo "the second build runs under this machine's personality: no i686 personality here"
fi
locale=$(locale -a 2>/dev/null | grep -iE '\.utf-?8$' | grep -v '^C\.' | head -n 1 || true)

# The second build, on its own file system where it has one, from the source
# package, as the other user where there is one; its artefacts are copied
# out before the file system goes.
cat >"$scratch/second.sh" <<SECOND
set -euo pipefail
[ "$tmpfs" = yes ] && mount -t tmpfs -o size=1g,mode=0755 tmpfs "$repository"
# Another repository around the second tree, whose date it must not take.
git -C "$repository" init -q
GIT_AUTHOR_DATE=@1577836800 GIT_COMMITTER_DATE=@1577836800 git -C "$repository" \\
    -c user.name=other -c user.email=other@example.org commit -q --allow-empty -m "another project"
mkdir "$second"
tar -C "$second" --strip-components=1 -xzf "$source_package"
mkdir "$scratch/home"
as_user=()
if [ -n "$user" ]; then
    chown -R "$user:$user" "$repository" "$scratch/home"
    as_user=(setpriv --reuid=$user --regid=$user --clear-groups --)
fi
"\${as_user[@]}" env HOME="$scratch/home" TMPDIR="$scratch/home" TZ=Asia/Tokyo \
    LC_ALL="${locale:-C.UTF-8}" GZIP=--rsyncable ${personality[*]} \
    bash -c 'umask 077 && bash "$scratch/build.sh" "\$0"' "$second"
cd "$second"
cp --parents ${artefacts[*]} "$scratch/second/"
SECOND
echo "the second build: umask 077, TZ=Asia/Tokyo, LC_ALL=${locale:-C.UTF-8}, GZIP=--rsyncable$(
    [ ${#personality[@]} -gt 0 ] && echo ", the i686 personality")$(
    [ "$tmpfs" = yes ] && echo ", on a tmpfs")$([ -n "$user" ] && echo ", as user $user")"
if [ "$tmpfs" = yes ]; then
    logged second unshare --mount bash "$scratch/second.sh"
else
    logged second bash "$scratch/second.sh"
fi

for pattern in "${artefacts[@]}"; do
    one=$(match_in "$first" "$pattern")
    [ -f "$first/$one" ] || fail "the first build made no $pattern"
    [ -f "$scratch/second/$one" ] || fail "the second build made no $one"
    cmp "$first/$one" "$scratch/second/$one" || fail "$one differs between the two builds"
    echo "the same: $one ($(stat -c %s "$first/$one") bytes)"
done

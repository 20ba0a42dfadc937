#!/usr/bin/env bash
# scripts/windows-sdk without the hours of building: --from unpacks an SDK
# archive only when its sha256 matches, atomically, and keeps a good one;
# a source given with --source is fetched once and stamped.
#   test_windows_sdk.sh SCRIPT WORKFOLDER
set -euo pipefail

script=$1
root=$2
rm -rf "$root"
mkdir -p "$root"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A tiny SDK archive: qt6/ with the toolchain file and a marker.
make_archive() {
    local name=$1 marker=$2 with_toolchain=$3 tree="$root/tree-$1"
    mkdir -p "$tree/qt6/bin"
    echo "$marker" >"$tree/qt6/bin/marker.txt"
    [[ $with_toolchain == yes ]] && echo 'set(CMAKE_SYSTEM_NAME Windows)' >"$tree/qt6/mingw-posix.cmake"
    tar -cJf "$root/$name.tar.xz" -C "$tree" qt6
    sha256sum "$root/$name.tar.xz" | sed "s|$root/||" >"$root/$name.tar.xz.sha256"
}

# Runs the script; leaves its exit code in $status and its output in $output.
run() {
    status=0
    output=$("$script" "$@" 2>&1) || status=$?
}

expect_refused() {
    local what=$1 dest=$2 message=$3
    [[ $status -ne 0 ]] || fail "$what: exit code 0"
    [[ "$output" == *"$message"* ]] || fail "$what: no '$message' in: $output"
    [[ -z "$(find "$dest" -name '.unpacking.*' 2>/dev/null)" ]] || fail "$what: a temporary folder was left in $dest"
}

make_archive good first yes
make_archive newer second yes
make_archive no-toolchain third no
cp "$root/good.tar.xz" "$root/bad.tar.xz"
echo "0000000000000000000000000000000000000000000000000000000000000000  bad.tar.xz" >"$root/bad.tar.xz.sha256"
cp "$root/good.tar.xz" "$root/unsummed.tar.xz"
good_sha=$(cut -d' ' -f1 "$root/good.tar.xz.sha256")

# The sha256 beside the archive matches: unpacked as DEST/qt6.
run --from "$root/good.tar.xz" "$root/dest"
[[ $status -eq 0 ]] || fail "matching archive: exit code $status: $output"
[[ -f "$root/dest/qt6/mingw-posix.cmake" && "$(cat "$root/dest/qt6/bin/marker.txt")" == first ]] ||
    fail "matching archive: DEST/qt6 not unpacked"
[[ $(find "$root/dest" -mindepth 1 -maxdepth 1 | wc -l) -eq 1 ]] || fail "matching archive: more than qt6 in DEST"

# The same archive again: the unpacked folder is kept as it is.
touch "$root/dest/qt6/kept"
run --from "$root/good.tar.xz" "$root/dest"
[[ $status -eq 0 && -f "$root/dest/qt6/kept" ]] || fail "same archive again: DEST/qt6 not kept: $output"

# A mismatching sha256 beside it, or given: refused, nothing in DEST.
run --from "$root/bad.tar.xz" "$root/refused"
expect_refused "mismatching sha256 file" "$root/refused" "refusing"
[[ ! -e "$root/refused" ]] || fail "mismatching sha256 file: DEST was made"
run --from "$root/good.tar.xz" --sha256 "$(printf '%064d' 1)" "$root/refused"
expect_refused "mismatching --sha256" "$root/refused" "refusing"
[[ ! -e "$root/refused" ]] || fail "mismatching --sha256: DEST was made"

# --sha256 stands in for a missing sha256 file; without either, refused.
run --from "$root/unsummed.tar.xz" "$root/unsummed"
expect_refused "no sha256" "$root/unsummed" "no sha256"
run --from "$root/unsummed.tar.xz" --sha256 "${good_sha^^}" "$root/unsummed"
[[ $status -eq 0 && -f "$root/unsummed/qt6/mingw-posix.cmake" ]] || fail "--sha256 given: not unpacked: $output"

# A mismatch over a good DEST leaves it as it was.
run --from "$root/bad.tar.xz" "$root/dest"
expect_refused "mismatch over a good DEST" "$root/dest" "refusing"
[[ -f "$root/dest/qt6/kept" ]] || fail "mismatch over a good DEST: DEST/qt6 changed"

# An archive that is not an SDK (no qt6/mingw-posix.cmake): refused.
run --from "$root/no-toolchain.tar.xz" "$root/dest"
expect_refused "archive without toolchain" "$root/dest" "not an SDK archive"
[[ "$(cat "$root/dest/qt6/bin/marker.txt")" == first ]] || fail "archive without toolchain: DEST/qt6 changed"

# Another good archive replaces the one unpacked before.
run --from "$root/newer.tar.xz" "$root/dest"
[[ $status -eq 0 && "$(cat "$root/dest/qt6/bin/marker.txt")" == second && ! -e "$root/dest/qt6/kept" ]] ||
    fail "newer archive: DEST/qt6 not replaced: $output"
[[ $(find "$root/dest" -mindepth 1 -maxdepth 1 | wc -l) -eq 1 ]] || fail "newer archive: more than qt6 in DEST"

# A folder this script did not unpack is never replaced.
mkdir -p "$root/built/qt6"
run --from "$root/good.tar.xz" "$root/built"
expect_refused "DEST/qt6 of a build" "$root/built" "was not unpacked by this script"

# A source given as a tarball: fetched, stamped, not fetched again.
mkdir -p "$root/qcoro-src/qcoro-0.8.0"
echo 'project(QCoro)' >"$root/qcoro-src/qcoro-0.8.0/CMakeLists.txt"
tar -czf "$root/qcoro.tar.gz" -C "$root/qcoro-src" qcoro-0.8.0
run --no-deps --only qcoro --source qcoro="$root/qcoro.tar.gz" --until qcoro:fetch "$root/sources"
[[ $status -eq 0 && -f "$root/sources/.work/src/qcoro/CMakeLists.txt" ]] || fail "given source: not unpacked: $output"
run --no-deps --only qcoro --source qcoro="$root/qcoro.tar.gz" --until qcoro:fetch "$root/sources"
[[ $status -eq 0 && "$output" != *"qcoro:fetch done"* ]] || fail "given source: fetched again: $output"
run --steps --only qcoro "$root/sources"
[[ "$output" == *"done     qcoro:fetch"* && "$output" == *"pending  qcoro:configure"* ]] ||
    fail "--steps: $output"

# A component configured, cross-built and installed with the toolchain the
# prefix carries (a tiny project standing in for nlohmann-json), stamped
# step by step, then left alone.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v ninja >/dev/null; then
    mkdir -p "$root/tiny"
    cat >"$root/tiny/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(Tiny CXX)
add_library(tiny SHARED tiny.cpp)
install(TARGETS tiny)
EOF
    echo 'extern "C" __declspec(dllexport) int tiny() { return 42; }' >"$root/tiny/tiny.cpp"
    run --no-deps --only nlohmann-json --source nlohmann-json="$root/tiny" "$root/cross"
    [[ $status -eq 0 ]] || fail "cross build: exit code $status: $output"
    [[ -f "$root/cross/qt6/mingw-posix.cmake" && -f "$root/cross/qt6/bin/libstdc++-6.dll" ]] ||
        fail "cross build: no toolchain file or MinGW runtime in the prefix"
    x86_64-w64-mingw32-objdump -f "$root/cross/qt6/bin/libtiny.dll" 2>/dev/null | grep -q 'pei-x86-64' ||
        fail "cross build: no Windows x86_64 libtiny.dll installed"
    run --no-deps --only nlohmann-json --source nlohmann-json="$root/tiny" "$root/cross"
    [[ $status -eq 0 && "$output" != *"done in"* ]] || fail "cross build again: steps run again: $output"
    run --steps --only nlohmann-json "$root/cross"
    [[ "$output" != *pending* ]] || fail "cross build: --steps: $output"
else
    echo "SKIPPED: the cross build check needs x86_64-w64-mingw32-g++-posix and ninja (scripts/install-deps)"
    skipped=1
fi

# An unknown component is named.
run --only qtwebengine "$root/sources"
[[ $status -ne 0 && "$output" == *"no component qtwebengine"* ]] || fail "unknown component: $output"

if [[ $failures -ne 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
if [[ -n "${skipped:-}" ]]; then
    exit 77
fi
echo "all windows-sdk checks passed"

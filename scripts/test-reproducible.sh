#!/usr/bin/env bash
# Reproducible artefacts: builds the packages (and with them the native program in build/package
# and the Windows program) and the web page here (where the other stages have mostly built them
# already) with the time taken from git, then again in a clone in another folder with
# SOURCE_DATE_EPOCH given and the clock three days on (faketime; without it, a minute later), and
# compares them (tests/e2e/reproducible).
# Closes with 'N passed, N failed'; exits non-zero if anything failed or could not be built.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

fail() {
  echo "$1"
  echo "0 passed, 1 failed"
  exit 1
}

# Every artefact, in the current folder; the log goes to $1. The packages build the native and
# the Windows programs that ship.
build_all() {
  local log=$1
  mkdir -p build
  {
    scripts/package.sh &&
      cmake --preset web && cmake --build --preset web --target vintalume
  } >"$log" 2>&1 || { tail -n 40 "$log"; return 1; }
}

export NODE_PATH=/usr/share/nodejs
command -v git >/dev/null || fail "no git: the first build takes its time from the last commit"
version=$(sed -n 's/^project(vintalume VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
epoch=$(git log -1 --format=%ct) || fail "not a git checkout"
mkdir -p build

echo "first build, in $root, its time from git ($epoch)"
env -u SOURCE_DATE_EPOCH bash -c "$(declare -f build_all); build_all build/reproducible-first.log" ||
  fail "the first build failed"
first_done=$(date +%s)

# The second: a clone at the same commit, with what is not committed yet laid over it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
second=$work/another/folder/vintalume
git clone -q "$root" "$second" && git -C "$second" checkout -q --detach "$(git rev-parse HEAD)" ||
  fail "cannot clone $root"
if ! git diff --quiet HEAD; then
  git diff --binary HEAD | git -C "$second" apply --whitespace=nowarn || fail "cannot lay the changes over the clone"
fi
git ls-files -z --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$second" ||
  fail "cannot copy the files not committed yet"

if command -v faketime >/dev/null; then
  clock=(faketime -f +3d)
else
  echo "no faketime (scripts/install-deps.sh installs it): the second build starts a minute after the first"
  clock=()
  wait=$((first_done + 60 - $(date +%s)))
  [ "$wait" -le 0 ] || sleep "$wait"
fi
echo "second build, in $second, SOURCE_DATE_EPOCH=$epoch given, the clock at $("${clock[@]}" date -u '+%F %T')"
(cd "$second" && SOURCE_DATE_EPOCH=$epoch "${clock[@]}" bash -c "$(declare -f build_all); build_all build/reproducible-second.log") ||
  fail "the second build failed"

/usr/bin/python3 -m tests.e2e.reproducible.run "$root" "$second" "$epoch" "$version"

#!/usr/bin/env bash
# The runners as a developer starts them, inside a desktop session: a user who is not root (as
# root, a user made for it, vl-desktop), a live DISPLAY, WAYLAND_DISPLAY and XDG_RUNTIME_DIR and
# a PulseAudio server of that session's. The sound cases of the Windows and native stages run
# there and must pass, and the session's display, Wayland socket and sound server must have
# seen nothing of them (tests/desktop). What the other stages do is the same for any user, so
# only these run here. Arguments go to pytest.
# Closes with pytest's summary; exits non-zero if anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then
  user=vl-desktop
  if ! id "$user" >/dev/null 2>&1 &&
    ! useradd --create-home --shell /bin/bash --comment "runs the desktop stage" "$user"; then
    echo "cannot make the user $user"
    echo "0 passed, 1 failed"
    exit 1
  fi
else
  user=$(id -un)
fi

build() {
  local preset=$1 target=$2
  cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" --target "$target"
}
if ! { build native vintalume && build windows vintalume; } >/dev/null; then
  echo "the programs do not build"
  echo "0 passed, 1 failed"
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 -m pytest -v -s tests/desktop --desktop-user "$user" --artifacts "$work" \
  --native-build build/native --windows-build build/windows --res res "$@"

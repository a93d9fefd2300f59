#!/usr/bin/env bash
# Runs a command with an X display and a session bus of its own (a private
# Xvfb and dbus-run-session), both gone when it ends.
# Each run also gets a network namespace of its own (tests/support/private_net.sh).
set -euo pipefail
if [ "${PENDREL_SESSION_NET:-}" != "$$" ]; then
  export PENDREL_SESSION_NET=$$
  exec "$(dirname "$0")/private_net.sh" "$0" "$@"
fi
unset PENDREL_SESSION_NET
dir=$(mktemp -d "${TMPDIR:-/tmp}/pendrel-x-XXXXXX")
# Each run takes a display number of its own through the X lock files in
# /tmp. `-displayfd` would let Xvfb choose, but it takes no lock: runs in
# different network namespaces do not see each other's abstract sockets, so
# two of them picked the same number and raced on its socket file and its
# compiled keymap ("Failed to activate virtual core keyboard").
# -noreset: a restart test closes its last X client and starts the next at once; an
# X server that resets in between can leave that new client waiting forever.
# Xvfb started with SIGUSR1 ignored signals its parent once it accepts clients.
xvfb=
cleanup() { [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }; rm -rf "$dir"; }
trap cleanup EXIT
ready=
trap 'ready=1' USR1
display=
start=$((200 + RANDOM % 600))
for attempt in $(seq 0 49); do
  n=$((start + attempt))
  ready=
  (trap '' USR1; exec Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset 2>"$dir/xvfb.log") &
  xvfb=$!
  for _ in $(seq 1 600); do
    [ -n "$ready" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  if [ -n "$ready" ]; then display=$n; break; fi
  if kill -0 "$xvfb" 2>/dev/null; then
    cat "$dir/xvfb.log" >&2; echo "Xvfb did not become ready" >&2; exit 1
  fi
  wait "$xvfb" 2>/dev/null || true
  # Only a display already taken is worth another number.
  grep -q "already active" "$dir/xvfb.log" || { cat "$dir/xvfb.log" >&2; exit 1; }
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
trap - USR1
export DISPLAY=":$display"
unset XAUTHORITY
status=0
# Services the bus starts on demand (gnome-keyring for secret-tool, the
# accessibility bus) get a home of their own, never the machine's keyring.
mkdir -p "$dir/bus-home"
HOME="$dir/bus-home" dbus-run-session -- env HOME="$HOME" "$@" || status=$?
exit $status

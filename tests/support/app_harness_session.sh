#!/usr/bin/env bash
# Runs a command with an X display and a session bus of its own (a private
# Xvfb and dbus-run-session), both gone when it ends. Unlike `xvfb-run -a`,
# parallel runs cannot pick the same display: Xvfb chooses and reports it.
# Each run also gets a network namespace of its own (tests/support/private_net.sh).
set -euo pipefail
if [ "${PENDREL_SESSION_NET:-}" != "$$" ]; then
  export PENDREL_SESSION_NET=$$
  exec "$(dirname "$0")/private_net.sh" "$0" "$@"
fi
unset PENDREL_SESSION_NET
dir=$(mktemp -d "${TMPDIR:-/tmp}/pendrel-x-XXXXXX")
# -noreset: a restart test closes its last X client and starts the next at once; an
# X server that resets in between can leave that new client waiting forever.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT
for _ in $(seq 1 100); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$dir/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
[ -s "$dir/display" ] || { echo "Xvfb did not report a display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$dir/display")"
unset XAUTHORITY
status=0
# Services the bus starts on demand (gnome-keyring for secret-tool, the
# accessibility bus) get a home of their own, never the machine's keyring.
mkdir -p "$dir/bus-home"
HOME="$dir/bus-home" dbus-run-session -- env HOME="$HOME" "$@" || status=$?
exit $status

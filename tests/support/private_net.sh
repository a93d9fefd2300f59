#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only a loopback
# interface, so servers on fixed ports (the sandbox's 1025 and 8025) never
# meet another run's, and nothing a test starts can reach or be reached from
# the machine's network. Where namespaces cannot be made (no privilege),
# the command runs as it is.
set -euo pipefail
if [ "${1:-}" = "--inside" ]; then
  shift
  ip link set lo up
  exec "$@"
fi
if command -v unshare >/dev/null && command -v ip >/dev/null; then
  for opts in "--net" "--net --map-root-user"; do
    # shellcheck disable=SC2086 # the options are meant to split
    if unshare $opts true 2>/dev/null; then
      exec unshare $opts -- "$0" --inside "$@"
    fi
  done
fi
exec "$@"

#!/bin/sh
# Runs the fuzzer for a bounded time from the seed messages; a fresh corpus
# directory each run keeps the source tree untouched.
set -eu
binary=$1 seeds=$2 dict=$3
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
exec_status=0
"$binary" -max_total_time="${FUZZ_SECONDS:-30}" -max_len=8192 -timeout=10 -rss_limit_mb=1024 \
  -dict="$dict" -artifact_prefix="$corpus/" -print_final_stats=1 "$corpus" "$seeds" || exec_status=$?
if [ "$exec_status" -ne 0 ]; then
  for f in "$corpus"/crash-* "$corpus"/timeout-* "$corpus"/oom-*; do
    [ -e "$f" ] && { echo "failing input ($f):"; od -c "$f" | head -40; }
  done
fi
exit "$exec_status"

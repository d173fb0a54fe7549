#!/usr/bin/env bash
# scripts/lib/supervise.sh under the errexit its callers run with: a process that ends is started
# again even when its pid file and the restart log cannot be written (as on a full disk), and stop_all
# ends it for good.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d /tmp/tw-supervise-test-XXXXXX)"
trap 'rm -rf "$work"' EXIT
data="$work/data"
mkdir -p "$data/pids" "$work/runs"
# Writes to these fail: each is a folder where the supervisor writes a file.
mkdir "$data/pids/short.pid" "$data/restarts.log"
source "$root/scripts/lib/supervise.sh"
restart_pause=0.05
short_lived() { exec mktemp "$work/runs/run-XXXXXX" > /dev/null; }
supervise short short_lived
for _ in $(seq 100); do
  [ "$(ls "$work/runs" | wc -l)" -ge 3 ] && break
  sleep 0.1
done
stop_all
runs=$(ls "$work/runs" | wc -l)
sleep 0.5
after=$(ls "$work/runs" | wc -l)
echo "started $runs times while nothing could be written; $((after - runs)) more after stop_all"
[ "$runs" -ge 3 ] && [ "$after" -eq "$runs" ] && echo "1 passed, 0 failed" && exit 0
echo "0 passed, 1 failed"
exit 1

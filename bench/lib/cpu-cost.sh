# CPU time that the processes of a run-cluster or run-server folder spend per request, from the kernel's
# own accounts (/proc/PID/task/*/schedstat: time run, time spent waiting for a CPU), so that a figure
# taken on a loaded machine still says what the work costs.
#   cpu_snapshot DIR          prints "KIND RUN_NS WAIT_NS" for each kind (server, balancer, redis, ...)
#   cpu_report DIR BEFORE N   the cost of N requests since the snapshot BEFORE, and what 2 cores give

# The pids of DIR's processes and their children (HAProxy's worker is a child of the pid in its file).
cpu_pids() {
  local f p
  for f in "$1"/pids/*.pid; do
    [ -f "$f" ] || continue
    p=$(cat "$f")
    echo "$(basename "$f" .pid | sed 's/-[0-9]*$//') $p"
    for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do echo "$(basename "$f" .pid | sed 's/-[0-9]*$//') $c"; done
  done
}

cpu_snapshot() {
  cpu_pids "$1" | while read -r kind p; do
    cat /proc/"$p"/task/*/schedstat 2>/dev/null | awk -v k="$kind" '{ r += $1; w += $2 } END { printf "%s %.0f %.0f\n", k, r, w }'
  done | awk '{ r[$1] += $2; w[$1] += $3 } END { for (k in r) printf "%s %.0f %.0f\n", k, r[k], w[k] }' | sort
}

cpu_report() {
  local dir="$1" before="$2" n="$3"
  join <(echo "$before") <(cpu_snapshot "$dir") | awk -v n="$n" -v cores="$(nproc)" -v load="$(cut -d' ' -f1 /proc/loadavg)" '
    { run = ($4 - $2) / 1000; wait = ($5 - $3) / 1000; if (run < 0) run = 0; total += run; waited += wait
      line = line sprintf("%s %.1f us, ", $1, run / n) }
    END {
      printf "cpu      per request: %sall %.1f us; 2 cores at most ~%.0f/s (CPU alone, load generator elsewhere)\n",
        line, total / n, 2e6 / (total / n)
      printf "cpu      the processes waited for a CPU %.0f %% of the time they wanted one (load average %s on %d cores)\n",
        100 * waited / (waited + total), load, cores
    }'
}

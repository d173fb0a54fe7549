# Shared by scripts/run-server and scripts/run-cluster: free ports, and processes started again when
# they die. Needs $data (the folder that gets pids/NAME.pid).

taken_ports=" "
# free_port NAME: sets NAME to a free loopback port, one nothing listens on and not handed out before,
# below the range the system takes client ports from.
free_port() {
  local p
  for _ in $(seq 200); do
    p=$(( 20000 + RANDOM % 12000 ))
    [[ "$taken_ports" == *" $p "* ]] && continue
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      taken_ports+="$p "
      printf -v "$1" '%s' "$p"
      return 0
    fi
  done
  return 1
}

supervisors=()
# supervise NAME FUNCTION ARGS...: runs FUNCTION (which execs the process) and runs it again whenever it
# ends, until stop_all; the running process's pid is in $data/pids/NAME.pid. $restart_pause (default
# 0.2 s) is the wait before starting it again.
supervise() {
  local name="$1"
  shift
  (
    # Nothing here may end the loop but stop_all: not even a pid file or log line that cannot be written
    # (a full disk once ended the supervisor under the caller's errexit, and Redis stayed down for good).
    set +e
    child=""
    trap '[ -n "$child" ] && kill -TERM "$child" 2>/dev/null; wait "$child" 2>/dev/null; exit 0' TERM
    base="${restart_pause:-0.2}"
    pause="$base"
    while :; do
      started=$SECONDS
      "$@" &
      child=$!
      { echo "$child" > "$data/pids/$name.pid"; } 2>/dev/null
      code=0
      wait "$child" || code=$?
      [ -f "$data/stopping" ] && exit 0
      kill -0 $$ 2>/dev/null || exit 0 # the script that started it is gone: nobody would stop it again
      { echo "$(date -u +%H:%M:%S) $name (pid $child) ended with status $code; starting it again" \
          >> "$data/restarts.log"; } 2>/dev/null
      # One that dies at once again and again waits longer each time, up to 5 s.
      if (( SECONDS - started < 2 )); then pause=$(awk "BEGIN { p = $pause * 2; print (p > 5 ? 5 : p) }"); else pause="$base"; fi
      sleep "$pause"
    done
  ) &
  supervisors+=($!)
}

stop_all() {
  trap - TERM INT
  touch "$data/stopping" 2>/dev/null || true
  local s
  for s in "${supervisors[@]}"; do kill -TERM "$s" 2>/dev/null || true; done
  for s in "${supervisors[@]}"; do wait "$s" 2>/dev/null || true; done
  rm -f "$data"/pids/*.pid 2>/dev/null || true
}

# Until stopped: the supervisors never end by themselves.
wait_all() {
  while :; do wait || true; sleep 1; done
}

# Whether HOST PORT answers GET /v1/health with 200.
answers() {
  exec 3<>"/dev/tcp/$1/$2" || return 1
  printf 'GET /v1/health HTTP/1.0\r\nHost: %s\r\n\r\n' "$1" >&3
  local status
  read -r status <&3 || return 1
  exec 3>&-
  [[ "$status" == *" 200 "* ]]
}

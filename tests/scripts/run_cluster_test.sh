#!/usr/bin/env bash
# scripts/run-cluster on loopback, as a hostile client and an operator meet it: every refusal through the
# balancer is a 4xx with a JSON error (a head over any buffer, a broken request line, not HTTP at all),
# the balancer's own answer when no server is up is a JSON 503 with Retry-After, Redis and the Sentinels
# refuse a client without the password (which no log holds), and /metrics wants the operator's token
# while /v1/health stays open.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD:-$root/build-release}"
work="$(mktemp -d /tmp/tw-cluster-test-XXXXXX)"
cluster_pid=""
cleanup() {
  [ -n "$cluster_pid" ] && kill -TERM "$cluster_pid" 2>/dev/null && wait "$cluster_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
data="$work"
source "$root/scripts/lib/supervise.sh"
free_port port
BUILD="$build" "$root/scripts/run-cluster" --servers 2 --verifiers 0 --listen "127.0.0.1:$port" \
  --data "$work/cluster" > "$work/out" 2>&1 &
cluster_pid=$!
for _ in $(seq 900); do grep -q "listening on" "$work/out" && break; sleep 0.1; done
grep -q "listening on" "$work/out" || { cat "$work/out"; exit 1; }
source "$work/cluster/cluster.env"
token=$(cat "$work/cluster/metrics-token")

passed=0 failed=0
check() { # WHAT, then a command that succeeds when it holds
  local what="$1"
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what" >&2; fi
}
# The answer to the bytes in FILE, sent on a connection of its own through the balancer.
ask() {
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  cat "$1" >&3 2>/dev/null || true
  timeout 10 cat <&3 || true
  exec 3<&-
}
# Whether the answer to FILE has STATUS and a JSON body with an error (header names in any case).
refused_with() {
  local answer
  answer=$(ask "$1" | tr -d '\r' | tr 'A-Z' 'a-z')
  [[ "$answer" == "http/1.1 $2 "* ]] && [[ "$answer" == *"content-type: application/json"* ]] &&
    [[ "$answer" =~ \{\ ?\"error\":  ]] || { echo "answer: ${answer:0:300}" >&2; return 1; }
}
request() { printf "$@" > "$work/request"; }

head_of() { printf 'GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Big: %s\r\n\r\n' "$(head -c "$1" /dev/zero | tr '\0' a)"; }
head_of 40000 > "$work/request"
check "a 40 KB head: 431 JSON" refused_with "$work/request" 431
head_of 1000000 > "$work/request"
check "a 1 MB head: 431 JSON" refused_with "$work/request" 431
request 'GET /v1/\001health HTTP/1.1\r\nHost: x\r\n\r\n'
check "a broken request line: 400 JSON" refused_with "$work/request" 400
request '\026\003\001 hello\r\n\r\n'
check "not HTTP: 400 JSON" refused_with "$work/request" 400
# The balancer's PROXY line comes first: one a client sends itself is only the start of a bad request.
request 'PROXY TCP4 203.0.113.5 127.0.0.1 1000 2000\r\nGET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n'
check "a client's own PROXY line: 400 JSON" refused_with "$work/request" 400
request 'GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n'
check "/metrics without the token: 401 JSON" refused_with "$work/request" 401
request 'GET /metrics HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer %s\r\nConnection: close\r\n\r\n' "$token"
answer_of() { ask "$work/request" | head -1 | tr -d '\r'; }
check "/metrics with the token: 200" test "$(answer_of)" = "HTTP/1.1 200 OK"
request 'GET /v1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n'
check "/v1/health without a token: 200" test "$(answer_of)" = "HTTP/1.1 200 OK"

for i in 0 1 2; do
  r="redis_port_$i" s="sentinel_port_$i"
  check "redis-$i refuses a client without the password" \
    bash -c '[[ "$(redis-cli -p "$1" ping 2>&1)" == *NOAUTH* ]]' _ "${!r}"
  check "sentinel-$i refuses a client without the password" \
    bash -c '[[ "$(redis-cli -p "$1" ping 2>&1)" == *NOAUTH* ]]' _ "${!s}"
  check "sentinel-$i answers with it" \
    test "$(REDISCLI_AUTH="$password" redis-cli -p "${!s}" ping 2>&1)" = PONG
done
check "no log holds the password" bash -c '! grep -rqF "$1" --include="*.log" "$2"' _ "$password" "$work/cluster"
check "the secrets are the owner's alone" \
  test "$(stat -c %a "$work/cluster/cluster.env" "$work/cluster/metrics-token" | sort -u)" = 600

# Both servers stopped (not dead: run-cluster would start them again at once): once the balancer's checks
# find them gone, its own answer is a JSON 503 with Retry-After; then they go on.
servers=("$(cat "$work/cluster/pids/server-0.pid")" "$(cat "$work/cluster/pids/server-1.pid")")
kill -STOP "${servers[@]}"
sleep 3 # two failed checks, 500 ms apart, and the balancer takes them out
request 'GET /v1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n'
for _ in $(seq 100); do [[ "$(answer_of)" == *" 503 "* ]] && break; sleep 0.2; done
check "no server up: the balancer's 503 JSON" refused_with "$work/request" 503
retry_after() { [[ "$(ask "$1" | tr -d '\r' | tr 'A-Z' 'a-z')" == *"retry-after: 1"* ]]; }
check "no server up: Retry-After" retry_after "$work/request"
kill -CONT "${servers[@]}"
for _ in $(seq 100); do [ "$(answer_of)" = "HTTP/1.1 200 OK" ] && break; sleep 0.2; done
check "the servers back: 200" test "$(answer_of)" = "HTTP/1.1 200 OK"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

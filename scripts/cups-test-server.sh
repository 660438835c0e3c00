#!/usr/bin/env bash
# A private CUPS scheduler for tests, with everything under DIR:
#   scripts/cups-test-server.sh start DIR   start cupsd and add the queue FilePDF
#   scripts/cups-test-server.sh stop DIR    stop it
# Clients reach it with CUPS_SERVER=DIR/cups.sock. FilePDF writes every job, as a
# PDF, to DIR/out/file.pdf (each job replaces the file). Without cupsd installed,
# start only says so and succeeds, and the tests that need the scheduler skip.
# Never run cupsctl against it: that rewrites the configuration.
set -euo pipefail

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
dir=$2

cupsd_bin=$(command -v cupsd || true)
[ -n "$cupsd_bin" ] || { [ -x /usr/sbin/cupsd ] && cupsd_bin=/usr/sbin/cupsd; } || true
ppd=lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The pid in DIR/cupsd.pid when that process is still our cupsd.
running_pid() {
  local pid
  pid=$(cat "$dir/cupsd.pid" 2>/dev/null) || return 1
  [ -n "$pid" ] && tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -q -- "-c $dir/cupsd.conf" \
    && echo "$pid"
}

stop() {
  local pid
  pid=$(running_pid) || { rm -f "$dir/cupsd.pid"; return 0; }
  kill -TERM "$pid"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
  rm -f "$dir/cupsd.pid"
}

write_config() {
  local port=$1
  cat > "$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Printcap $dir/printcap
FileDevice Yes
SystemGroup root
CONF
  cat > "$dir/cupsd.conf" <<CONF
LogLevel warn
Listen $dir/cups.sock
Listen 127.0.0.1:$port
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
}

start() {
  if [ -z "$cupsd_bin" ]; then
    echo "cupsd is not installed: CUPS tests will be skipped (scripts/install-deps.sh test)"
    return 0
  fi
  stop
  rm -rf "$dir"
  mkdir -p "$dir"/{spool,tmp,cache,state,log,out,ppd}
  # Filters may run as an unprivileged user; they must reach the output file.
  chmod 0777 "$dir/out" "$dir/tmp"
  write_config "$(free_port)"

  # Detached from the caller's output so that a test runner does not wait for it.
  "$cupsd_bin" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" \
    < /dev/null > "$dir/log/cupsd.out" 2>&1 &
  echo $! > "$dir/cupsd.pid"

  export CUPS_SERVER=$dir/cups.sock
  for _ in $(seq 100); do
    if lpstat -r 2>/dev/null | grep -q "is running"; then
      lpadmin -p FilePDF -E -v "file://$dir/out/file.pdf" -m "$ppd"
      echo "private cupsd running: CUPS_SERVER=$CUPS_SERVER"
      return 0
    fi
    running_pid > /dev/null || break
    sleep 0.1
  done
  echo "cupsd did not start; see $dir/log" >&2
  cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
  stop
  return 1
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac

#!/usr/bin/env bash
# Installs what is missing, builds the program, its database tool and the help
# PDF (nothing
# else: scripts/test.sh builds the tests), makes the demo database on first run
# and starts the program on it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LUMO_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh" lumo zendor lumo_manual
home="${ORBANA_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/Orbana}"
mkdir -p "$home"
demo="$home/Demo.mdb"
if [ ! -f "$demo" ]; then
  "$build/zendor" --demo "$demo"
fi
export ORBANA_HOME="$home"
# A printer for a fresh machine: the system's CUPS running with a PDF queue
# when it has none (as root only; otherwise it says what is missing).
bash "$root/scripts/printer.sh" || true

# Qt wants a private runtime folder; a session without one (ssh, su, a
# container) gets its own under /tmp instead of a warning at every start.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ] || [ ! -O "$XDG_RUNTIME_DIR" ]; then
  XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/lumo-runtime-$(id -u)"
  if [ -L "$XDG_RUNTIME_DIR" ] || { [ -e "$XDG_RUNTIME_DIR" ] && [ ! -O "$XDG_RUNTIME_DIR" ]; }; then
    XDG_RUNTIME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/lumo-runtime-XXXXXX")"
  fi
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 0700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/lumo" "$demo"
fi

# No display: the program runs on a virtual one that nobody sees. It pictures
# that screen into a file every few seconds, so it can be watched there.
screen="${LUMO_SCREEN:-1280x1024}"
shot="$home/screen.png"
pidfile="$home/lumo.pid"
rm -f "$shot" "$pidfile"
export LUMO_SCREENSHOT="$shot"
xvfb-run -a -s "-screen 0 ${screen}x24" \
  sh -c 'echo $$ > "$0"; exec "$@"' "$pidfile" "$build/lumo" "$demo" &
runner=$!
for _ in $(seq 50); do
  [ -s "$pidfile" ] && break
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.1
done
pid="$(cat "$pidfile" 2>/dev/null || true)"
stop() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  rm -f "$pidfile"
  exit 130
}
trap stop INT TERM
echo "Brak ekranu: program działa na wirtualnym ekranie ${screen} (xvfb-run), którego nikt nie widzi."
echo "Podgląd ekranu: $shot (odświeżany co kilka sekund)."
echo "Zatrzymanie: Ctrl+C tutaj albo z innego terminala: kill ${pid:-<PID z $pidfile>}"
set +e
wait "$runner"
rc=$?
rm -f "$pidfile"
exit "$rc"

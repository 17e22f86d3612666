#!/usr/bin/env bash
# Gives a fresh machine a printer: when the system's CUPS is installed but its
# scheduler is not running, starts it; when it has no queue at all, adds the
# cups-pdf printer "PDF" (each job becomes a PDF file in ~/PDF of the user who
# printed) and makes it the default. It changes the system only as root and
# only for the local scheduler (not when CUPS_SERVER names another server);
# otherwise it says what is missing and leaves everything as it is. It never
# fails the caller. LUMO_PRINTER_DRY_RUN=1 prints the commands instead.
set -u
say() { echo "Drukarka: $*"; }
run() {
  if [ "${LUMO_PRINTER_DRY_RUN:-}" = 1 ]; then
    echo "+ $*"
  else
    "$@"
  fi
}
command -v lpstat > /dev/null 2>&1 || { say "brak CUPS (pakiet cups), drukowanie niedostępne."; exit 0; }
if [ -n "${CUPS_SERVER:-}" ]; then
  exit 0 # another scheduler is chosen: not ours to change
fi
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
running() { lpstat -r 2> /dev/null | grep -q 'is running'; }
if ! running; then
  if [ "$(id -u)" -ne 0 ]; then
    say "serwer CUPS nie działa; uruchomi go administrator (sudo systemctl start cups)."
    exit 0
  fi
  if [ -d /run/systemd/system ]; then
    run systemctl start cups || true
  elif command -v cupsd > /dev/null 2>&1; then
    run cupsd || true # cupsd goes to the background by itself
  fi
  for _ in $(seq 50); do
    running && break
    [ "${LUMO_PRINTER_DRY_RUN:-}" = 1 ] && break
    sleep 0.1
  done
fi
if [ "${LUMO_PRINTER_DRY_RUN:-}" != 1 ] && ! running; then
  say "serwer CUPS nie wystartował; drukowanie niedostępne."
  exit 0
fi
if lpstat -e 2> /dev/null | grep -q .; then
  exit 0 # the machine has printers: the user picks one in the print dialog
fi
if [ "$(id -u)" -ne 0 ] || [ ! -f "$ppd" ]; then
  say "brak drukarek; drukarkę PDF doda administrator (pakiet printer-driver-cups-pdf, README)."
  exit 0
fi
run lpadmin -p PDF -E -v cups-pdf:/ -P "$ppd" -D "Drukarka PDF (pliki w ~/PDF)" || exit 0
run lpadmin -d PDF || true
say "dodano drukarkę \"PDF\": wydruki trafiają do plików PDF w folderze ~/PDF."
exit 0

#!/usr/bin/env bash
# Runs a command beside a private CUPS server with its own configuration, state, spool and log
# in a temporary folder, listening on a local socket, then stops the server. The server has one
# queue, "kolbrix", its default: a colour A4 printer of PDF, whose jobs arrive unchanged (Qt
# sends PDF) as job-N.pdf in a folder. The command finds the server through CUPS_SERVER and the folder through
# KOLBRIX_TEST_PRINT_JOBS. The machine's own CUPS is never used: where cupsd cannot start, the
# command runs with CUPS_SERVER naming a server that does not exist, so it sees no printers.
# Usage: run-with-cupsd.sh COMMAND [ARGUMENTS...]
set -uo pipefail

workdir=$(mktemp -d)
chmod 755 "$workdir"  # the queue's backend runs as the server's user
cleanup() {
  [ -n "${cupsd_pid:-}" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
  rm -rf "$workdir"
}
trap cleanup EXIT

mkdir -p "$workdir"/{conf,spool,cache,state,log,jobs,bin/backend}
chmod 1777 "$workdir/jobs"
# The server's programs are the system's, but for its own backend.
for d in filter daemon cgi-bin monitor notifier driver; do
  [ -e "/usr/lib/cups/$d" ] && ln -s "/usr/lib/cups/$d" "$workdir/bin/$d"
done
cat >"$workdir/bin/backend/kolbrix-file" <<'BACKEND'
#!/bin/sh
# Writes each job into the folder its device names, whole or not at all.
[ $# -eq 0 ] && { echo 'direct kolbrix-file "Unknown" "Fichier"'; exit 0; }
umask 022
out="${DEVICE_URI#kolbrix-file:}/job-$1.pdf"
if [ -n "$6" ]; then cat "$6" >"$out.part"; else cat >"$out.part"; fi && mv "$out.part" "$out"
BACKEND
chmod 755 "$workdir/bin/backend/kolbrix-file"

# The queue's description: it takes PDF as it comes, in colour, on A4 paper.
cat >"$workdir/kolbrix.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "KOLBRIX.PPD"
*Manufacturer: "KOLBRIX"
*Product: "(KOLBRIX test printer)"
*ModelName: "KOLBRIX test printer"
*ShortNickName: "KOLBRIX test printer"
*NickName: "KOLBRIX test printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *ColorModel/Color Mode: PickOne
*DefaultColorModel: RGB
*ColorModel RGB/Color: ""
*ColorModel Gray/Grayscale: ""
*CloseUI: *ColorModel
*OpenUI *PageSize/Media Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
PPD

socket="$workdir/cups.sock"
cat >"$workdir/conf/cupsd.conf" <<CONF
Listen $socket
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
cat >"$workdir/conf/cups-files.conf" <<CONF
ServerRoot $workdir/conf
ServerBin $workdir/bin
RequestRoot $workdir/spool
TempDir $workdir/spool
CacheDir $workdir/cache
StateDir $workdir/state
AccessLog $workdir/log/access_log
ErrorLog $workdir/log/error_log
PageLog $workdir/log/page_log
CONF

export CUPS_SERVER="$socket"
if command -v cupsd >/dev/null || [ -x /usr/sbin/cupsd ]; then
  PATH="$PATH:/usr/sbin" cupsd -f -c "$workdir/conf/cupsd.conf" -s "$workdir/conf/cups-files.conf" \
    >"$workdir/log/cupsd.out" 2>&1 &
  cupsd_pid=$!
  for _ in $(seq 200); do
    lpstat -r >/dev/null 2>&1 && break
    sleep 0.05
  done
fi
# A server still starting may drop the first requests: the queue is added again a few times.
add_queue() {
  PATH="$PATH:/usr/sbin" lpadmin -p kolbrix -v "kolbrix-file:$workdir/jobs" -P "$workdir/kolbrix.ppd" -E &&
    PATH="$PATH:/usr/sbin" lpadmin -d kolbrix
}
queued=false
for _ in 1 2 3 4 5; do
  lpstat -r >/dev/null 2>&1 && add_queue 2>>"$workdir/log/lpadmin.out" && { queued=true; break; }
  sleep 1
done
if $queued; then
  export KOLBRIX_TEST_PRINT_JOBS="$workdir/jobs"
else
  echo "run-with-cupsd.sh: no private CUPS server; printing tests run without printers" >&2
  cat "$workdir"/log/* >&2 2>/dev/null
  export CUPS_SERVER="$workdir/no-server.sock"
fi

"$@"

#!/usr/bin/env bash
# Makes the demonstration set-up that run.sh starts the program in:
#   <demo>/Quarendeltracer.ini                      the program ini: a serial tracer (OMA) on port 9
#   <demo>/data/config_files/demolabupload.ini      a LAN laboratory, "Demo Lab"
#   <demo>/lab/                                     that laboratory's folder, where sent jobs land
#   <demo>/Control_Shapes/                          the shared control shapes ([Control] CommonFolder
#                                                   names <demo>; the program keeps them in its
#                                                   Control_Shapes)
# A file that exists is kept as it is (the user may have changed it), save a CommonFolder line an
# earlier version of this script wrote, which named the shapes' folder itself; a missing folder is made
# again, so running it twice changes nothing.
#   tools/demosetup.sh <demo folder>
set -euo pipefail
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 <demo folder>" >&2
  exit 2
fi
demo="$(realpath -m "$1")"
mkdir -p "$demo/data/config_files" "$demo/lab"

# Writes standard input to the file in Windows-1252, the program's ini files' code page, through a
# temporary name, so a file is never left half written.
writeini() {
  local file="$1"
  if ! iconv -f UTF-8 -t WINDOWS-1252 >"$file.tmp"; then
    rm -f "$file.tmp"
    echo "$file: the demo folder's path cannot be written in Windows-1252; use another folder" >&2
    exit 1
  fi
  chmod 600 "$file.tmp"
  mv -f "$file.tmp" "$file"
}

ini="$demo/Quarendeltracer.ini"
if [ ! -f "$ini" ]; then
  printf '[Config]\r\nSet=1\r\n[lasttime]\r\nformat=0\r\n[orbilex]\r\ndefaultport=9\r\n[Control]\r\nCommonFolder=%s\r\n' \
    "$demo" | writeini "$ini"
elif old="$(printf 'CommonFolder=%s/Control_Shapes' "$demo" | iconv -f UTF-8 -t WINDOWS-1252 2>/dev/null)" &&
  LC_ALL=C grep -qFx -- "$old"$'\r' "$ini"; then
  # The line an earlier set-up wrote: the shapes went to Control_Shapes/Control_Shapes. The key names
  # the demo folder from now on, and the shapes that went there join the others.
  new="$(printf 'CommonFolder=%s' "$demo" | iconv -f UTF-8 -t WINDOWS-1252)"
  LC_ALL=C OLD="$old" NEW="$new" awk '{ line = $0; sub(/\r$/, "", line)
    if (line == ENVIRON["OLD"]) print ENVIRON["NEW"] "\r"; else print }' "$ini" >"$ini.tmp"
  chmod 600 "$ini.tmp"
  mv -f "$ini.tmp" "$ini"
  nested="$demo/Control_Shapes/Control_Shapes"
  if [ -d "$nested" ]; then
    find "$nested" -mindepth 1 -maxdepth 1 -exec mv -n -t "$demo/Control_Shapes/" {} +
    rmdir "$nested" 2>/dev/null || echo "$nested: shapes of the same name are in $demo/Control_Shapes too; both were kept" >&2
  fi
fi

# The laboratory copies each job into its folder ("Site=LAN"); no daily control shape is asked for.
lab="$demo/data/config_files/demolabupload.ini"
if [ ! -f "$lab" ]; then
  printf '[Lab]\r\nName=Demo Lab\r\n[Data]\r\nSite=LAN\r\nHosttracefolder=%s\r\nUserAccountnumber=DEMO\r\n[Control]\r\nShape=0\r\n' \
    "$demo/lab/" | writeini "$lab"
fi

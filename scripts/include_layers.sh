#!/usr/bin/env bash
# Which folders' sources include which other folders' headers, and whether any include goes
# against the layer order: a folder may include its own headers and those of folders before it.
# Exit status 1 when one does.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each folder with the folders it may include.
declare -A allowed=(
  [platform]=""
  [common]="platform"
  [sdk]="platform"
  [input]="platform common mfxsw"
  [writers]="platform common"
  [devices]="platform common"
  [pipeline]="platform common input writers devices"
  [source]="platform common input writers devices pipeline"
  [audio]="platform common input"
  [importer]="platform common sdk input writers devices pipeline source audio"
  [probe]="platform common input audio"
  [host]="platform common sdk input audio probe"
  [mlt]="platform common sdk host probe"
  [mfxsw]="platform mvc"
  [tools]="platform"
)

status=0
for folder in platform common sdk input writers devices pipeline source audio importer probe host mlt mfxsw tools; do
  used=$(grep -rhoE '^#include "[a-z_0-9]+/' "$folder" --include='*.h' --include='*.cpp' |
         sed 's/#include "//; s/\/$//' | sort -u | grep -vx "$folder" || true)
  echo "$folder -> $(echo $used)"
  for other in $used; do
    if [[ " ${allowed[$folder]} " != *" $other "* ]]; then
      echo "  $folder includes $other: against the layer order" >&2
      status=1
    fi
  done
done
exit $status

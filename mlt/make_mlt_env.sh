#!/usr/bin/env bash
# Usage: make_mlt_env.sh OUTPUT_FOLDER [PREFIX]
#
# MLT with QIVO for a user without root. MLT reads its modules from one folder and its loader
# rules from one file, both the system's unless MLT_REPOSITORY and MLT_DATA name others; so this
# makes OUTPUT_FOLDER/repository (a link to every system module and to the module installed
# under PREFIX) and OUTPUT_FOLDER/data (a link to everything of the system's data and to the
# module's own data under PREFIX, but a copy of the loader rules with the rule for clip
# descriptors added). PREFIX is where `cmake --install BUILD --prefix PREFIX` put QIVO; the copy
# of this script installed there knows it. Then
#   export MLT_REPOSITORY=OUTPUT_FOLDER/repository MLT_DATA=OUTPUT_FOLDER/data
# and melt, Kdenlive or Shotcut started with them import clip descriptors. Made again when the
# prefix or MLT's own folders have changed (after an upgrade of MLT, run it again); safe to run
# from several processes at once.
set -euo pipefail
usage() { echo "usage: $0 OUTPUT_FOLDER [PREFIX]" >&2; exit 2; }
out=${1:-}
[ -n "$out" ] || usage
here=$(cd "$(dirname "$0")" && pwd)
mlt_prefix=$(pkg-config --variable=prefix mlt-framework-7)
modules=$(pkg-config --variable=moduledir mlt-framework-7)
data=$(pkg-config --variable=mltdatadir mlt-framework-7)
# The install keeps MLT's layout under its prefix (mlt/CMakeLists.txt).
module_sub=${modules#"$mlt_prefix"/}
data_sub=${data#"$mlt_prefix"/}
if [ $# -ge 2 ]; then
  prefix=$2
elif [ "${here%/"$data_sub"/qivo}" != "$here" ]; then
  prefix=${here%/"$data_sub"/qivo}
else
  usage
fi
prefix=$(realpath "$prefix")
module="$prefix/$module_sub/qivo/libmltqivo.so"
own_data="$prefix/$data_sub/qivo"
if [ ! -f "$module" ] || [ ! -d "$own_data" ]; then
  echo "make_mlt_env: no QIVO module under $prefix (cmake --install BUILD --prefix $prefix puts it there)" >&2
  exit 1
fi

mkdir -p "$out"
out=$(cd "$out" && pwd)
exec 9>"$out/.lock"
flock 9
stamp="$out/.made"
made_of=$(printf '%s\n' "$prefix"; ls "$modules" "$data" "$data/core")
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$made_of" ] && exit 0

rm -rf "$out/repository" "$out/data"
mkdir -p "$out/repository" "$out/data/core"
for f in "$modules"/*; do
  [ "$(basename "$f")" = libmltqivo.so ] || ln -s "$f" "$out/repository/"
done
ln -s "$module" "$out/repository/libmltqivo.so"
for f in "$data"/*; do
  case "$(basename "$f")" in core|qivo) ;; *) ln -s "$f" "$out/data/" ;; esac
done
ln -s "$own_data" "$out/data/qivo"
for f in "$data"/core/*; do
  [ "$(basename "$f")" = loader.dict ] || ln -s "$f" "$out/data/core/"
done
cp "$data/core/loader.dict" "$out/data/core/loader.dict"
bash "$here/loader_rule.sh" add "$out/data" >/dev/null
printf '%s\n' "$made_of" > "$stamp"
echo "make_mlt_env: MLT_REPOSITORY=$out/repository MLT_DATA=$out/data"

#!/usr/bin/env bash
# Usage: mlt/make_mlt_env.sh OUTPUT_FOLDER MODULE
#
# MLT without a system install: MLT_REPOSITORY and MLT_DATA each replace the system's folders,
# so this makes OUTPUT_FOLDER/repository (a link to every system module and to MODULE) and
# OUTPUT_FOLDER/data (a link to every system data file, but a copy of the loader rules with the
# rule for clip descriptors added). Then
#   MLT_REPOSITORY=OUTPUT_FOLDER/repository MLT_DATA=OUTPUT_FOLDER/data melt clip.qivo
# imports through MODULE. Made once; safe to run from several processes at once.
set -euo pipefail
out=${1:?usage: make_mlt_env.sh OUTPUT_FOLDER MODULE}
module=${2:?usage: make_mlt_env.sh OUTPUT_FOLDER MODULE}
here=$(cd "$(dirname "$0")" && pwd)
modules=$(pkg-config --variable=moduledir mlt-framework-7)
data=$(pkg-config --variable=mltdatadir mlt-framework-7)

mkdir -p "$out"
exec 9>"$out/.lock"
flock 9
stamp="$out/.done-v1"
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$module" ] && exit 0

rm -rf "$out/repository" "$out/data"
mkdir -p "$out/repository" "$out/data/core"
for f in "$modules"/*; do
  [ "$(basename "$f")" = "$(basename "$module")" ] || ln -s "$f" "$out/repository/"
done
ln -s "$(realpath "$module")" "$out/repository/$(basename "$module")"
for f in "$data"/*; do
  [ "$(basename "$f")" = core ] || ln -s "$f" "$out/data/"
done
for f in "$data"/core/*; do
  [ "$(basename "$f")" = loader.dict ] || ln -s "$f" "$out/data/core/"
done
cp "$data/core/loader.dict" "$out/data/core/loader.dict"
bash "$here/loader_rule.sh" add "$out/data" >/dev/null
echo "$module" > "$stamp"

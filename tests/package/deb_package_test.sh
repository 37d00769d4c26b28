#!/usr/bin/env bash
# Usage: deb_package_test.sh CPACK BUILD_DIR VERSION PLUGIN_DIR HOST_FIXTURE_SCRIPT
#
# The Debian package as a user gets it: made by CPack from the build, its file list exactly what
# a user needs, then unpacked into a scratch root (no root needed) and used from there with
# nothing from the build tree: qivohost finds the installed plug-in by itself, melt imports a
# clip through the packaged module, and the maintainer scripts keep the loader rule in a scratch
# copy of MLT's rules, installed and purged by dpkg into a scratch root of its own.
set -euo pipefail
cpack=$1 build=$2 version=$3 plugin_dir=$4 host_fixtures=$5

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qivo-deb.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

module_dir=$(pkg-config --variable=moduledir mlt-framework-7)
data_dir=$(pkg-config --variable=mltdatadir mlt-framework-7)

"$cpack" -G DEB -B "$scratch/pkg" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
deb="$scratch/pkg/qivo_${version}_amd64.deb"
[ -f "$deb" ] || { echo "no package $deb:" >&2; ls "$scratch/pkg" >&2; exit 1; }

# --- What the package holds: these files and links, and nothing else (no test programs, benches
# or static libraries).
expected=$(sort <<LIST
./usr/bin/qivohost
./usr/bin/tubexfer
./usr/bin/bytexfer
./usr/$plugin_dir/libQIVOImport.so
./usr/$plugin_dir/libmfxsw64.so.1
.$module_dir/libmltqivo.so
.$module_dir/qivo/libmltqivo.so
.$module_dir/qivo/libQIVOImport.so
.$data_dir/qivo/producer_qivo.yml
.$data_dir/qivo/loader_rule.sh
.$data_dir/qivo/make_mlt_env.sh
LIST
)
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$listed" = "$expected" ] || fail "package contents differ:$(diff <(echo "$expected") <(echo "$listed") | sed 's/^/  /')"

for field in "Package=qivo" "Version=$version" "Section=video" "Architecture=amd64"; do
  [ "$(dpkg-deb -f "$deb" "${field%%=*}")" = "${field#*=}" ] || fail "control field ${field%%=*} is not ${field#*=}"
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in libmfx1 libavcodec59 libavutil57 libmlt7 libstdc++6 libc6; do
  [[ ", $depends," == *", $package "* ]] || fail "Depends lacks $package: $depends"
done

root="$scratch/root"
dpkg -x "$deb" "$root"
# Every file the package's links name is in the package.
for link in "$root$module_dir/libmltqivo.so" "$root$module_dir/qivo/libQIVOImport.so"; do
  [ -f "$(readlink -f "$link")" ] && [[ "$(readlink -f "$link")" == "$root"/* ]] || fail "$link leads nowhere in the package"
done

# --- The host program and the module, run from the unpacked package on a clip of the host tests.
media="$build/media/host"
bash "$host_fixtures" "$media"
clips="$scratch/clips"
mkdir -p "$clips"
clip() {  # a fresh descriptor each time: the first open writes the frame count back into it
  printf '[Video]\nfilename=%s\ncodec=h264\ncontainer=TS\n[Audio]\nfilename=%s\nsample_rate=48000\nnum_channels=2\nbit_depth=16\n' \
    "$media/h264_188.ts" "$media/pcm16le.raw" >"$clips/$1.qivo"
  echo "$clips/$1.qivo"
}
# Nothing of the build or the caller's environment may help it find its plug-in.
clean_env=(env -i PATH=/usr/bin:/bin HOME="$scratch")

if "${clean_env[@]}" "$root/usr/bin/qivohost" info "$(clip info)" --verbose >"$scratch/info.out" 2>"$scratch/info.err"; then
  grep -q "^plug-in: $root/usr/bin/../$plugin_dir/libQIVOImport.so$" "$scratch/info.err" ||
    fail "qivohost did not load the packaged plug-in: $(grep '^plug-in' "$scratch/info.err")"
  grep -q "video: 320x240, 25/1 frames per second, 36 frames" "$scratch/info.out" ||
    fail "qivohost info: $(cat "$scratch/info.out")"
else
  fail "qivohost info: $(cat "$scratch/info.err")"
fi

# The packaged binaries export what the build's own export: the same bytes.
"${clean_env[@]}" "$root/usr/bin/qivohost" export "$(clip packaged)" -o "$scratch/packaged.y4m" \
  --audio "$scratch/packaged.wav" >/dev/null 2>"$scratch/export.err" || fail "qivohost export: $(cat "$scratch/export.err")"
"$build/bin/qivohost" export "$(clip built)" -o "$scratch/built.y4m" --audio "$scratch/built.wav" >/dev/null 2>&1 ||
  fail "the build's own qivohost export failed"
cmp -s "$scratch/packaged.y4m" "$scratch/built.y4m" || fail "the packaged export's pictures differ from the build's"
cmp -s "$scratch/packaged.wav" "$scratch/built.wav" || fail "the packaged export's audio differs from the build's"

# melt with MLT's folders made by the packaged script for the packaged module: 36 pictures of
# 320x240 4:2:0 in the YUV4MPEG2 file, each behind its 6-byte FRAME line.
bash "$root$data_dir/qivo/make_mlt_env.sh" "$scratch/mlt-env" >/dev/null
melt_once() {
  (cd "$scratch" && "${clean_env[@]}" MLT_REPOSITORY="$scratch/mlt-env/repository" MLT_DATA="$scratch/mlt-env/data" \
    timeout -k 5 180 melt -silent "$(clip melt)" -consumer "avformat:$scratch/melt.y4m" pix_fmt=yuv420p \
    >"$scratch/melt.out" 2>"$scratch/melt.err")
}
# melt's avformat consumer may start its thread before it marks itself running and then wait for
# ever (see tests/mlt/Melt.cpp): a run stopped by the time limit goes again.
status=0
for attempt in 1 2 3; do
  status=0
  melt_once || status=$?
  [ "$status" -eq 124 ] || break
done
if [ "$status" -eq 0 ] && [ -f "$scratch/melt.y4m" ]; then
  header=$(head -n 1 "$scratch/melt.y4m" | wc -c)
  size=$(stat -c %s "$scratch/melt.y4m")
  [ "$size" -eq $((header + 36 * (6 + 320 * 240 * 3 / 2))) ] ||
    fail "melt wrote $size bytes, not 36 pictures of 320x240 after a $header-byte header"
else
  fail "melt through the packaged module (status $status): $(cat "$scratch/melt.err")"
fi

# --- Installed and purged by dpkg into a scratch root with its own package database, beside
# stand-ins for the libraries it depends on and for MLT's data package, which ships the rules
# file: dpkg runs the maintainer scripts with DPKG_ROOT naming that root, and fires the trigger
# when the rules file is unpacked.
dpkg_root="$scratch/dpkg-root"
mkdir -p "$dpkg_root/var/lib/dpkg/info" "$dpkg_root/var/lib/dpkg/updates"
touch "$dpkg_root/var/lib/dpkg/status"
in_root() {
  env PATH=/usr/sbin:/usr/bin:/sbin:/bin dpkg --root="$dpkg_root" --force-not-root --force-script-chrootless \
    --log=/dev/null "$@" >"$scratch/dpkg.out" 2>&1 || fail "dpkg $*: $(cat "$scratch/dpkg.out")"
}
dict="$dpkg_root$data_dir/core/loader.dict"
original="$scratch/loader.dict.original"
cp "$data_dir/core/loader.dict" "$original"
with_rule="$scratch/loader.dict.with-rule"
{ echo '*.qivo=qivo'; cat "$original"; } >"$with_rule"
rules_are() { cmp -s "$dict" "$1" || fail "$2: MLT's rules are not $(basename "$1")"; }

stand_in() {  # stand_in NAME CONTROL_LINE [FILE_FROM FILE_TO]
  local folder="$scratch/$1"
  mkdir -p "$folder/DEBIAN"
  printf 'Package: %s\nVersion: 1\nArchitecture: all\nMaintainer: QIVO tests <qivo@localhost>\nDescription: stand-in\n%s\n' \
    "$1" "$2" >"$folder/DEBIAN/control"
  if [ $# -ge 4 ]; then
    mkdir -p "$(dirname "$folder$4")"
    cp "$3" "$folder$4"
  fi
  dpkg-deb --root-owner-group --build "$folder" "$scratch/$1.deb" >/dev/null
}
stand_in qivo-test-libraries "Provides: $(sed 's/(>= /(= /g' <<<"$depends")"
stand_in qivo-test-mlt-data "Depends: qivo-test-libraries" "$original" "$data_dir/core/loader.dict"
in_root -i "$scratch/qivo-test-libraries.deb"

# Without MLT's rules the package installs all the same, and makes none.
in_root -i "$deb"
[ ! -e "$dict" ] || fail "the package made MLT rules where there were none"
grep -q "no MLT loader rules" "$scratch/dpkg.out" || fail "no word of the missing rules: $(cat "$scratch/dpkg.out")"
# The rules arriving, and unpacked again as an upgrade of their package does, bring the rule in.
in_root -i "$scratch/qivo-test-mlt-data.deb"
rules_are "$with_rule" "MLT's data installed after the package"
in_root -i "$scratch/qivo-test-mlt-data.deb"
rules_are "$with_rule" "MLT's data upgraded"

# What dpkg is not asked to do here: an upgrade keeps the rule, and a removal that failed after
# prerm puts it back.
control="$scratch/control"
dpkg-deb -e "$deb" "$control"
DPKG_ROOT="$dpkg_root" sh "$control/prerm" upgrade >/dev/null 2>&1 || fail "prerm upgrade failed"
rules_are "$with_rule" "prerm upgrade"
cp "$original" "$dict"
DPKG_ROOT="$dpkg_root" sh "$control/postinst" abort-remove >/dev/null 2>&1 || fail "postinst abort-remove failed"
rules_are "$with_rule" "postinst abort-remove"

# Removed, the package leaves the rules as they were.
in_root -r qivo
rules_are "$original" "the package removed"
in_root -i "$deb"
rules_are "$with_rule" "the package installed again"
in_root -P qivo
rules_are "$original" "the package purged"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "package $(basename "$deb"): contents, qivohost, melt and maintainer scripts as expected"

#!/usr/bin/env bash
# Usage: mlt/loader_rule.sh add|remove [MLT_DATA_FOLDER]
#
# MLT's loader picks a producer for a file by the rules of MLT_DATA/core/loader.dict, the first
# matching rule first; the last rule sends everything to avformat. `add` puts the rule
# "*.qivo=qivo" on the first line, so that `melt clip.qivo` and the editors' "open file" import
# clip descriptors through the plug-in; `remove` takes out that line and nothing else, which
# gives back the file as it was. The folder defaults to the system's (pkg-config's mltdatadir),
# which needs root; an upgrade of MLT's data package replaces that file: add the rule again. A
# user's own MLT_DATA folder (make_mlt_env.sh) is the user's to change.
set -euo pipefail
action=${1:-}
data=${2:-$(pkg-config --variable=mltdatadir mlt-framework-7)}
dict="$data/core/loader.dict"
rule='*.qivo=qivo'

case "$action" in
  add|remove) ;;
  *) echo "usage: $0 add|remove [MLT_DATA_FOLDER]" >&2; exit 2 ;;
esac
if [ ! -f "$dict" ]; then
  echo "loader_rule: no loader rules at $dict" >&2
  exit 1
fi

# The new rules are written beside the old and put in place in one rename, with the old file's
# permissions, so a reader never sees half a file.
replace() {
  local temp
  temp=$(mktemp "$dict.XXXXXX")
  trap 'rm -f "$temp"' EXIT
  cat > "$temp"
  chmod --reference="$dict" "$temp"
  mv -f "$temp" "$dict"
  trap - EXIT
}

has_rule() { grep -qxF -- "$rule" "$dict"; }

if [ "$action" = add ]; then
  if has_rule; then
    echo "loader_rule: $dict already has $rule"
  else
    { printf '%s\n' "$rule"; cat "$dict"; } | replace
    echo "loader_rule: added $rule to $dict"
  fi
else
  if has_rule; then
    { grep -vxF -- "$rule" "$dict" || true; } | replace
    echo "loader_rule: removed $rule from $dict"
  else
    echo "loader_rule: $dict has no $rule"
  fi
fi

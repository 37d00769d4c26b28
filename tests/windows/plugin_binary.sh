#!/usr/bin/env bash
# Usage: plugin_binary.sh QIVOImport.prm
# What the host sees of the plug-in's file without running it: the one export xImportEntry,
# imports of system DLLs only (the dispatcher, FFmpeg and the C++ runtime are linked in), and the
# resource of type IMPT, id 1000, language 1033, whose six bytes are 00 00 'O' 'V' 'I' 'Q'.
set -euo pipefail
plugin=$1
objdump=x86_64-w64-mingw32-objdump
failed=0
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}

headers=$("$objdump" -p "$plugin")
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | sed -n 's/^\s*\[ *[0-9]*\] //p')
echo "exports: $exports"
check "the only export is xImportEntry" test "$exports" = xImportEntry

imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
echo "imports: $imports"
# Direct3D 9Ex, DXVA2, Direct3D 11 and DXGI for video memory are the system's own as well.
system=" kernel32.dll msvcrt.dll advapi32.dll ole32.dll bcrypt.dll user32.dll ucrtbase.dll d3d9.dll dxva2.dll d3d11.dll dxgi.dll "
outside=""
for dll in $imports; do
  [[ "$system" == *" $dll "* ]] || outside+=" $dll"
done
check "every import is a system DLL${outside:+ (not:$outside)}" test -z "$outside"

# The resource directory: type name "IMPT", then id 1000 (0x3e8), then language 0x409, then the
# data entry of 6 bytes; the data follow the directory in this small section.
rsrc=$("$objdump" -s -j .rsrc "$plugin" | sed -n 's/^ [0-9a-f]\+ \(\([0-9a-f]\{8\} \?\)\{1,4\}\).*/\1/p' | tr -d ' \n')
echo "resource section: $rsrc"
check "a resource type named IMPT" grep -q "040049004d0050005400" <<<"$rsrc"
check "its id is 1000 and its language 1033" grep -q "e8030000.*09040000" <<<"$rsrc"
# The data entry (address, size 6, code page, reserved), then the data.
check "its bytes are 00 00 4F 56 49 51" grep -Eq "[0-9a-f]{8}06000000[0-9a-f]{16}00004f564951" <<<"$rsrc"
exit $failed

#!/usr/bin/env bash
# check-dll-tables.sh DLL: the module exports plugMain and SetLogCallback only and
# imports only DLLs that every Windows has (nothing of the compiler's runtime).
# Exit 77 (skipped) when the DLL has not been built.
set -euo pipefail
dll="$1"
if [ ! -f "$dll" ]; then
  echo "skipped: $dll not built (run the Windows build first)"
  exit 77
fi
dump=$(x86_64-w64-mingw32-objdump -p "$dll")

# The export name table lists "[ordinal] name" rows after its header.
exports=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')
status=0
for name in plugMain SetLogCallback; do
  if ! printf '%s\n' "$exports" | grep -Eq "\] $name\$"; then
    echo "FAIL: $dll does not export $name"
    status=1
  fi
done

# Nothing else: the linker's export-all default would list our own symbols.
others=$(printf '%s\n' "$exports" | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\] //p' |
  grep -Ev '^(plugMain|SetLogCallback)$' || true)
if [ -n "$others" ]; then
  echo "FAIL: $dll exports more than plugMain and SetLogCallback:" $others
  status=1
fi

system_dlls='^(kernel32|user32|gdi32|opengl32|shell32|advapi32|msvcrt|ucrtbase|ole32|ws2_32|bcrypt|api-ms-win-[a-z0-9-]+)\.dll$'
imports=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p')
if [ -z "$imports" ]; then
  echo "FAIL: no import table found in $dll"
  status=1
fi
for name in $imports; do
  lower=$(printf '%s' "$name" | tr 'A-Z' 'a-z')
  if ! printf '%s\n' "$lower" | grep -Eq "$system_dlls"; then
    echo "FAIL: $dll imports $name, which is not a system DLL"
    status=1
  fi
done
[ $status -eq 0 ] && echo "ok: $dll exports plugMain and SetLogCallback; imports:" $imports
exit $status

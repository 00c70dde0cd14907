#!/usr/bin/env bash
# check-release-zip.sh BUILD_DIR VISAGRID_EXE WINE: makes the Windows release
# zip from BUILD_DIR with scripts/package, unpacks it, and checks what a VJ
# gets: INSTALL.txt, every licence the DLL needs, a stripped DLL with only
# the FFGL exports and system imports, and that the unpacked DLL loads under
# Wine (`visagrid.exe info`). Exit 77 (skipped) without the DLL.
set -euo pipefail
build=$1 visagrid=$2 wine=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
if [ ! -f "$build/OstrelVisagrid.dll" ]; then
  echo "skipped: $build/OstrelVisagrid.dll not built"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

PACKAGE_WINDOWS_BUILD=$build "$source_dir/scripts/package" --no-build windows "$work/dist"
zips=("$work"/dist/OstrelVisagrid-*-win64.zip)
[ -f "${zips[0]}" ] || { echo "FAIL: no OstrelVisagrid-<version>-win64.zip written"; exit 1; }
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "${zips[0]}" "$work/x"
root=$(echo "$work"/x/OstrelVisagrid-*-win64)
status=0
fail() { echo "FAIL: $*"; status=1; }

# has FILE PATTERN: the file exists and contains the text.
has() { [ -f "$root/$1" ] && grep -q "$2" "$root/$1" || fail "$1 missing or without \"$2\""; }
has INSTALL.txt "Extra Effects"
has INSTALL.txt "OstrelFX"
has INSTALL.txt "FX_FACE_SYNC"
for font in anton oswald bebas-neue be-vietnam-pro archivo-black share-tech-mono vt323 press-start-2p; do
  has "licenses/fonts/$font-OFL.txt" "SIL OPEN FONT LICENSE"
done
has licenses/mediapipe-face-detection/LICENSE.txt "Apache License"
has licenses/mediapipe-face-detection/NOTICE.txt "@mediapipe/face_detection"
has licenses/stb/LICENSE.txt "Permission is hereby granted"
has licenses/gcc-runtime/LICENSE.txt "GCC RUNTIME LIBRARY EXCEPTION"
has licenses/mingw-w64/LICENSE.txt "winpthreads"

dll=$root/OstrelVisagrid.dll
if x86_64-w64-mingw32-objdump -h "$dll" | grep -q '\.debug_'; then
  fail "the packed DLL still carries debug sections"
fi
bash "$source_dir/tests/host/check-dll-tables.sh" "$dll" || status=1

# The unpacked DLL loads in a Windows host: visagrid.exe drives it through
# plugMain as a VJ host does.
export WINEDEBUG=-all
info=$("$wine" "$visagrid" info "$dll" 2>"$work/err" | head -n 1) ||
  { cat "$work/err"; fail "visagrid.exe info could not load the packed DLL"; }
# The zip is named after the version the plug-in reports to hosts.
version=$(basename "${zips[0]}" | sed 's/^OstrelVisagrid-\(.*\)-win64\.zip$/\1/')
printf '%s\n' "$info" | grep -q "^Ostrel Visagrid .* version $version " ||
  fail "visagrid.exe info did not report Ostrel Visagrid version $version: $info"
[ $status -eq 0 ] && echo "ok: $(basename "${zips[0]}") unpacks with its licences and its DLL loads under Wine"
exit $status

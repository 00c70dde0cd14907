#!/usr/bin/env bash
# compare-linux-wine.sh [LINUX_PLUGIN WINDOWS_PLUGIN]...: the Linux visagrid
# and the Windows visagrid.exe under Wine see the same plug-in table and
# render the same pixels (within 1 level per channel), including an input
# texture larger than the picture (--pot). Run from the repository root after
# both builds; starts its own Wine display. Without arguments it compares our
# module and the host's test fixture (a parameter of every kind), then our
# module's logo: a file named in Logo, and logo.png found by the Windows
# module in the Documents folder that SHGetFolderPathW gives under Wine.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ $# -eq 0 ]; then
  set -- build/linux/libOstrelVisagrid.so build/windows/OstrelVisagrid.dll \
    build/linux/tests/host/visagrid_fixture.so build/windows/tests/host/visagrid_fixture.dll
fi
if [ $(($# % 2)) -ne 0 ]; then
  echo "usage: $0 [LINUX_PLUGIN WINDOWS_PLUGIN]..."
  exit 2
fi
linux_host=build/linux/visagrid
windows_host=build/windows/visagrid.exe
png_diff=build/linux/tests/host/png_diff
picture=build/testdata/astronaut.png
for f in "$@" "$linux_host" "$windows_host" "$png_diff" "$picture"; do
  [ -f "$f" ] || { echo "FAIL: $f is missing (build both platforms first)"; exit 1; }
done

# The Linux side scans no system fonts, like the empty Windows font folders
# of a fresh Wine prefix, so both offer the same Font list.
export FX_FONT_SYSTEM_FOLDERS=0
. scripts/wine-env
wine_start
trap wine_stop EXIT

status=0
fail() { echo "FAIL: $*"; status=1; }

compare_pair() {
  local linux_plugin="$1" windows_plugin="$2"
  local work format entry name options
  work="build/compare-linux-wine/$(basename "$linux_plugin" .so)"
  rm -rf "$work"
  mkdir -p "$work"

  for format in "" "--json"; do
    "$linux_host" info "$linux_plugin" $format >"$work/info-linux.txt" 2>"$work/info-linux.err" || fail "linux info $format: $(cat "$work/info-linux.err")"
    "$WINE" "$windows_host" info "$windows_plugin" $format >"$work/info-wine.txt" 2>"$work/info-wine.err" || fail "wine info $format: $(cat "$work/info-wine.err")"
    if ! diff -u "$work/info-linux.txt" "$work/info-wine.txt"; then
      fail "info $format differs between Linux and Wine"
    fi
  done
  [ -s "$work/info-linux.txt" ] || fail "info printed nothing"

  # name | render options
  cases=(
    "native|"
    "scaled|--size 300x200"
    "pot|--size 300x200 --pot"
    "frames|--size 96x64 --frames 3 --instances 2"
  )
  # Our module also finds and draws the faces: the detector's floating point
  # may place an edge a pixel apart between the two compilers.
  if [ "$(basename "$linux_plugin")" = libOstrelVisagrid.so ]; then
    cases+=("faces|--size 320x320 --sync --frames 6 --set Style=Surveillance --set Grain=0|--max-share 0.01")
  fi
  for entry in "${cases[@]}"; do
    name="${entry%%|*}"
    options="${entry#*|}"
    diff_options=""
    case "$options" in *"|"*) diff_options="${options#*|}"; options="${options%%|*}" ;; esac
    # shellcheck disable=SC2086
    "$linux_host" render "$linux_plugin" --input "$picture" $options --output "$work/$name-linux.png" \
      2>"$work/$name-linux.err" >/dev/null || { fail "linux render $name (exit $?): $(cat "$work/$name-linux.err")"; continue; }
    # shellcheck disable=SC2086
    wine_run "$work/$name-wine.err" "$windows_host" render "$windows_plugin" --input "$picture" $options \
      --output "$work/$name-wine.png" || { fail "wine render $name (exit $?): $(cat "$work/$name-wine.err")"; continue; }
    printf '%-28s %-8s ' "$(basename "$linux_plugin")" "$name"
    "$png_diff" "$work/$name-linux.png" "$work/$name-wine.png" --tolerance 1 $diff_options || fail "render $name differs between Linux and Wine"
  done
}

# The logo: the Linux render names the file in Logo; the Windows module gets
# it as a Windows path, or finds it as logo.png in Documents\OstrelFX\ of the
# private Wine prefix. Each must also differ from the same render without it.
logo_case() {  # name from_folder(1|0) render options...
  local name="$1" from_folder="$2"
  shift 2
  local common=(--input "$picture" --size 320x320 --sync --frames 6 --set Grain=0 --set Text_Sway=0
                --set Text_Zoom=0 --set Text_Noise=0 "$@")
  local wine_logo=()
  if [ "$from_folder" = 1 ]; then
    cp "$logo" "$docs/OstrelFX/logo.png"
  else
    wine_logo=(--set "Logo=$wine_logo_path")
  fi
  "$linux_host" render "$linux_plugin" "${common[@]}" --set "Logo=$logo" --output "$work/$name-linux.png" \
    2>"$work/$name-linux.err" >/dev/null || { fail "linux render logo $name (exit $?): $(cat "$work/$name-linux.err")"; return; }
  wine_run "$work/$name-wine.err" "$windows_host" render "$windows_plugin" "${common[@]}" "${wine_logo[@]}" \
    --output "$work/$name-wine.png" || { fail "wine render logo $name (exit $?): $(cat "$work/$name-wine.err")"; return; }
  wine_run "$work/$name-wine-off.err" "$windows_host" render "$windows_plugin" "${common[@]}" "${wine_logo[@]}" \
    --set "Logo_Place=Off" --output "$work/$name-wine-off.png" ||
    { fail "wine render logo $name off (exit $?): $(cat "$work/$name-wine-off.err")"; return; }
  rm -f "$docs/OstrelFX/logo.png"
  printf '%-28s %-8s ' "logo" "$name"
  "$png_diff" "$work/$name-linux.png" "$work/$name-wine.png" --tolerance 1 --max-share 0.01 ||
    fail "logo $name differs between Linux and Wine"
  if "$png_diff" "$work/$name-wine.png" "$work/$name-wine-off.png" --tolerance 1 >/dev/null 2>&1; then
    fail "logo $name: the Windows module drew no logo"
  fi
}

# The logo: the Linux render names the file in Logo; the Windows module gets
# it as a Windows path, or finds it as logo.png in Documents\OstrelFX\ of the
# private Wine prefix. Each must also differ from the same render without it.
compare_logo() {
  linux_plugin="$1" windows_plugin="$2"
  work="build/compare-linux-wine/logo"
  rm -rf "$work"
  mkdir -p "$work"
  convert -size 120x60 'xc:rgba(255,0,255,0.75)' "$work/logo.png"
  logo="$PWD/$work/logo.png"
  wine_logo_path="Z:${logo//\//\\}"
  # The Documents folder of the prefix may link to the user's own; give the
  # private prefix a folder of its own so nothing lands in the user's files.
  docs="$WINEPREFIX/drive_c/users/${USER:-$(id -un)}/Documents"
  if [ -L "$docs" ]; then rm "$docs"; fi
  rm -rf "$docs/OstrelFX"
  mkdir -p "$docs/OstrelFX"
  local labels=(--set Labels=1 --set "Font=Anton (Ostrel)" --set Label_Mode=Names --set Names=Ann)
  logo_case top-left 1 --set Style=Surveillance --set Labels=0 --set "Logo_Place=Top Left"
  logo_case half 0 --set Style=Surveillance --set Labels=0 --set "Logo_Place=Bottom Right" --set Logo_Opacity=0.5
  logo_case with-text 0 --set Style=Surveillance "${labels[@]}" --set "Logo_Place=With Text"
  # The logo beside Face Card headers is checked on Linux by face_logo_render_test.
  logo_case with-text-folder 1 --set Style=Surveillance "${labels[@]}" --set "Logo_Place=With Text"
}

while [ $# -gt 0 ]; do
  compare_pair "$1" "$2"
  [ "$(basename "$1")" = libOstrelVisagrid.so ] && compare_logo "$1" "$2"
  shift 2
done
[ $status -eq 0 ] && echo "ok: Linux and Wine agree"
exit $status

# Shared by tests/fuzz/run-ci (the fixed pass of scripts/test) and scripts/fuzz
# (the long random runs): the target list, building the targets into
# build/fuzz, and the seed sets. Source it from the repository root.

# The libFuzzer targets and the longest input each is given.
fuzz_targets=(fuzz_name_table fuzz_font_file fuzz_font_face fuzz_logo_decode fuzz_tflite_reader fuzz_label_text)
declare -A fuzz_max_len=(
  [fuzz_name_table]=65536 [fuzz_font_file]=1048576 [fuzz_font_face]=1048576
  [fuzz_logo_decode]=65536 [fuzz_tflite_reader]=2097152 [fuzz_label_text]=65536
)
fuzz_out=build/fuzz

# Configures and builds every target with Debian's clang; each object is
# compiled once and shared between the targets that need it.
fuzz_build() {
  cmake -S tests/fuzz/targets -B "$fuzz_out" -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++}" >/dev/null
  cmake --build "$fuzz_out" -j "${JOBS:-$(nproc)}" >"$fuzz_out/build.log" 2>&1 || {
    tail -n 40 "$fuzz_out/build.log"
    return 1
  }
}

# Writes the seed sets into $1/<target>/: the committed corpus of each target
# (seeds and every input that ever found a fault), the pinned npm fonts
# (package-lock.json fixes them) and their naming tables, and the pinned
# face-detection models. With "machine" as $2 it adds the system's and
# Wine's fonts, which differ between machines: only for the long runs.
fuzz_seeds() {
  local dir=$1 machine=${2:-}
  rm -rf "$dir"
  local target
  for target in "${fuzz_targets[@]}"; do
    mkdir -p "$dir/$target"
    if [ -d "tests/fuzz/corpus/$target" ]; then cp tests/fuzz/corpus/"$target"/* "$dir/$target/"; fi
  done
  local fonts=$dir/fonts
  mkdir -p "$fonts"
  find node_modules/@expo-google-fonts -name '*.ttf' -path '*400Regular*' -exec cp {} "$fonts/" \;
  cp node_modules/@expo-google-fonts/be-vietnam-pro/900Black/*.ttf "$fonts/"
  if [ "$machine" = machine ]; then
    local folder
    for folder in /usr/share/wine/fonts /usr/share/fonts; do
      [ -d "$folder" ] || continue
      find "$folder" -maxdepth 3 \( -iname '*.ttf' -o -iname '*.ttc' -o -iname '*.otf' \) -size -2M | LC_ALL=C sort |
        head -n 40 | while read -r f; do cp "$f" "$fonts/"; done
    done
  fi
  cp "$fonts"/* "$dir/fuzz_font_file/"
  cp "$fonts"/* "$dir/fuzz_font_face/"
  python3 tests/fuzz/naming_tables.py "$fonts" "$dir/fuzz_name_table"
  rm -rf "$fonts"
  cp node_modules/@mediapipe/face_detection/face_detection_short_range.tflite \
    node_modules/@mediapipe/face_detection/face_detection_full_range.tflite "$dir/fuzz_tflite_reader/"
}

# The seed files of one target, in name order, as libFuzzer's -seed_inputs
# list: the order libFuzzer starts from is then the same on every machine.
fuzz_seed_list() {
  local dir=$1 list=$2
  find "$dir" -maxdepth 1 -type f | LC_ALL=C sort | paste -sd, - >"$list"
}

#!/bin/sh
# Builds the project fuzz targets with libFuzzer and the sanitizers into $1 (default build-fuzz).
# Run: build-fuzz/project_line_fuzz -max_total_time=600 corpus-dir
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build-fuzz}
mkdir -p "$out"
flags="-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$root/src $(pkg-config --cflags Qt6Core)"
core="$root/src/project/line_decoder.cpp $root/src/project/validity.cpp $root/src/project/availability.cpp
  $root/src/project/project_names.cpp $root/src/project/project_file.cpp $root/src/project/document.cpp
  $root/src/records/record_cells.cpp $root/src/records/sensor_ids.cpp
  $(ls $root/src/platform/*.cpp)"
# The line target also checks the decoder against its reference copy.
reference=$root/tests/project/reference_line_decoder.cpp
clang++ $flags "$root/tests/fuzz/project_line_fuzz.cpp" "$reference" $core $(pkg-config --libs Qt6Core) -o "$out/project_line_fuzz"
clang++ $flags "$root/tests/fuzz/project_load_fuzz.cpp" $core $(pkg-config --libs Qt6Core) -o "$out/project_load_fuzz"

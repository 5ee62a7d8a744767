#!/usr/bin/env bash
# Builds everything (installing what it needs) and runs every test: the
# include-structure check, the non-GUI tests once more in an AddressSanitizer
# + UBSan build, the threaded tests in a ThreadSanitizer build, every fuzz
# target over its seeds and saved fault inputs (clang), the call-structure
# check of the built objects, then the whole suite (widget tests offscreen,
# OpenGL tests on a virtual X server).
set -uo pipefail
top=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
fail=0

echo "== include structure"
python3 "$top/scripts/check_includes.py" "$top" || fail=1

"$top/scripts/setup.sh" "$top/build-asan" -DMESKORA_SANITIZE=ON -DMESKORA_UNIT_ONLY=ON \
  -DCMAKE_BUILD_TYPE=Debug || exit 1
echo "== sanitizer build: non-GUI tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$top/tests/support/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$top/build-asan" -L unit -j "$jobs" --output-on-failure --timeout 600 || fail=1

# ThreadSanitizer: only the threaded tests (suites named ...Thread or
# ...Threads) and only the libraries they need.
echo "== thread sanitizer build: threaded tests"
cmake -S "$top" -B "$top/build-tsan" -G Ninja -DMESKORA_TSAN=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null &&
  cmake --build "$top/build-tsan" -j "$jobs" --target meskora_threaded_tests || exit 1
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$top/tests/support/tsan.supp \
  ctest --test-dir "$top/build-tsan" -L threaded -j "$jobs" --output-on-failure --timeout 600 || fail=1

echo "== fuzz targets: seeds and saved fault inputs"
"$top/scripts/fuzz.sh" "$top/build-fuzz" || fail=1

"$top/scripts/setup.sh" "$top/build" || exit 1
echo "== call structure"
python3 "$top/scripts/check_calls.py" "$top" "$top/build" || fail=1
echo "== all tests"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$top/build" -j "$jobs" --output-on-failure --timeout 600 || fail=1
exit $fail

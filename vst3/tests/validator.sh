#!/usr/bin/env bash
# Runs Steinberg's VST3 validator in extensive mode on the built bundle.
# Exits 77 (skipped) when the validator is not beside the project.
set -uo pipefail
validator=$1
bundle=$2
if [ ! -x "$validator" ]; then
  echo "skipped: no VST3 validator at $validator"
  exit 77
fi
# A sanitizer build of the bundle needs the sanitizer's runtime loaded before
# the validator's own libraries.
preload=()
so=$(find "$bundle" -name '*.so' | head -n 1)
if [ -n "$so" ]; then
  runtime=$(ldd "$so" | awk '/lib(asan|tsan)\.so/ {print $3; exit}')
  if [ -n "$runtime" ]; then
    # The validator's own leaks are not ours to report.
    preload=(env "LD_PRELOAD=$runtime" "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
  fi
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"${preload[@]}" "$validator" -e "$bundle" >"$log" 2>&1
status=$?
if [ $status -ne 0 ] || grep -q 'Failed\]' "$log"; then
  echo "The validator found faults:"
  grep -n -B3 'Failed\]\|ERROR' "$log"
  grep "Result:" "$log"
  exit 1
fi
grep "Result:" "$log"

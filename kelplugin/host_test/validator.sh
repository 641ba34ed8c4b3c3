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
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$validator" -e "$bundle" >"$log" 2>&1
status=$?
if [ $status -ne 0 ] || grep -q 'Failed\]' "$log"; then
  echo "The validator found faults:"
  grep -n -B3 'Failed\]\|ERROR' "$log"
  grep "Result:" "$log"
  exit 1
fi
grep "Result:" "$log"

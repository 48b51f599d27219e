#!/usr/bin/env bash
# Runs a sample Find through td-probe in run/, a working directory holding a copy of the table that
# ships with the program, so nothing in the source tree is ever changed.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$top/run"
[ -f "$top/run/bipolar.txt" ] || cp "$top/resources/bipolar.txt" "$top/run/bipolar.txt"
cd "$top/run"
echo "Data file: $top/run/bipolar.txt"
"$top/$build/bin/td-probe" set 0 "${KEY:-bc547}" find

#!/usr/bin/env bash
# Regenerates the texts made from the code: docs/reference.md (from the reflection tables) and the
# command block of README.md (from the command table). Run after adding a type, a field, an operation
# or an option; the app tests fail while either is stale.
#   scripts/gen-reference.sh [BUILD_DIR]   (default: build/dev)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
docs=$build/app/zoq-docs
cmake --build "$build" --target zoq-docs >/dev/null
"$docs" reference >"$root/docs/reference.md"
# The README's block sits between the two marker comments.
block=$("$docs" commands)
python3 - "$root/README.md" "$block" <<'PY'
import sys
path, block = sys.argv[1], sys.argv[2]
text = open(path, encoding="utf-8").read()
begin, end = "<!-- zoq commands: begin -->\n```\n", "```\n<!-- zoq commands: end -->"
start = text.index(begin) + len(begin)
stop = text.index(end, start)
open(path, "w", encoding="utf-8").write(text[:start] + block.rstrip("\n") + "\n" + text[stop:])
PY
echo "gen-reference: docs/reference.md and the README's command block are up to date"

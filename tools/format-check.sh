#!/usr/bin/env bash
# Fails, naming the lines, when a tracked C++ file is not as clang-format lays it out with the root's
# .clang-format. Fix with: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
  echo "$format not found (tools/install-deps.sh installs it)" >&2
  exit 1
fi
git ls-files -z -- '*.cpp' '*.h' | xargs -0 "$format" --dry-run -Werror

#!/usr/bin/env bash
# Every C++ file the repository tracks, as clang-format (the repository's .clang-format) would write it:
# names each file that differs, with the first place, and fails. `clang-format -i FILE` mends one.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run -Werror
echo "formatação de acordo com o .clang-format"

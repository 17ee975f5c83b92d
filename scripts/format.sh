#!/usr/bin/env bash
# The tree's C++ files against .clang-format: every .cpp and .h the repository
# holds (tracked, or new and not ignored).
#   scripts/format.sh           formats them in place
#   scripts/format.sh --check   changes nothing; lists the files that differ
#                               and fails when there are any
# Without clang-format it says so and does nothing. The tree is formatted with
# clang-format 14 (Debian's clang-format package); another version may
# format some lines differently.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

if ! command -v clang-format >/dev/null 2>&1; then
  echo "format: clang-format is not installed; the C++ files' format is not checked"
  exit 0
fi

cd "$ROOT"
files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' file; do
    [ -f "$file" ] && files+=("$file")
  done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
else
  while IFS= read -r -d '' file; do
    files+=("${file#./}")
  done < <(find . \( -path ./build -o -path ./dist -o -path ./.git \) -prune -o \( -name '*.cpp' -o -name '*.h' \) \
    -type f -print0)
fi

if [ "$check" -eq 0 ]; then
  clang-format -i -- "${files[@]}"
  echo "format: ${#files[@]} files formatted with $(clang-format --version)"
  exit 0
fi

differ=()
for file in "${files[@]}"; do
  clang-format -- "$file" | cmp -s - "$file" || differ+=("$file")
done
if [ ${#differ[@]} -gt 0 ]; then
  echo "format: ${#differ[@]} of ${#files[@]} C++ files differ from .clang-format ($(clang-format --version)):"
  printf '  %s\n' "${differ[@]}"
  echo "format: scripts/format.sh formats them"
  exit 1
fi
echo "format: all ${#files[@]} C++ files match .clang-format"

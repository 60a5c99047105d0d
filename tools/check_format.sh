#!/bin/sh
# Fails, naming the files, when a C++ source of the tree differs from what clang-format makes
# of it with the tree's .clang-format. Run from the repository's root; `clang-format -i FILE`
# mends one.
set -eu
command -v clang-format >/dev/null || { echo "check_format: clang-format is not installed" >&2; exit 2; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files '*.cpp' '*.h')
else
    files=$(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
[ -n "$files" ] || { echo "check_format: no sources found" >&2; exit 2; }
bad=0
for f in $files; do
    if ! clang-format --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
        echo "not formatted: $f"
        bad=$((bad + 1))
    fi
done
[ "$bad" -eq 0 ] || { echo "check_format: $bad file(s) differ from clang-format's layout" >&2; exit 1; }
echo "check_format: $(echo "$files" | wc -l) files formatted"

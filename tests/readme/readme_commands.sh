#!/bin/sh
# Runs the README's example commands for the players, zssrender and zsscompose against a build,
# as written, and fails when one of them fails or when one of the programs has no example.
#   readme_commands.sh SOURCE_DIR BUILD_DIR
# run by ctest through zss_cleanrun, so without the host settings (tests/support/clean_environment.h).
# A command is a line of an indented code block, or an inline code span, that runs one of
# build/dos/zssplay, build/dos/ztrplay, build/os2/zssplay, build/os2/ztrplay, build/zssrender or
# build/zsscompose with at least one argument (a bare path names an output, it is no command).
# Each runs with sh in a folder of its own that looks like the top of the tree (every entry of
# SOURCE_DIR, and build/ for BUILD_DIR), standard input empty (after its end the players read
# Esc again and again), in fast machine time without sound unless the command sets otherwise.
set -eu
SOURCE=$(cd "$1" && pwd)
BUILD=$(cd "$2" && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zss-readme.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM

# The commands, one per line: code block lines joined across a trailing backslash, comments
# after " #" dropped, then inline code spans.
awk '
    function emit(s) { sub(/[ \t]+#.*$/, "", s); sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); print s }
    /^    / {
        line = substr($0, 5)
        if (pending != "") line = pending " " line
        if (line ~ /\\$/) { pending = substr(line, 1, length(line) - 1); next }
        pending = ""
        emit(line)
        next
    }
    {
        rest = $0
        while (match(rest, /`[^`]+`/)) {
            emit(substr(rest, RSTART + 1, RLENGTH - 2))
            rest = substr(rest, RSTART + RLENGTH)
        }
    }
' "$SOURCE/README.md" |
    grep -E '(^|[ |;&(])build/((dos|os2)/(zssplay|ztrplay)|zssrender|zsscompose) +[^ ]' >"$WORK/commands" || true

failed=0
count=0
for program in dos/zssplay dos/ztrplay os2/zssplay os2/ztrplay zssrender zsscompose; do
    if ! grep -q "build/$program " "$WORK/commands"; then
        echo "readme: no example command for build/$program" >&2
        failed=1
    fi
done

while IFS= read -r command; do
    count=$((count + 1))
    dir="$WORK/run$count"
    mkdir "$dir"
    for entry in "$SOURCE"/* "$SOURCE"/.[!.]*; do
        [ -e "$entry" ] || continue
        name=$(basename "$entry")
        case "$name" in build | build-* | .git) continue ;; esac
        ln -s "$entry" "$dir/$name"
    done
    ln -s "$BUILD" "$dir/build"
    if (cd "$dir" && env ZSS_CLOCK=fast ZSS_AUDIO=none \
        timeout -k 5 300 sh -c "$command" </dev/null >"$dir/out" 2>&1); then
        echo "readme: ok: $command"
    else
        status=$?
        echo "readme: FAILED (exit status $status): $command" >&2
        tail -n 20 "$dir/out" >&2
        failed=1
    fi
done <"$WORK/commands"

[ "$count" -gt 0 ] || { echo "readme: no commands found in $SOURCE/README.md" >&2; exit 1; }
exit $failed

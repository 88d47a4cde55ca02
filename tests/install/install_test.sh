#!/bin/sh
# Installs the build into a temporary DESTDIR and checks the tree as a packager and a library
# user meet it: every file in its place and nothing outside DESTDIR; no build paths, run paths or
# dates beyond the banner's build date; the shared library's SONAME and its zss_* symbols alone;
# each man page shown by man -l without a warning; the players' builds under their names. Then
# the example is built from the installed tree with pkg-config alone, and its output must equal
# the installed zssrender's byte for byte on the demo and on every real module in XM_FOLDER.
#
# usage: install_test.sh BUILD XM_FOLDER SOURCE BINDIR LIBDIR INCLUDEDIR MANDIR DOCDIR SONAME DATE
# (the folders are the absolute install folders; DATE is the banner's build date), run by ctest
# through zss_cleanrun, so without the host settings (tests/support/clean_environment.h).
set -eu
BUILD=$1 XM=$2 SOURCE=$3 BINDIR=$4 LIBDIR=$5 INCLUDEDIR=$6 MANDIR=$7 DOCDIR=$8 SONAME=$9
shift 9
BUILD_DATE=$1

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zss-install.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
ROOT=$WORK/root

fail() {
    echo "install_test: $*" >&2
    exit 1
}

# --- The install ----------------------------------------------------------------------------
DESTDIR=$ROOT cmake --install "$BUILD" >"$WORK/install.log"
sed -n 's/^-- [A-Za-z-]*: //p' "$WORK/install.log" >"$WORK/installed"
[ -s "$WORK/installed" ] || fail "cmake --install installed nothing"
while read -r path; do
    case $path in
    "$ROOT"/*) ;;
    *) fail "installed outside DESTDIR: $path" ;;
    esac
done <"$WORK/installed"

for f in "$BINDIR/zssplay" "$BINDIR/ztrplay" "$BINDIR/zssplay-dos" "$BINDIR/ztrplay-dos" "$BINDIR/zssrender" \
    "$LIBDIR/$SONAME" "$LIBDIR/libzss.so" "$LIBDIR/libzss.a" "$LIBDIR/pkgconfig/zss.pc" \
    "$INCLUDEDIR/zss/zss.h" "$MANDIR/man3/zss.3" "$MANDIR/man3/zss_render.3" \
    "$DOCDIR/README.md" "$DOCDIR/LICENSE" "$DOCDIR/examples/demo.xm" "$DOCDIR/examples/xm2wav.c"; do
    [ -e "$ROOT$f" ] || fail "not installed: $f"
done
for program in zssplay ztrplay zssplay-dos ztrplay-dos zssrender; do
    [ -e "$ROOT$MANDIR/man1/$program.1" ] || fail "no man page for $program"
done

# --- What a packager checks -----------------------------------------------------------------
for path in "$SOURCE" "$(cd "$BUILD" && pwd)"; do
    if grep -rlaF "$path" "$ROOT" >"$WORK/paths"; then fail "the path $path in: $(cat "$WORK/paths")"; fi
done
find "$ROOT" -type f >"$WORK/files"
# The banner's build date is in the programs and the libraries (objects and archives) alone.
while read -r f; do
    magic=$(head -c 7 "$f" | tr -d '\000')
    case $magic in
    ?ELF*)
        if readelf -d "$f" 2>/dev/null | grep -qE 'R(UN)?PATH'; then fail "run path in $f"; fi ;;
    '!<arch>') ;;
    *) if grep -qF "$BUILD_DATE" "$f"; then fail "the build date in $f"; fi ;;
    esac
done <"$WORK/files"

LIB=$ROOT$LIBDIR
readelf -d "$LIB/libzss.so" | grep -q "SONAME.*\[$SONAME\]" || fail "libzss.so's SONAME is not $SONAME"
nm -D --defined-only "$LIB/libzss.so" | awk '{print $3}' | sort >"$WORK/exported"
grep -o '^ZSS_API [^(]*(' "$ROOT$INCLUDEDIR/zss/zss.h" | sed 's/.*[ *]\(zss_[a-z_]*\)(/\1/' | sort >"$WORK/declared"
cmp -s "$WORK/exported" "$WORK/declared" ||
    fail "the exported symbols differ from the header's calls: $(diff "$WORK/declared" "$WORK/exported" | tr '\n' ' ')"

command -v man >/dev/null || fail "man is needed for the man page check (Debian package man-db)"
for page in "$ROOT$MANDIR"/man1/* "$ROOT$MANDIR"/man3/*; do
    MANWIDTH=80 man --warnings -l "$page" >"$WORK/page" 2>"$WORK/page.err" || fail "man -l $page failed"
    [ -s "$WORK/page.err" ] && fail "man -l $page: $(cat "$WORK/page.err")"
    [ -s "$WORK/page" ] || fail "man -l $page shows nothing"
done

# The plain names are the OS/2 build, which plays through DART with no setting; the -dos names
# the DOS build, silent without BLASTER or ULTRASND.
DEMO=$ROOT$DOCDIR/examples/demo.xm
# ztrplay names its build before it looks for a file name.
for build in ztrplay:OS/2-EMX ztrplay-dos:DOS-GO32V2; do
    "$ROOT$BINDIR/${build%%:*}" </dev/null >"$WORK/banner" 2>&1 || true
    grep -q "for ${build#*:}\$" "$WORK/banner" || fail "${build%%:*} is not the ${build#*:} build"
done
# play <program> <recording>: three seconds of the demo in fast time with no card setting
play() {
    env ZSS_CLOCK=fast ZSS_AUDIO="$2" ZSS_KEYS=3:esc \
        "$ROOT$BINDIR/$1" "$DEMO" </dev/null >"$WORK/play.log" 2>&1 || fail "$1 did not play: $(cat "$WORK/play.log")"
}
# The recording, past its header, holds some sound.
sounds() { [ "$(tail -c +45 "$1" | tr -d '\000' | head -c 1 | wc -c)" -eq 1 ]; }
play zssplay "$WORK/plain.wav"
grep -q 'for OS/2-EMX$' "$WORK/play.log" || fail "zssplay is not the OS/2 build"
grep -q 'Selected Device - DART' "$WORK/play.log" || fail "zssplay with no setting did not choose DART"
sounds "$WORK/plain.wav" || fail "zssplay with no setting played silence"
play zssplay-dos "$WORK/dos.wav"
grep -q 'for DOS-GO32V2$' "$WORK/play.log" || fail "zssplay-dos is not the DOS build"

# --- The example, from the installed tree alone ---------------------------------------------
export PKG_CONFIG_LIBDIR="$LIB/pkgconfig" PKG_CONFIG_PATH="" PKG_CONFIG_SYSROOT_DIR="$ROOT"
CFLAGS="-std=c99 -O2 -Wall -Wextra -pedantic -Werror"
# Both libraries define only the system's names: zss_ and ZSS_, the interface's namespace, and
# the C++ runtime's own template copies (std::) and exception references.
nm -C --defined-only "$LIB/libzss.a" | awk 'NF >= 3 && $2 ~ /^[A-Z]$/ { $1 = ""; $2 = ""; print substr($0, 3) }' |
    grep -vE '^(zss_|ZSS_|zss_api::|std::|DW\.ref\.)' | grep -vE '^[a-z ]+ std::' | sort -u >"$WORK/foreign"
[ -s "$WORK/foreign" ] && fail "libzss.a defines names outside the system's: $(head -5 "$WORK/foreign" | tr '\n' ';')"
# A C program with everyday global names of its own links against the static library.
cat >"$WORK/names.c" <<'PROGRAM'
#include <zss/zss.h>
int Song; unsigned TickStep; int Follower; int OpenSong; int PlayerState; int RowBuffer; int Output;
void RenderBlock(void) {}
void ApiRelease(void) {}
int main(void) {
    zss_song song = 0;
    Song = zss_open_file("/nonexistent/song.xm", &song);
    return Song == ZSS_ERROR_FILE && song == 0 && TickStep == 0 ? 0 : 1;
}
PROGRAM
cc $CFLAGS -o "$WORK/names" "$WORK/names.c" $(pkg-config --cflags zss) "$LIB/libzss.a" \
    $(pkg-config --static --libs-only-l zss | sed 's/-lzss//') || fail "a program's own global names clash with libzss.a"
"$WORK/names" || fail "the program with everyday names did not run against libzss.a"

EXAMPLE=$ROOT$DOCDIR/examples/xm2wav.c
# shellcheck disable=SC2046,SC2086
cc $CFLAGS -o "$WORK/xm2wav" "$EXAMPLE" $(pkg-config --cflags --libs zss)
readelf -d "$WORK/xm2wav" | grep -q "NEEDED.*\[$SONAME\]" || fail "xm2wav does not need $SONAME"
# The static library, with the C++ runtime that zss.pc names for static links
# shellcheck disable=SC2046,SC2086
cc $CFLAGS -o "$WORK/xm2wav-static" "$EXAMPLE" $(pkg-config --cflags zss) "$LIB/libzss.a" \
    $(pkg-config --static --libs-only-l zss | sed 's/-lzss//')
readelf -d "$WORK/xm2wav-static" | grep -q 'libzss' && fail "xm2wav-static needs the shared library"
# The header compiles as C++ and its calls link from C++.
printf '#include <zss/zss.h>\nint main() { return zss_close(0) == ZSS_ERROR_NOT_OPEN ? 0 : 1; }\n' >"$WORK/cxx.cpp"
# shellcheck disable=SC2046
c++ -std=c++11 -Wall -Wextra -pedantic -Werror -o "$WORK/cxx" "$WORK/cxx.cpp" $(pkg-config --cflags --libs zss)
export LD_LIBRARY_PATH="$LIB"
"$WORK/cxx" || fail "the C++ program failed"

RENDER=$ROOT$BINDIR/zssrender
# same <example> <module> <output name> <options...>: the example and zssrender write the same bytes
same() {
    example=$1 module=$2 name=$3
    shift 3
    if [ "$name" = "-" ]; then
        "$example" "$@" "$module" - >"$WORK/a.out" 2>"$WORK/a.log" || fail "xm2wav $* $module: $(cat "$WORK/a.log")"
        "$RENDER" "$@" -o - "$module" >"$WORK/b.out" 2>"$WORK/b.log" || fail "zssrender $* $module: $(cat "$WORK/b.log")"
    else
        "$example" "$@" "$module" "$WORK/a.$name" 2>"$WORK/a.log" || fail "xm2wav $* $module: $(cat "$WORK/a.log")"
        "$RENDER" "$@" -o "$WORK/b.$name" "$module" >"$WORK/b.log" 2>&1 || fail "zssrender $* $module: $(cat "$WORK/b.log")"
        mv "$WORK/a.$name" "$WORK/a.out"
        mv "$WORK/b.$name" "$WORK/b.out"
    fi
    [ -s "$WORK/b.out" ] || fail "zssrender wrote nothing for $module"
    cmp -s "$WORK/a.out" "$WORK/b.out" || fail "xm2wav and zssrender differ on $module ($* -> $name)"
}

same "$WORK/xm2wav" "$DEMO" wav
same "$WORK/xm2wav-static" "$DEMO" wav
same "$WORK/xm2wav" "$DEMO" - --seconds 75.5 --rate 22050 --mono --8bit
same "$WORK/xm2wav" "$DEMO" wav --seconds 3 --rate 11025 --mono --8bit
same "$WORK/xm2wav" "$DEMO" - --seconds 2.25 --rate 48000
count=0
if [ -d "$XM" ]; then
    for module in "$XM"/*.xm; do
        [ -f "$module" ] || continue
        same "$WORK/xm2wav" "$module" wav
        same "$WORK/xm2wav" "$module" - --seconds 4 --rate 32000 --mono
        count=$((count + 1))
    done
fi
echo "install_test: the installed tree is complete; xm2wav equals zssrender on the demo and $count real modules"

#!/bin/sh
# setup.sh with a PATH whose package tools only record that they were called: dpkg finds no
# package installed, apt-get (directly or through sudo) records its arguments and refuses to
# install, and cmake records being called. Usage and unknown options must come before anything
# is looked up or installed; each mode must ask for exactly its packages and stop there.
# Then --test with tools that find every package and build nothing, and tests or builds that fail
# where a setting says: the last line must name the stage that failed and the tests that failed in
# it, and the play set-up's check must compare what the two builds' zssrender play, tick by tick.
#   setup_test.sh PATH/TO/setup.sh PATH/TO/zssrender PATH/TO/demo.xm
set -eu
SETUP=$1
ZSSRENDER=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
DEMO=$3
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zss-setup.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
# A copy in a folder of its own: setup.sh works where it lies, and nothing may touch the tree.
mkdir "$WORK/tree" "$WORK/bin"
cp "$SETUP" "$WORK/tree/setup.sh"
CALLS="$WORK/calls"

for tool in dpkg apt-get cmake; do
    cat >"$WORK/bin/$tool" <<EOF
#!/bin/sh
echo "$tool \$*" >>"$CALLS"
case "$tool:\$1" in
    apt-get:update) exit 0 ;;
esac
exit 1
EOF
done
# sudo VAR=value command...: runs it, as the real one does, with the recording tools.
cat >"$WORK/bin/sudo" <<'EOF'
#!/bin/sh
exec env "$@"
EOF
chmod +x "$WORK/bin/"*

failures=0
fail() {
    echo "setup_test: $*" >&2
    failures=$((failures + 1))
}

# run <name> <expected exit status, or "failure"> <arguments...>: output in $WORK/<name>.out, .err
run() {
    name=$1 expected=$2
    shift 2
    rm -f "$CALLS"
    touch "$CALLS"
    status=0
    PATH="$WORK/bin:$PATH" sh "$WORK/tree/setup.sh" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" </dev/null ||
        status=$?
    if [ "$expected" = failure ]; then
        [ "$status" -ne 0 ] || fail "$name: went on after the install failed"
    else
        [ "$status" -eq "$expected" ] || fail "$name: exit status $status, not $expected"
    fi
}

# Usage: on standard output for --help, on standard error for anything else; nothing else runs.
for option in --help -h; do
    run "help$option" 0 "$option"
    grep -q '^usage: ./setup.sh \[--test | --help\]' "$WORK/help$option.out" || fail "$option: no usage"
    [ -s "$CALLS" ] && fail "$option called: $(cat "$CALLS")"
done
# unknown <arguments...>
unknown() {
    run unknown 2 "$@"
    grep -q '^usage: ./setup.sh' "$WORK/unknown.err" || fail "'$*': no usage on standard error"
    [ -s "$WORK/unknown.out" ] && fail "'$*': wrote to standard output"
    [ -s "$CALLS" ] && fail "'$*' called: $(cat "$CALLS")"
    return 0
}
unknown --bogus
unknown --test --test
unknown --help --test
unknown ""
unknown -t
unknown "$(printf 'x\033[2Jy')"
grep -q 'unknown option: x?\[2Jy' "$WORK/unknown.err" || fail "the option's control byte is not escaped"

# install_line <name>: the packages that apt-get install was asked for.
install_line() {
    grep '^apt-get install' "$CALLS" | sed 's/^apt-get install -y //'
}

PLAY="g++ make cmake pkg-config libsndfile1-dev libasound2-dev libncurses-dev"
TEST="libgtest-dev libbenchmark-dev clang libclang-rt-dev sox tmux man-db emscripten chromium"

run play failure
[ "$(install_line)" = "$PLAY" ] || fail "play asked for: $(install_line)"
grep -q '^cmake' "$CALLS" && fail "play built after the install failed"

run test failure --test
[ "$(install_line)" = "$PLAY $TEST" ] || fail "--test asked for: $(install_line)"
grep -q '^cmake' "$CALLS" && fail "--test built after the install failed"

# --- The stages of --test, with every package found and tools that build and test nothing. ----
mkdir "$WORK/stages" "$WORK/stages/examples" "$WORK/stages/fuzz" "$WORK/stages/web" "$WORK/sbin"
cp "$SETUP" "$WORK/stages/setup.sh"
cp "$DEMO" "$WORK/stages/examples/demo.xm"
# FAIL_BUILD names the build folder whose build fails, FAIL_TESTS the one whose tests fail (two of
# them, as ctest lists them); FAIL_SOAK makes the soak fail, FAIL_FUZZ the fuzz run, FAIL_WEB the
# WebAssembly build.
cat >"$WORK/sbin/dpkg" <<'EOF'
#!/bin/sh
exit 0
EOF
cat >"$WORK/sbin/cmake" <<'EOF'
#!/bin/sh
[ "$1" = -S ] && mkdir -p "$4"
[ "$1" = --build ] && [ "$2" = "${FAIL_BUILD:-}" ] && exit 2
exit 0
EOF
cat >"$WORK/sbin/ctest" <<'EOF'
#!/bin/sh
soak=
case " $* " in *" -L soak "*) soak=1 ;; esac
if [ "$soak${FAIL_SOAK:-}" = 11 ] || { [ -z "$soak" ] && [ "$(basename "$(pwd)")" = "${FAIL_TESTS:-}" ]; }; then
    mkdir -p Testing/Temporary
    printf '12:Machine.KeepsTime\n40:Players/Stop.Continues/Dos\n' >Testing/Temporary/LastTestsFailed.log
    exit 8
fi
exit 0
EOF
cat >"$WORK/stages/fuzz/run.sh" <<'EOF'
#!/bin/sh
[ -n "${FAIL_FUZZ:-}" ] || exit 0
mkdir -p build-fuzz/fuzz
echo fuzz_player >>build-fuzz/fuzz/failed-targets
exit 1
EOF
cat >"$WORK/stages/web/build.sh" <<'EOF'
#!/bin/sh
[ -z "${FAIL_WEB:-}" ]
EOF
chmod +x "$WORK/sbin/"* "$WORK/stages/fuzz/run.sh" "$WORK/stages/web/build.sh"
# Each build's zssrender is the real one, the play set-up's with PLANT before its options.
mkdir -p "$WORK/stages/build" "$WORK/stages/build-play"
printf '#!/bin/sh\nexec "%s" "$@"\n' "$ZSSRENDER" >"$WORK/stages/build/zssrender"
printf '#!/bin/sh\nexec "%s" ${PLANT:-} "$@"\n' "$ZSSRENDER" >"$WORK/stages/build-play/zssrender"
chmod +x "$WORK/stages/build/zssrender" "$WORK/stages/build-play/zssrender"

# stage <name> <expected last line> <settings...>: --test with the settings; the last line of
# standard error (of standard output when all passes) must be the one expected.
stage() {
    name=$1 expected=$2
    shift 2
    status=0
    (cd "$WORK/stages" && env PATH="$WORK/sbin:$PATH" "$@" sh setup.sh --test) \
        >"$WORK/$name.out" 2>"$WORK/$name.err" </dev/null || status=$?
    if [ "$expected" = "setup: every test passed" ]; then
        last=$(tail -n 1 "$WORK/$name.out")
        [ "$status" -eq 0 ] || fail "$name: exit status $status; $(tail -n 3 "$WORK/$name.err")"
    else
        last=$(tail -n 1 "$WORK/$name.err")
        [ "$status" -ne 0 ] || fail "$name: exit status 0"
    fi
    [ "$last" = "$expected" ] || fail "$name: the last line is '$last', not '$expected'"
}
tests="Machine.KeepsTime Players/Stop.Continues/Dos"
stage passing "setup: every test passed"
stage normal-tests "setup: the normal stage failed: $tests" FAIL_TESTS=build
stage normal-build "setup: the normal stage failed: the build in build/" FAIL_BUILD=build
stage web-build "setup: the web stage failed: web/build.sh build-web" FAIL_WEB=1
stage sanitizer-tests "setup: the sanitizers stage failed: $tests" FAIL_TESTS=build-asan
stage soak "setup: the soak stage failed: $tests" FAIL_SOAK=1
stage play-build "setup: the play set-up stage failed: the build in build-play/" FAIL_BUILD=build-play
stage tsan-build "setup: the ThreadSanitizer stage failed: the build in build-tsan/" FAIL_BUILD=build-tsan
stage tsan-tests "setup: the ThreadSanitizer stage failed: $tests" FAIL_TESTS=build-tsan
stage fuzzing "setup: the fuzzing stage failed: fuzz_player" FAIL_FUZZ=1
# The play set-up's zssrender plays otherwise: in its trace alone, or in its sound too; or it
# renders nothing.
mismatch="setup: the play set-up stage failed: the unity build's zssrender writes other bytes or another trace than build/'s"
stage play-trace "$mismatch" PLANT="--volume=127"
stage play-rate "$mismatch" PLANT="--rate=44099"
stage play-refuses "setup: the play set-up stage failed: build-play/zssrender did not render the demo" \
    PLANT="--no-such-option"

[ "$failures" -eq 0 ] || exit 1
echo "setup_test: passed"

#!/bin/sh
# setup.sh with a PATH whose package tools only record that they were called: dpkg finds no
# package installed, apt-get (directly or through sudo) records its arguments and refuses to
# install, and cmake records being called. Usage and unknown options must come before anything
# is looked up or installed; each mode must ask for exactly its packages and stop there.
#   setup_test.sh PATH/TO/setup.sh
set -eu
SETUP=$1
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
TEST="libgtest-dev libbenchmark-dev clang libclang-rt-dev sox tmux man-db"

run play failure
[ "$(install_line)" = "$PLAY" ] || fail "play asked for: $(install_line)"
grep -q '^cmake' "$CALLS" && fail "play built after the install failed"

run test failure --test
[ "$(install_line)" = "$PLAY $TEST" ] || fail "--test asked for: $(install_line)"
grep -q '^cmake' "$CALLS" && fail "--test built after the install failed"

[ "$failures" -eq 0 ] || exit 1
echo "setup_test: passed"

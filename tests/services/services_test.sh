#!/bin/sh
# The library's parts call nothing of a program but the services declared in core/platform.h:
# every symbol that their objects leave undefined is defined by another part, by the C and C++
# runtime, or is one of those services; and library/embedded_platform.cpp, which the installed
# library carries, supplies every service that they call.
# Arguments: core/platform.h, the C++ compiler, the parts' static libraries.
set -eu
header=$1
compiler=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

n=0
for library in "$@"; do
    n=$((n + 1))
    mkdir -p "$work/objects/$n"
    (cd "$work/objects/$n" && ar x "$library")
done
embedded=$(find "$work/objects" -name 'embedded_platform.cpp.o')
if [ -z "$embedded" ]; then
    echo "no embedded_platform.cpp.o among the parts" >&2
    exit 1
fi
find "$work/objects" -name '*.o' ! -name 'embedded_platform.cpp.o' | sort > "$work/parts"

# nm -P: "name type value size"; an upper-case type is a global definition.
xargs nm -P -u < "$work/parts" | awk '$2 == "U" || $2 == "w" { print $1 }' | sort -u > "$work/undefined"
xargs nm -P --defined-only < "$work/parts" | awk '$2 ~ /^[A-Zu]$/ { print $1 }' | sort -u > "$work/defined"
for runtime in libc.so.6 libm.so.6 libstdc++.so.6 libgcc_s.so.1; do
    path=$("$compiler" -print-file-name=$runtime)
    nm -D -P --defined-only "$path" | awk '{ print $1 }' | sed 's/@.*//'
done | sort -u > "$work/runtime"

# What is left is called outside the parts and the runtime. The linker's table, the start files'
# handle and the dynamic loader's thread-local lookup, and the instrumentation of sanitizer and
# coverage builds, are no program's.
comm -23 "$work/undefined" "$work/defined" | comm -23 - "$work/runtime" |
    grep -Ev '^(_GLOBAL_OFFSET_TABLE_|__dso_handle|__tls_get_addr|__(asan|ubsan|tsan|sanitizer|lsan|gcov|llvm)_.*)$' \
    > "$work/called" || true

# The declared services: the names that core/platform.h declares as functions or tables.
grep -v '^ *//' "$header" | grep -v '^ *struct ' |
    grep -oE 'ZSS_[A-Za-z0-9_]+ *(\(|;|\[)' | sed 's/[ (;[]*$//' | sort -u > "$work/declared"

status=0
echo "services the library calls:"
while read -r symbol; do
    name=$(echo "$symbol" | c++filt | sed 's/(.*//')
    echo "  $name"
    if ! grep -qx "$name" "$work/declared"; then
        echo "    not declared in core/platform.h: $(echo "$symbol" | c++filt)"
        status=1
    fi
    if ! nm -P --defined-only "$embedded" | awk '$2 ~ /^[A-Z]$/ { print $1 }' | grep -qx "$symbol"; then
        echo "    not supplied by library/embedded_platform.cpp"
        status=1
    fi
done < "$work/called"
echo "declared in core/platform.h: $(tr '\n' ' ' < "$work/declared")"
exit $status

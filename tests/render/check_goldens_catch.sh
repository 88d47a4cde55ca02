#!/bin/sh
# Proves the golden traces: plants each of a list of one-line faults on a temporary copy of the
# tree, rebuilds zssrender, runs the golden tests alone and reports which faults they caught. A
# fault in an FT2 rule counts only when a trace under FT2's rules catches it, any other only when
# one under the system's rules does. Every fault must be caught; the exit code is 1 otherwise.
#
#   tests/render/check_goldens_catch.sh [FILTER]
#
# FILTER, a grep pattern, picks faults by name. It rebuilds once per fault (about half a minute
# each), so it is run by hand, not in CI. ZSS_XM_FOLDER (default ../shared/xm beside the tree)
# holds the real modules; without them only the fixtures can catch a fault.
set -eu

SRC=$(cd "$(dirname "$0")/../.." && pwd)
FILTER=${1:-.}
XM=${ZSS_XM_FOLDER:-$SRC/../shared/xm}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zss-goldens.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM

# The faults: NAME|RULES|FILE|PERL SUBSTITUTION (applied once, to the file's whole text). RULES is
# the rules the fault concerns: system (caught under the system's rules) or ft2.
faults() {
    cat <<'EOF'
arpeggio off|system|player/effect_table.cpp|s/\{ZSS_ArpeggioFirst, ZSS_ArpeggioTicks\}/{ZSS_ArpeggioFirst, ZSS_NoOtherTicks}/
vibrato off|system|player/effect_table.cpp|s/\{ZSS_VibratoFirst, ZSS_VibratoTicks\}/{ZSS_NoFirstTick, ZSS_NoOtherTicks}/
glissando off|system|player/effect_table.cpp|s/\{ZSS_GlissandoFirst, ZSS_NoOtherTicks\}/{ZSS_NoFirstTick, ZSS_NoOtherTicks}/
mixer weight|system|mixer/mix_update.cpp|s/\(mix\.MixPanning \+ 1u\) \* mix\.MixVolume/(mix.MixPanning + 2u) * mix.MixVolume/
volume slide doubled|system|player/effects_volume.cpp|s/ch\.Volume \+ ch\.VolumeSlide/ch.Volume + 2 * ch.VolumeSlide/
portamento up doubled|system|player/effects_pitch.cpp|s/ZSS_PeriodSlidUp\(ch\.Period, 4u \* ch\.PortaUpSpeed\)/ZSS_PeriodSlidUp(ch.Period, 8u * ch.PortaUpSpeed)/
note cut late|system|player/effects_volume.cpp|s/if \(ch\.EventTick != ZSS_EffectTick\(\) \|\|/if (ch.EventTick + 1 != ZSS_EffectTick() ||/
tremolo depth|system|player/effects_tremolo.cpp|s/\* ch\.TremoloDepth \/ 64/* ch.TremoloDepth \/ 32/
sample offset ignored|system|player/effects_sample_restart.cpp|s/if \(s->CellNote != 0\) ZSS_SetVoiceSampleOffset/if (false) ZSS_SetVoiceSampleOffset/
retrigger off|system|player/effect_table.cpp|s/\{ZSS_RetriggerFirst, ZSS_RetriggerTicks\}/{ZSS_NoFirstTick, ZSS_NoOtherTicks}/
auto-vibrato off|system|core/voice_update.cpp|s/static_cast<int32_t>\(v\.Period\) \+ v\.AutoVibratoOffset/static_cast<int32_t>(v.Period)/
EOF
    # Every entry of the effect and volume-column tables switched off, both of its routines.
    for table in player/effect_table.cpp player/volume_column.cpp; do
        sed -n 's/^ *t\[\(fx\|vol\)::\([A-Za-z]*\)\] = {\([A-Za-z_]*\), \([A-Za-z_]*\)};$/\1 \2 \3 \4/p' "$SRC/$table" |
            while read -r space entry first ticks; do
                [ "$first $ticks" = "ZSS_NoFirstTick ZSS_NoOtherTicks" ] && continue
                printf '%s::%s off|system|%s|s/\\{%s, %s\\}/{ZSS_NoFirstTick, ZSS_NoOtherTicks}/\n' \
                    "$space" "$entry" "$table" "$first" "$ticks"
            done
    done
    # Each FT2 rule switched off where the active rules are set.
    sed -n 's/^ *\(ZSS_FT2_[A-Z0-9_]*\) = 1ull << [0-9]*,$/\1/p' "$SRC/core/rules.h" | while read -r rule; do
        printf '%s off|ft2|core/rules.cpp|s/(    ZSS_PlayRules\\(\\)\\.Active = rules;)/$1\\n    ZSS_PlayRules().Active \&= ~static_cast<uint64_t>(%s);/\n' "$rule" "$rule"
    done
}

echo "goldens: copying the tree to $WORK"
tar -C "$SRC" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$WORK" -xf -
cmake -S "$WORK" -B "$WORK/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZSS_TESTS=ON -DZSS_BENCHMARKS=OFF \
    -DZSS_XM_FOLDER="$XM" >"$WORK/configure.log" 2>&1 || { cat "$WORK/configure.log"; exit 1; }

# run_goldens <log>: the golden tests of the copy; their failures go to the log.
run_goldens() {
    cmake --build "$WORK/build" -j "$JOBS" --target zssrender test_render >"$1.build" 2>&1 || return 2
    "$WORK/build/tests/render/test_render" --gtest_filter='Golden*' >"$1" 2>&1
}

echo "goldens: building and checking the unchanged copy"
if ! run_goldens "$WORK/unchanged.log"; then
    cat "$WORK/unchanged.log.build" "$WORK/unchanged.log" | tail -40
    echo "goldens: the golden tests fail on the unchanged tree" >&2
    exit 1
fi

missed=0
total=0
faults | grep -e "$FILTER" >"$WORK/faults" || true
while IFS='|' read -r name rules file change; do
    total=$((total + 1))
    cp "$WORK/$file" "$WORK/original"
    perl -0pi -e "$change" "$WORK/$file"
    if cmp -s "$WORK/$file" "$WORK/original"; then
        printf '%-44s NOT PLANTED (the line is not in %s)\n' "$name" "$file"
        missed=$((missed + 1))
        continue
    fi
    log="$WORK/fault.log"
    status=0
    run_goldens "$log" || status=$?
    cp "$WORK/original" "$WORK/$file"
    if [ "$status" -eq 2 ]; then
        printf '%-44s DOES NOT BUILD\n' "$name"
        missed=$((missed + 1))
        continue
    fi
    # The failures name the trace as "NAME RULES:" or "under RULES's rules".
    if grep -E -q " $rules: plays otherwise|under $rules's rules" "$log"; then
        where=$(grep -E -o "[^ ]+ $rules: plays otherwise|[^ ]+ under $rules's rules" "$log" | head -1 | sed 's/: plays otherwise//')
        count=$(grep -E -c " $rules: plays otherwise|under $rules's rules" "$log")
        printf '%-44s caught under %s by %s trace(s), first %s\n' "$name" "$rules" "$count" "$where"
    else
        printf '%-44s MISSED under %s\n' "$name" "$rules"
        missed=$((missed + 1))
    fi
done <"$WORK/faults"
# The last fault's file is back; rebuild nothing further.
echo "goldens: $((total - missed)) of $total planted faults caught"
[ "$missed" -eq 0 ]

// The player's rules: the system's own, or FastTracker 2's where the two differ. Each FT2 rule is
// one bit, named here with the module or measurement that shows FT2 doing it.
#pragma once
#include <cstdint>

#include "core/engine.h"
#include "core/pattern_commands.h"

enum class ZSS_Rules : uint8_t { System, Ft2 };

enum ZSS_Ft2Rule : uint64_t {
    // An instrument number without a note becomes the channel's instrument and restarts its
    // envelopes, fade-out and auto-vibrato; a note without one restarts nothing.
    // libxmp-test_ft2_envelope_reset, openmpt-test_Porta-Pickup, openmpt-test_envretrig (FT2's
    // recording: the note without instrument on row 2 stays silent).
    ZSS_FT2_INSTRUMENT_RESETS = 1ull << 0,
    // A note with an instrument number the module lacks cuts the voice. milkytracker_theday
    // (instruments 8 and 9 of 7, order 25 row 6), libxmp alike.
    ZSS_FT2_MISSING_INSTRUMENT_CUTS = 1ull << 1,
    // The mixer carries the part of a step past a loop's end into the loop, so that short loops
    // stay in tune at high notes. A loop of 4 points at 3 points a frame: mixer block tests. The
    // Gravis cards loop by themselves and carry it under either rules.
    ZSS_FT2_LOOP_OVERSHOOT = 1ull << 2,
    // A file whose flags ask for Amiga frequencies plays FT2's Amiga periods (its table, its
    // rate 8363 x 1712 / period, arpeggio and glissando on its semitones; the slides move these
    // periods). libxm-test_pitch-slides-amiga, libxm-test_glissando-control-amiga.
    ZSS_FT2_AMIGA_PERIODS = 1ull << 3,
    // A volume slide with both nibbles set (Axy, 5xy, 6xy, Hxy) slides up by x: a fade-in
    // written A11 starts at once. rafkill-data_song2 (A31 on pattern 1, row 45), libxmp alike.
    ZSS_FT2_SLIDE_UP_WINS = 1ull << 4,
    // EA0 and EB0 repeat the last EAx and EBx step. libxmp-test_finefx_ft2,
    // openmpt-test_FineVol-LinkMem.
    ZSS_FT2_FINE_VOLUME_MEMORY = 1ull << 5,
    // A fade-out that reaches 0 leaves the voice running silently; an instrument number brings
    // it back. libxm-test_instrument-fadeout, butano_mj_totsnuk01 (libxmp alike).
    ZSS_FT2_FADE_OUT_KEEPS_VOICE = 1ull << 6,
    // A key off on an instrument without volume envelope sets the volume to 0 and fades out; the
    // voice runs on, and a later volume is heard. openmpt-test_keyoff+instr (FT2's recording),
    // openmpt-test_NoteOff2, openmpt-test_OffDelay, libxmp-test_ft2_note_off_fade.
    ZSS_FT2_KEY_OFF_SILENCES = 1ull << 7,
    // The volume column's Cx pans to x times 16 (CF is 240, not full right).
    // libxm-test_glissando-control-amiga (C1: 16 in libxmp).
    ZSS_FT2_PANNING_STEPS_OF_16 = 1ull << 8,
    // A row with ED1..EDF waits for the delayed tick: the volume column's volume and panning apply
    // only there, the note starts with its envelopes restarted even without instrument number, and
    // a row without note plays the last one again; a delayed key off is so undone at once.
    // openmpt-test_envretrig (FT2's recording, row 4), openmpt-test_OffDelay (FT2 plays on after
    // off ED1), libxmp-test_ft2_delay_volume_column, xmplayer-test_vol_EDx, libxm-test_note-delay.
    ZSS_FT2_NOTE_DELAY_ROW = 1ull << 9,
    // Vibrato as FT2's: four times as deep (depth x wave / 32), lowering the pitch first, still on
    // a row's first tick, and its wave restarted only where an instrument number restarts the
    // envelopes, unless E4x sets bit 2. libxmp's periods on openmpt-test_VibratoWaveforms (41F:
    // 8, 20, 32, 44 sixty-fourths of a semitone, downwards). The tremolo's wave restarts with
    // every note under both rules: libxmp and libopenmpt alike on milkytracker_theday (E-5 without
    // instrument beside 700, order 0 row 48).
    ZSS_FT2_VIBRATO = 1ull << 10,
    // A start offset (9xx) at or past a looping sample's loop end leaves the voice silent
    // instead of starting the loop, on the mixer and the Gravis cards alike. libxmp_roadblas
    // (G-4 03 with 910..930), libxmp alike.
    ZSS_FT2_OFFSET_PAST_LOOP_SILENT = 1ull << 11,
    // Linear periods on FT2's table: a finetune moves the note in sixteenths of a semitone, its
    // value rounded down to a multiple of 8 (finetune -1 plays 4 units lower than 0).
    ZSS_FT2_FINETUNE_STEPS = 1ull << 12,
    // A tone portamento's target takes the finetune the sounding note was started with, E5x's
    // included, not the sample's own. FT2's replayer (no recording here shows it).
    ZSS_FT2_PORTA_TARGET_FINETUNE = 1ull << 13,
    // E9x starts the last note again as a new one (its period, envelopes, fade-out and waves),
    // on the row's later ticks only. FT2's replayer (no recording here shows it).
    ZSS_FT2_RETRIGGER_RESTARTS_NOTE = 1ull << 14,
    // EC0 cuts the note on the row's first tick. libxmp-test_ft2_delay_volume_column (row 32),
    // libxmp alike.
    ZSS_FT2_NOTE_CUT_AT_ONCE = 1ull << 15,
    // With the volume column's Fx on a row, 3xx there keeps its speed out: the volume column's
    // and the main effect's tone portamentos both slide at Fx's speed. FT2's replayer;
    // libxmp-test_mpt_xm_double_toneporta, libxmp-test_rstst_double_toneporta.
    ZSS_FT2_VOLUME_PORTA_SPEED = 1ull << 16,
    // Envelope values as FT2 walks them: a segment's slope in 256ths, rounded towards zero, added
    // each tick, and the whole part shown; a falling segment shows one less wherever the exact
    // value has a fraction. FT2's recording in openmpt-test_Porta-Pickup (64 to 0 over five ticks:
    // 64, 51, 38, 25, 12, 0; libxmp and the system's walk 52, 39, 26, 13).
    ZSS_FT2_ENVELOPE_ROUNDING = 1ull << 17,
    // The final volume as FT2's one product of envelope, volume, fade-out and global volume, on its
    // scale of 0..256 (rounded down twice) and then to 0..64, instead of rounding at every factor.
    // FT2's replayer; raylib_spy_versus_spy (volume 16, envelope 6, G38: 1 as in libxmp, not 0).
    ZSS_FT2_VOLUME_PRODUCT = 1ull << 18,
    // A multi-retrigger (Rxy) starts the sample again also after a sample without loop has run
    // out. milkytracker_theday (R09 on order 17 row 54, with libxmp and libopenmpt).
    ZSS_FT2_RETRIG_AFTER_END = 1ull << 19,
    // Rxy's count on a row's first tick: a note leaves it running and counts the tick without a
    // restart, an instrument number (not with a key off) sets it back, and only a set volume of 1
    // to 64 keeps the tick from counting. openmpt-test_RetrigTick0 (FT2's recording: restarts on
    // ticks 2, 5, 26, 34, 42 and 45, libopenmpt alike).
    ZSS_FT2_RETRIG_COUNT = 1ull << 20,
    // Notes 1..96 play, B-7 too; a note whose note - 1 + its sample's relative note falls outside
    // 0..118 is ignored, leaving the cell its instrument number, but for -1 (FT2's note byte plus
    // relative note is 0: below 120, and no note of its period table), which starts the sample at
    // the period the channel had and is no portamento's target. openmpt-test_NoteLimit (FT2's
    // recording leaves out F-7, F#7, G-7 with relative note +30 and C-0 with -2, libxmp alike;
    // its C#0 with -2 on row 38 plays row 36's D-0 again, point for point, as libopenmpt's
    // kFT2Transpose), libxmp-test_ft2_note_range_instrument_fade (row 9's reference channel
    // writes C#0 with -2 as a note started at the sounding pitch).
    ZSS_FT2_NOTE_RANGE = 1ull << 21,
    // 1xx, 2xx, E1x, E2x, X1x and X2x keep the period within 1..31999, linear and Amiga alike.
    // libxm-test_period-clamp (1FF from C-4 to the top, then 22D and E16, ends on C-3 X21's period).
    ZSS_FT2_PERIOD_LIMITS = 1ull << 22,
    // On the render device each tick is a whole number of frames, rate * 5 / (2 * BPM) with the
    // fraction dropped, as FT2's mixer counts them, instead of the 1 ms grid. libopenmpt alike
    // (765 frames a tick at 144 BPM and 44.1 kHz: its ticks on milkytracker_theday).
    ZSS_FT2_TICK_FRAMES = 1ull << 23,
    // 9xx beside the volume column's tone portamento (Fx) is ignored, its parameter not remembered
    // either. libopenmpt's FT2 path (porta-offset.xm: ProcessSampleOffset is not reached with a
    // portamento). Without a note 9xx is still remembered, as in both peers.
    ZSS_FT2_PORTA_IGNORES_OFFSET = 1ull << 24,
    // The mixer's stereo weights on FT2's square-root pan law, 256 x sqrt(p / 256) on the side of
    // panning p and 256 x sqrt((256 - p) / 256) on the other, instead of the linear weights
    // p + 1 and 256 - p: a centred voice plays 181 on each side, and panning 1 and 255 mirror
    // each other. libopenmpt's FT2 path (kFT2PanLaw, XMPanningTable), peer_envelope.py in
    // conformance/RESULTS.md. The Gravis cards pan by themselves under either rules.
    ZSS_FT2_PAN_LAW = 1ull << 25,
    // A song played until it repeats ends where a row comes round again with the same pattern-loop
    // counts on every channel, the rows a loop plays again included, so that a pattern loop that
    // never ends ends the song. libopenmpt's RowVisitor (its loop states), which ends
    // openmpt-test_PatLoop-Break after 56 rows, where forgetting the looped rows ended it at 24.
    ZSS_FT2_LOOP_STATE_END = 1ull << 26,
    // A pattern delay's (EEx) repeats count their ticks from 0, as the row's first pass does, for
    // the effects that count ticks: a note delay (ED1..EDF) plays its note again on each repeat's
    // tick x, ECx and Kxx act on tick x (so never at x >= speed), E9x restarts on the repeat's tick
    // 0 and each x-th after, and the arpeggio steps as on the first pass; the system's count, from
    // 1, acts a tick early. libxm-test_pattern-delay (ft2-clone; its order 1 writes order 0's ticks
    // out a row each: B-4 012 beside EE2 at speed 3 plays base, +1, +2 in each repeat, G-4 K02 at
    // speed 2 never releases, E93 restarts on each repeat's tick 0), libopenmpt's
    // kRowDelayWithNoteDelay ("FastTracker 2 does the same").
    ZSS_FT2_DELAY_IN_REPEATS = 1ull << 27,
    // A note that plays an empty sample (no points) starts nothing, but that sample's default
    // volume and panning become the channel's, on the note's row and for a later instrument
    // number alone, until a note starts a sample. libxmp-test_ft2_invalid_ins_defaults (its
    // channels agree: C-5 01 on an empty sample of volume 8, then 01 alone, then C-4 plays at 8;
    // libxmp and libopenmpt alike).
    ZSS_FT2_EMPTY_SAMPLE_DEFAULTS = 1ull << 28,
    // E90 on a row without note starts the last note again on the row's first tick, as E9x does
    // on its later ticks. openmpt-test_E90 (channel 1 writes C-4 where channel 0 has E90, their
    // samples cancel: libopenmpt and libxmp render silence).
    ZSS_FT2_E90_RESTARTS = 1ull << 29,
    // Bxx past the song's last order goes on at the restart position, as the song's end does,
    // instead of at the last order. FT2's replayer (the song position becomes xx - 1, then the
    // next row's step adds 1 and takes the restart position from the song's length on);
    // libxm-test_position-jump (BFF beside three orders: both peers end the song at the restart
    // position after 8.7 s, where the last order played 64 empty rows more, 16.3 s).
    ZSS_FT2_JUMP_PAST_END_RESTARTS = 1ull << 30,
    // A multi-retrigger (Rxy) restarts with the sample the channel's instrument maps the last note
    // to, so that after an instrument number alone it plays the new instrument's sample (as a new
    // note of it: its period), where the system's restart replays the sounding sample.
    // libxm-test_retrigger-effect-sample-change (ft2-clone; its order 1 writes order 0's ticks out
    // a row each: "... 02 R00" after C-4 01 R81 plays C-4 02 on every tick).
    ZSS_FT2_RETRIG_TAKES_INSTRUMENT = 1ull << 31,
    // ED0 is no note delay: the row's note, or its instrument number alone, acts on the first tick
    // as on a row without ED, before the volume column, and no later tick plays a note again.
    // libxm-test_note-delay (ft2-clone; its order 1 writes order 0's ticks out a row each:
    // `C-4 01 88 ED0` plays C-4 at 64 slid to 56 at once, `... 01 00 ED0` restarts the envelope,
    // and `... F0 ED0` after an ED2 row restarts nothing).
    ZSS_FT2_ED0_IS_NO_DELAY = 1ull << 32,
    // A tone portamento's note is only its target: the channel's note stays the last one started,
    // which a restart plays (a delayed note without note, E9x, Rxy), as FT2's startTone takes it.
    // libxm-test_note-delay (its transcript in order 1: `... F0 ED2` after `G-5 00 00 30F` starts
    // C-4 again on tick 2, from where the portamento goes on to G-5).
    ZSS_FT2_PORTA_KEEPS_NOTE = 1ull << 33,
    // The effects that act on a row's later ticks only take their parameter into memory there:
    // a row without later ticks (speed 1, no pattern delay) leaves the memory of 1xx, 2xx, 4xy,
    // 5xy, 6xy, 7xy, Axy and the volume column's vibrato depth (Bx) as it was.
    // libxm-test_effect-memory (ft2-clone; order 0 gives each of them a parameter on a row of
    // speed 1 and then x00 at speed 4, where its reference channel plays the plain note; its
    // other orders pair EAx, EBx, 3xx, Fx and Ax so and agree under either reading).
    ZSS_FT2_MEMORY_ON_LATER_TICKS = 1ull << 34,
    // A note of an instrument the module lacks gives the channel the default volume of FT2's
    // stand-in, 0, which the row and a later instrument number take as an empty sample's
    // (ZSS_FT2_EMPTY_SAMPLE_DEFAULTS), also beside a note ZSS_FT2_NOTE_RANGE ignores; the panning
    // stays. libxmp-test_ft2_invalid_ins_defaults (`C-4 7F 18`, `01`, `C-4` plays silent beside
    // its silent reference channel; its instrument names say "invalid instruments default v=0"),
    // libxm-test_trigger-types-invalid (ft2-clone: its reference channel writes `E-4 80`, `C-4`,
    // `01`, `D-4` and `C-4 80`, `C-5 01` out of range, `F-4` as `D-4 01 10` and `F-4 01 10` at
    // the panning the channel had).
    ZSS_FT2_MISSING_INSTRUMENT_DEFAULTS = 1ull << 35,
    // A row's start drops a vibrato's or an arpeggio's offset from the voice only where the row
    // before played an arpeggio, or a 4xy or 6xy that this row's effect does not continue; after
    // any other effect, the volume column's vibrato (Bx) included, the pitch the last tick played
    // stays until something sets it, an arpeggio's first tick too. FT2's replayer (getNewNote
    // sets the period back on these two conditions alone, the arpeggio acts on later ticks only);
    // libxm-test_vibrato-arp-reset (ft2-clone; its channel 1 writes channel 0's pitch with other
    // effects: after BF, "... 00 001" at speed 1 keeps the vibrato's pitch as the channel beside
    // it does, and the row after the arpeggio sets it back as E20 there does),
    // libxm-test_waveform-control-vibrato ("... B0 .00" after "C-4 01 B0 E41" goes on from the
    // vibrato's pitch, as both peers do).
    ZSS_FT2_ROW_KEEPS_PITCH_OFFSET = 1ull << 40,
    // A ping-pong loop turns by mirroring the position at each end: the way back plays the loop's
    // last point first and its first point last, each end twice in a row, where the system's
    // unrolled loop goes back from the point after the loop's end. libxmp's unrolled loops
    // (unroll_loop) and libopenmpt's precise turns (BidiPrecision.xm) alike: a ping-pong sample
    // and a forward loop of its mirrored points, inverted, cancel to silence in both peers, and
    // to -20 dBFS under the system's turn (conformance/RESULTS.md). The Gravis cards turn by
    // themselves under either rules.
    ZSS_FT2_PINGPONG_MIRRORS = 1ull << 41,
    // An envelope loop whose end is the sustain point loops while the key is held and runs on past
    // it after the release; without the sustain flag the loop is taken whatever the sustain
    // index. The system's loop never jumps from the sustain index. libxmp alike (held: 16, 32,
    // 48, 16, ... for a loop 16 to 64 ending on the sustain point; released: on to the last
    // points), libopenmpt alike while held and without the flag (its kFT2EnvelopeEscape,
    // EnvLoops.xm, for the release).
    ZSS_FT2_ENVELOPE_LOOP_AT_SUSTAIN = 1ull << 42,
    // The panning envelope holds at its sustain point only if it gets there before the key is
    // released, and then for good; released before, it passes the point as the volume envelope
    // does. FT2's key off winds back the volume envelope's tick count only (the panning one's
    // only when that envelope is off, a slip libopenmpt keeps as kFT2PanSustainRelease,
    // PanSustainRelease.xm). Both peers pass the point after an early release; the system holds.
    ZSS_FT2_PANNING_SUSTAIN_RELEASE = 1ull << 43,
    // The tremor's count starts again wherever the envelopes restart with the instrument (a note
    // or an instrument number alone, a delayed note, E9x), not beside a key off: the next tremor
    // tick begins a sounding phase. The system's count carries over notes.
    // libxmp-test_ft2_tremor_reset ("Tremor count resets at the same time the env/release/fadeout
    // resets, including on EDx rows"; its left channel, `... 01 T01` after `C-4 01 50 T01` at
    // speed 3, plays as the right's `... 30 EC2`, `off 30 ED2`: on, on, off, off, off, on).
    ZSS_FT2_INSTRUMENT_RESETS_TREMOR = 1ull << 48,
};

// Every rule at once: FT2's rules.
constexpr uint64_t ZSS_FT2_ALL_RULES = ~uint64_t{0};

// Chooses the rules of the modules prepared from now on (ZSS_InitModulePlay); a module already
// prepared keeps the rules it was prepared with. The system's own rules are the default.
void ZSS_SetPlayerRules(ZSS_Rules rules);
ZSS_Rules ZSS_GetPlayerRules();

// The rules of the module being played, taken at its preparation: 0 under the system's own.
// Written only while no output runs, read by the periodic routine.
inline bool ZSS_Follows(ZSS_Ft2Rule rule) { return (ZSS_PlayRules().Active & rule) != 0; }

// The highest note that starts: B-7 under ZSS_FT2_NOTE_RANGE, else A#7 (B-7 has no period).
inline uint8_t ZSS_HighestStartedNote() { return ZSS_Follows(ZSS_FT2_NOTE_RANGE) ? note::B7 : note::As7; }

// ZSS_FT2_OFFSET_PAST_LOOP_SILENT for a device: whether a start at `offset` of a looping sample
// whose loop ends at `loopEnd` (both in points) leaves the voice silent.
inline bool ZSS_Ft2StartStaysSilent(uint32_t offset, uint32_t loopEnd) {
    return offset >= loopEnd && ZSS_Follows(ZSS_FT2_OFFSET_PAST_LOOP_SILENT);
}

// At a module's preparation: the chosen rules become the active ones. `moduleFlags` are the file's
// flags (bit 0 set: linear frequencies).
void ZSS_ApplyPlayerRules(uint16_t moduleFlags);

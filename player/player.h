// Player engine: state, control, timing, rows and the effect tables.
#pragma once
#include <array>
#include <cstdint>
#include "core/pattern_commands.h"
#include "core/shared_field.h"
#include "module/module.h"

// The memories FT2 writes on a row's later ticks only (ZSS_FT2_MEMORY_ON_LATER_TICKS), as they
// were before the row's first tick wrote them.
struct ZSS_LaterTickMemory {
    uint8_t PortaUpSpeed;
    uint8_t PortaDownSpeed;
    uint8_t VibratoSpeed;
    uint8_t VibratoDepth;
    uint8_t TremoloSpeed;
    uint8_t TremoloDepth;
    int8_t VolumeSlide;
    uint8_t ColumnVibratoDepth;  // before the volume column's vibrato (Bx) wrote VibratoDepth
};

struct ZSS_PlayerChannel {
    uint8_t Note;
    uint8_t Instrument;
    int16_t Volume;
    uint8_t Panning;
    uint8_t Effect;         // the row's fx::Effect, fx::None without one
    uint8_t VolumeCommand;  // the row's vol::Command, vol::NoCommand without one
    uint16_t Period;
    uint8_t RowNote;
    uint8_t RowInstrument;
    uint8_t PortaUpSpeed;
    uint8_t PortaDownSpeed;
    uint8_t TonePortaSpeed;
    uint16_t TonePortaTarget;
    uint8_t VibratoSpeed;
    uint8_t VibratoDepth;
    uint8_t VibratoPosition;
    uint8_t VibratoControl;
    uint32_t SampleOffset;
    int8_t VolumeSlide;
    int8_t GlobalVolumeSlide;
    uint8_t VolumeColumnSlide;
    uint16_t PanningSlide;
    uint8_t EventTick;            // the tick of the row a retrigger, key off, note cut or delay acts on
    uint8_t FinePortaUpSpeed;     // E1x
    uint8_t FinePortaDownSpeed;   // E2x
    uint8_t ExtraFineUpSpeed;     // X1x
    uint8_t ExtraFineDownSpeed;   // X2x
    uint8_t Glissando;            // E3x: tone portamento moves the voice in semitones
    uint8_t TremoloSpeed;         // 7xy
    uint8_t TremoloDepth;
    uint8_t TremoloPosition;
    uint8_t TremoloControl;       // E7x: waveform, and 4 and up keep the position on a new note
    uint8_t LoopRow;              // E60: row the pattern loop goes back to
    uint8_t LoopCount;            // E6x: repeats still to play, 0 = not looping
    uint8_t PanningSlideSpeed;    // Pxy memory
    uint8_t RetrigSpeed;          // Rxy: ticks between restarts
    uint8_t RetrigVolume;         // Rxy: entry of the volume table
    uint8_t RetrigCount;          // ticks since the last restart, carried across rows
    uint8_t TremorParam;          // Txy memory
    uint8_t TremorPosition;       // bit 7 set while the note sounds, low bits ticks left in the phase
    uint8_t TremorMuted;          // the tremor's silent phase left the voice at 0 until a volume is set
    uint8_t ArpeggioNotes;        // 0xy of the current row: the two semitone steps
    uint8_t RowVolume;            // volume byte of this row's cell (kept for a delayed trigger)
    uint8_t TremoloVolume;        // what the last tremolo tick played
    uint8_t FineVolumeUpSpeed;    // EAx memory, FT2's rules only
    uint8_t FineVolumeDownSpeed;  // EBx memory, FT2's rules only
    int8_t Finetune;              // the sounding note's finetune (E5x's or its sample's)
    // ZSS_FT2_EMPTY_SAMPLE_DEFAULTS: the empty sample (no points) the last note started, whose
    // default volume and panning that row and a later instrument number alone take, or
    // ZSS_MissingInstrumentSample after a note of a missing instrument; else null.
    const ZSS_Sample* EmptyNoteSample;
    ZSS_LaterTickMemory MemoryBeforeRow;
};

struct ZSS_PlayerState {
    uint32_t TickPeriod;
    uint32_t TickAccumulator;
    uint8_t Bpm;
    uint8_t Speed;
    uint8_t Tick;
    uint8_t RowTick;
    uint16_t Order;
    uint16_t Pattern;
    uint16_t Row;
    uint16_t PatternRows;
    uint16_t CurrentChannel;
    uint16_t CellNote;
    uint16_t CellInstrument;
    uint16_t CellVolume;
    uint16_t CellVolumeCommand;
    uint16_t CellVolumeParam;
    uint16_t CellEffect;
    uint16_t CellEffectParam;
    ZSS_Pattern* PatternRecord;
    uint8_t PatternDelay;
    int16_t JumpOrder;
    int16_t BreakRow;
    ZSS_PlayerChannel Channels[32];
    // A pattern loop's jump back within the pattern: non-zero, the next row time goes to BreakRow
    // (shared with D and B as in FT2, so the last of them on a row wins) without leaving the order.
    uint8_t LoopJump;
    // The row a loop leaves behind, where the next pattern starts when this one simply runs out.
    uint8_t LoopBreakRow;
    // Non-zero in a pattern delay's repeats of the row, whose ticks count RowTick from 1.
    uint8_t DelayRepeat;
};

// One decoded cell of the row buffer.
struct ZSS_Cell {
    uint8_t Note;
    uint8_t Instrument;
    uint8_t Volume;
    uint8_t Effect;  // fx::Effect
    uint8_t Param;
};

constexpr uint32_t ZSS_ROWBUFFER_ROWS = 256;
constexpr uint32_t ZSS_ROWBUFFER_CHANNELS = 32;
using ZSS_RowBufferRow = ZSS_Cell[ZSS_ROWBUFFER_CHANNELS];

constexpr uint32_t ZSS_CLOCK_RATE = 1193180;

// Handler tables
struct ZSS_CommandHandlers {
    void (*FirstTick)(uint16_t param);
    void (*OtherTicks)();
};
extern const std::array<ZSS_CommandHandlers, fx::Count> ZSS_EffectTable;
extern const std::array<ZSS_CommandHandlers, vol::Count> ZSS_VolumeCommandTable;
extern const uint8_t ZSS_VibratoTable[128];

// Control
bool ZSS_InitModulePlay(ZSS_Module* module);
bool ZSS_StartModulePlay();
bool ZSS_StopModulePlay();
bool ZSS_DoneModulePlay();
// Puts a prepared module that is not playing back at its start, as a fresh preparation leaves
// it, without handing its samples to the device again; the channels' muting stays.
bool ZSS_RewindModulePlay();
uint16_t ZSS_GetOrderPosition();
void ZSS_SetOrderPosition(uint16_t position);
void ZSS_PlayerTimerTick();

// Internal
void ZSS_PlayerTick();
void ZSS_SetBpm(uint16_t bpm);
void ZSS_ChangeOrder();
void ZSS_ApplyBreakRow();
// Starts the current pattern's decoding; ZSS_DecodedRow decodes up to `row` (below the
// pattern's rows and the buffer's) and returns its cells.
void ZSS_DecodePattern();
const ZSS_Cell* ZSS_DecodedRow(uint16_t row);
void ZSS_ProcessRow();
void ZSS_ProcessEffectTicks();
void ZSS_TriggerNote();
void ZSS_StartChannelNote();
void ZSS_KeyOffChannel();
const ZSS_Sample* ZSS_DropNoteOutOfFt2Range();
// FT2's rules: where the envelopes restart, the vibrato and tremolo waves restart too.
void ZSS_RestartWaves();

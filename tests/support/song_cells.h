// Small songs for fixtures, written cell by cell: the plain instrument, one-pattern songs and cells
// that carry only an effect or a volume byte.
#pragma once
#include <vector>

#include "core/pattern_commands.h"
#include "tools/xmwriter/xm_writer.h"

// One instrument with one looping sample on every key; C-4 plays at period 4608.
inline XmInstrument PlainInstrument(uint8_t volume = 48, uint8_t panning = 100) {
    XmInstrument instrument;
    instrument.Name = "plain";
    XmSample sample;
    sample.Values.assign(64, 0);
    for (int i = 0; i < 64; ++i) sample.Values[i] = (i & 8) ? 60 : -60;
    sample.Loop = XmLoop::Forward;
    sample.LoopStart = 0;
    sample.LoopLength = 64;
    sample.Volume = volume;
    sample.Panning = panning;
    instrument.Samples = {sample};
    return instrument;
}

// A song of `channels` channels and one pattern of `rows` rows, with the plain instrument.
inline XmSong PlainSong(uint16_t channels = 2, uint16_t rows = 16) {
    XmSong song;
    song.Channels = channels;
    song.Orders = {0};
    song.Patterns = {XmEmptyPattern(rows, channels)};
    song.Instruments = {PlainInstrument()};
    return song;
}

// A cell with only an effect, or only a volume byte.
constexpr XmCell EffectCell(fx::Effect effect, uint8_t parameter) {
    return {note::None, 0, vol::Empty, effect, parameter};
}
constexpr XmCell VolumeCell(uint8_t volume) { return {note::None, 0, volume}; }

// A song of one pattern with the given cells on channel 0 (row, cell) and speed `speed`.
struct RowCell {
    unsigned Row;
    unsigned Channel;
    XmCell Cell;
};
inline XmSong SongWith(std::vector<RowCell> cells, uint16_t speed = 6, uint16_t channels = 2, uint16_t rows = 16) {
    XmSong song = PlainSong(channels, rows);
    song.Tempo = speed;
    for (const RowCell& rc : cells) song.Patterns[0].At(rc.Row, rc.Channel) = rc.Cell;
    return song;
}

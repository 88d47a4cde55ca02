// The module's names as a program shows them (the tracker field, the instruments' and samples'
// names, made printable once when the song opens), and judging bytes as a module from the file
// header alone.
#include <cstdlib>
#include <cstring>

#include "library/api_state.h"
#include "module/loader.h"
#include "player/player.h"

using namespace zss_api;

// Turns a module's fixed-size, possibly unterminated names into printable strings and hands them
// out through the C interface. MakeNames fills one block per song, instrument names first and then
// the sample names in instrument order, with SampleBase telling where each instrument's samples
// begin. The name calls index that block and return pointers into it, so MakeNames must have
// succeeded before them. A missing instrument still has an entry, an empty name. zss_probe stands
// apart: it needs no song and judges only the bytes it is given.
void zss_api::PrintableName(const char* raw, std::size_t size, char* out) {
    std::size_t n = 0;
    for (; n < size && raw[n] != '\0'; ++n) {
        const unsigned char c = static_cast<unsigned char>(raw[n]);
        // Bytes outside 0x20 to 0x7E are replaced one for one, so the name keeps its length.
        out[n] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    while (n > 0 && out[n - 1] == ' ') --n;
    // n can equal size here, so `out` needs size + 1 bytes. The raw bytes "AB  " end as "AB", and
    // a name of blanks alone as an empty string.
    out[n] = '\0';
}

// Filling and lookup share this bound: sample names start right after this many entries, so
// MakeNames and zss_sample_name must agree on it.
static uint32_t InstrumentCount(const ZSS_Module& module) {
    return module.InstrumentCount < ZSS_MAX_INSTRUMENTS ? module.InstrumentCount : ZSS_MAX_INSTRUMENTS;
}

int zss_api::MakeNames(ApiSong& song, const char* call) {
    const ZSS_Module& m = *song.Module;
    const uint32_t instruments = InstrumentCount(m);
    std::size_t entries = instruments;
    for (uint32_t i = 0; i < instruments; ++i) {
        // Three instruments with 2, 0 and 4 samples get the bases 0, 2 and 2, and entries ends at
        // 9. Sample 1 of the third is then at 3 + 2 + 1 = 6.
        song.SampleBase[i] = static_cast<uint32_t>(entries - instruments);
        if (m.Instruments[i] != nullptr) entries += m.Instruments[i]->SampleCount;
    }
    // Only a module without instruments gets here. It needs no block, as no instrument number
    // passes the range check, and malloc(0) may return null, which would read as out of memory.
    if (entries == 0) return ZSS_OK;
    // An entry is 23 bytes: 22 characters and the closing zero.
    song.Names = static_cast<char(*)[23]>(std::malloc(entries * sizeof *song.Names));
    if (song.Names == nullptr) return Fail(ZSS_ERROR_MEMORY, "%s: out of memory for the names", call);
    for (uint32_t i = 0; i < instruments; ++i) {
        const ZSS_Instrument* ins = m.Instruments[i];
        // malloc leaves the block unset, so a missing instrument's entry has to be emptied before
        // it is skipped.
        song.Names[i][0] = '\0';
        if (ins == nullptr) continue;
        PrintableName(ins->Name, 22, song.Names[i]);
        for (uint32_t k = 0; k < ins->SampleCount; ++k) {
            char* name = song.Names[instruments + song.SampleBase[i] + k];
            const ZSS_Sample* sample = ZSS_InstrumentSample(ins, k);
            if (sample == nullptr)
                name[0] = '\0';
            else
                PrintableName(sample->Name, sizeof sample->Name, name);
        }
    }
    return ZSS_OK;
}

int zss_instruments(zss_song id) {
    try {
        Call call(id, "zss_instruments");
        if (call.Song == nullptr) return ZSS_ERROR_NOT_OPEN;
        return static_cast<int>(InstrumentCount(*call.Song->Module));
    } catch (...) {
        return Escaped("zss_instruments");
    }
}

// The instrument record of `instrument` (from 1), or null with ZSS_ERROR_ARGUMENT recorded.
static const ZSS_Instrument* Instrument(const ApiSong& song, int instrument, const char* name, bool& inRange) {
    const uint32_t count = InstrumentCount(*song.Module);
    // The test for at least 1 comes first, so the cast never sees a negative number.
    inRange = instrument >= 1 && static_cast<uint32_t>(instrument) <= count;
    if (!inRange) {
        Fail(ZSS_ERROR_ARGUMENT, "%s: instrument %d is not among the module's %u (from 1)", name, instrument, count);
        return nullptr;
    }
    // This can be null for a number in range, so callers test inRange rather than the pointer to
    // tell a missing instrument from a bad number.
    return song.Module->Instruments[instrument - 1];
}

const char* zss_instrument_name(zss_song id, int instrument) {
    try {
        Call call(id, "zss_instrument_name");
        if (call.Song == nullptr) return nullptr;
        bool inRange = false;
        // Called for its range check and error text alone; the name comes from the song's block,
        // which also covers a missing instrument.
        Instrument(*call.Song, instrument, "zss_instrument_name", inRange);
        return inRange ? call.Song->Names[instrument - 1] : nullptr;
    } catch (...) {
        Escaped("zss_instrument_name");
        return nullptr;
    }
}

int zss_samples(zss_song id, int instrument) {
    try {
        Call call(id, "zss_samples");
        if (call.Song == nullptr) return ZSS_ERROR_NOT_OPEN;
        bool inRange = false;
        const ZSS_Instrument* ins = Instrument(*call.Song, instrument, "zss_samples", inRange);
        if (!inRange) return ZSS_ERROR_ARGUMENT;
        // A missing instrument counts as one without samples, not as an error.
        return ins == nullptr ? 0 : ins->SampleCount;
    } catch (...) {
        return Escaped("zss_samples");
    }
}

const char* zss_sample_name(zss_song id, int instrument, int sample) {
    try {
        Call call(id, "zss_sample_name");
        ApiSong* song = call.Song;
        if (song == nullptr) return nullptr;
        bool inRange = false;
        const ZSS_Instrument* ins = Instrument(*song, instrument, "zss_sample_name", inRange);
        if (!inRange) return nullptr;
        // With a count of 0 every sample number is refused below.
        const int count = ins == nullptr ? 0 : ins->SampleCount;
        // Samples count from 0, as FT2's instrument editor and the voices' trace number them.
        if (sample < 0 || sample >= count) {
            Fail(ZSS_ERROR_ARGUMENT, "zss_sample_name: sample %d is not among instrument %d's %d (from 0)", sample,
                 instrument, count);
            return nullptr;
        }
        return song->Names[InstrumentCount(*song->Module) + song->SampleBase[instrument - 1] + sample];
    } catch (...) {
        Escaped("zss_sample_name");
        return nullptr;
    }
}

const char* zss_tracker(zss_song id) {
    try {
        Call call(id, "zss_tracker");
        return call.Song == nullptr ? nullptr : call.Song->Tracker;
    } catch (...) {
        Escaped("zss_tracker");
        return nullptr;
    }
}

int zss_probe(const void* data, size_t size) {
    try {
        if (data == nullptr && size != 0) return Fail(ZSS_ERROR_ARGUMENT, "zss_probe: no data");
        // Null data with size 0 passes the check above and is refused here as a format error,
        // before the header is judged.
        if (size == 0) return Fail(ZSS_ERROR_FORMAT, "zss_probe: not an extended module (.XM)");
        uint16_t channels = 0;
        switch (ZSS_XmJudgeHeader(static_cast<const uint8_t*>(data), size, channels)) {
            case ZSS_HeaderJudgement::NotModule:
                return Fail(ZSS_ERROR_FORMAT, "zss_probe: not an extended module (.XM)");
            case ZSS_HeaderJudgement::Damaged:
                return Fail(ZSS_ERROR_DAMAGED, "zss_probe: the extended module's header is cut short or damaged");
            case ZSS_HeaderJudgement::Module: break;
        }
        // The header is sound at this point, so too many channels is reported as unsupported
        // rather than damaged.
        if (channels > ZSS_ROWBUFFER_CHANNELS)
            return Fail(ZSS_ERROR_UNSUPPORTED, "zss_probe: the player cannot play this module (%u channels; it plays at most %u)",
                        unsigned{channels}, unsigned{ZSS_ROWBUFFER_CHANNELS});
        return ZSS_OK;
    } catch (...) {
        return Escaped("zss_probe");
    }
}

// Tremolo and tremor: they move what the voice plays around the channel's Volume, which stays.
#include <algorithm>

#include "core/engine.h"
#include "core/voice.h"
#include "player/effect_handlers.h"
#include "player/player_internal.h"

constexpr uint8_t kSounding = 0x80;  // TremorPosition: the note sounds

static uint8_t PlayVolume(int32_t volume) {
    ZSS_CurrentChannelRecord().TremorMuted = 0;
    uint8_t played = static_cast<uint8_t>(std::clamp<int32_t>(volume, 0, vol::MaxVolume));
    ZSS_SetVoiceVolume(ZSS_Player().State->CurrentChannel, played);
    return played;
}

// FT2's tremolo moves only the volume it plays, and nothing on a row's first tick puts that back
// unless the row sets a volume of its own: a row that goes on with the tremolo so starts from what
// the last tremolo tick played, not from the channel volume. FT2's recording in
// openmpt-test_TremoloWaveforms (ticks 24 and 30);
// the player test TremoloGoesOnFromWhatItLastPlayedUnlessTheRowSetsAVolume.
void ZSS_TremoloFirst(uint16_t param) {
    ZSS_PlayerState* s = ZSS_Player().State;
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (param >> 4) ch.TremoloSpeed = static_cast<uint8_t>(param >> 4);
    if (param & 0x0F) ch.TremoloDepth = static_cast<uint8_t>(param & 0x0F);
    bool sets_volume = s->CellVolume != 0 || s->CellInstrument != 0 || s->CellVolumeCommand == vol::FineSlideDown ||
                       s->CellVolumeCommand == vol::FineSlideUp;
    if (ch.Effect == fx::Tremolo && !sets_volume)
        PlayVolume(ch.TremoloVolume);
    else
        // Until a tremolo tick plays, the voice goes on at the channel's volume, also on the next
        // tremolo row after a row of speed 1 (libxm-test_effect-memory, order 0 row 11).
        ch.TremoloVolume = ch.TremorMuted ? uint8_t{0} : static_cast<uint8_t>(std::clamp<int32_t>(ch.Volume, 0, vol::MaxVolume));
}

// The first half of the wave raises the volume.
void ZSS_TremoloTicks() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    int32_t d = ZSS_WaveValue(ch.TremoloControl, ch.TremoloPosition, ch.VibratoPosition) * ch.TremoloDepth / 64;
    ch.TremoloVolume = PlayVolume(ch.TremoloPosition >= 128 ? ch.Volume - d : ch.Volume + d);
    ch.TremoloPosition = static_cast<uint8_t>(ch.TremoloPosition + 4 * ch.TremoloSpeed);
}

void ZSS_TremoloControlFirst(uint16_t param) { ZSS_CurrentChannelRecord().TremoloControl = static_cast<uint8_t>(param); }

// A started note begins the tremolo's wave afresh unless E7x asked to keep it.
void ZSS_TremoloNoteStarted() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (ch.TremoloControl < fx::kWaveKeepsPosition) ch.TremoloPosition = 0;
}

void ZSS_TremorFirst(uint16_t param) {
    if (param != 0) ZSS_CurrentChannelRecord().TremorParam = static_cast<uint8_t>(param);
}

// x + 1 ticks sounding, y + 1 silent. The phase carries over rows and notes, as in FT2
// (openmpt-test_TremorRecover agrees tick for tick). A silent phase leaves the voice silent,
// also on the rows after the tremor, until something sets a volume: FT2's tremor writes only the
// volume it plays, which a row puts back only with a volume byte or an instrument number
// (libxmp-test_ft2_tremor_reset, whose paired channels cut the note instead; the player test
// TremorLeavesItsSilenceUntilAVolumeIsSet).
void ZSS_TremorTicks() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    uint8_t sounding = ch.TremorPosition & kSounding;
    int32_t left = (ch.TremorPosition & 0x7F) - 1;
    if (left < 0) {
        sounding ^= kSounding;
        left = sounding ? (ch.TremorParam >> 4) : (ch.TremorParam & 0x0F);
    }
    ch.TremorPosition = static_cast<uint8_t>(sounding | left);
    PlayVolume(sounding ? ch.Volume : 0);
    ch.TremorMuted = sounding ? 0 : 1;
}

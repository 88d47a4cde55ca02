/*
 * Paints the full player's status screen as positioned text, from the player's state, the voices,
 * the loaded module and the first listed device. DrawScreenPass runs one pass between
 * ZSS_ScreenBeginFrame and ZSS_ScreenEndFrame: a whole pass lays down the window, title, output
 * bar and headings, and the status, volume and channel lines are then drawn over them. The drawing
 * functions hand the cursor, window and text colour on to one another, so their order matters.
 * Playing values are read one at a time through ZSS_LoadShared, so two of them need not belong to
 * the same tick.
 */
#include "core/engine.h"
#include "programs/ztrplay/status_screen.h"

#include <array>
#include <string_view>

#include "core/device.h"
#include "core/system.h"
#include "core/pattern_commands.h"
#include "core/voice.h"
#include "core/voice_access.h"
#include "platform/console/screen.h"
#include "player/player.h"
#include "programs/ztrplay/program_state.h"

static const char* const NoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                          "F#", "G-", "G#", "A-", "A#", "B-"};
static const char HexDigits[] = "0123456789ABCDEF";

// Six characters for each effect index the screen names; the others show as dashes. Placed by
// index, so the names follow the player's numbering.
static constexpr std::array<const char*, fx::Count> EffectNameTable() {
    // Indexes without a name stay null, which DrawEffectColumns shows as dashes. A name must fill
    // exactly six cells, or the columns to its right shift.
    std::array<const char*, fx::Count> t{};
    t[fx::Arpeggio] = "appreg";
    t[fx::PortaUp] = "porta\x18";
    t[fx::PortaDown] = "porta\x19";
    t[fx::TonePorta] = "porta\x0E";
    t[fx::Vibrato] = "vibrat";
    // A hex escape takes in every hex digit that follows it; the plus sign ends this one. A letter
    // from a to f right after it would be swallowed.
    t[fx::TonePortaVolumeSlide] = "p\x0E+vls";
    t[fx::VibratoVolumeSlide] = "vibvls";
    t[fx::Tremolo] = "tremol";
    t[fx::SetPanning] = "setpan";
    t[fx::SampleOffset] = "offset";
    t[fx::VolumeSlide] = "volsld";
    t[fx::PositionJump] = "posjmp";
    t[fx::SetVolume] = "setvol";
    t[fx::PatternBreak] = "patbrk";
    // The backslash keeps two question marks and a dash from forming a trigraph, which would turn
    // three characters into a tilde where trigraphs are honoured.
    t[fx::Extended] = "?-?\?-?";
    t[fx::SetSpeed] = "setspd";
    t[fx::GlobalVolume] = "globvl";
    t[fx::GlobalVolumeSlide] = "gvolsl";
    t[fx::AmigaFilter] = "filter";
    t[fx::FinePortaUp] = "fport\x18";
    t[fx::FinePortaDown] = "fport\x19";
    t[fx::Glissando] = "glissc";
    t[fx::VibratoControl] = "vibrct";
    t[fx::SetFinetune] = "finetn";
    t[fx::PatternLoop] = "stloop";
    t[fx::TremoloControl] = "tremct";
    t[fx::UnusedE8] = "?-?\?-?";
    t[fx::Retrigger] = "retrig";
    t[fx::FineVolumeUp] = "fvols\x18";
    t[fx::FineVolumeDown] = "fvols\x19";
    t[fx::NoteCut] = "notcut";
    t[fx::NoteDelay] = "delay\x0E";
    t[fx::PatternDelay] = "pdelay";
    return t;
}
static constexpr std::array<const char*, fx::Count> EffectNames = EffectNameTable();

static constexpr std::array<const char*, vol::Count> VolumeCommandNameTable() {
    std::array<const char*, vol::Count> t{};
    t[vol::SlideDown] = "vlsld\x19";
    t[vol::SlideUp] = "vlsld\x18";
    t[vol::FineSlideDown] = "fnsld\x19";
    t[vol::FineSlideUp] = "fnsld\x18";
    t[vol::VibratoSpeed] = "vibspd";
    t[vol::Vibrato] = "vibrat";
    t[vol::SetPanning] = "setpan";
    t[vol::PanningSlideLeft] = "pnsld\x1B";
    t[vol::PanningSlideRight] = "pnsld\x1A";
    t[vol::TonePorta] = "porta\x0E";
    return t;
}
static constexpr std::array<const char*, vol::Count> VolumeCommandNames = VolumeCommandNameTable();
// One colour for each square of a channel's volume bar: it changes at the 12th square, reached
// from volume 44, and at the 15th, reached from 56.
static const uint8_t VolumeBarColours[16] = {10, 10, 10, 10, 10, 10, 10, 10,
                                             10, 10, 10, 14, 14, 14, 12, 12};

// Pads on the left but never cuts: 7 at width 3 gives two spaces and "7", while 1000 keeps its
// four digits and pushes the rest of the line right.
static std::string RightAligned(unsigned value, std::size_t width) {
    std::string digits = std::to_string(value);
    return digits.size() >= width ? digits : std::string(width - digits.size(), ' ') + digits;
}

static void WriteSquares(int count) {
    for (int i = 0; i < count; ++i) ZSS_ScreenWriteChar(static_cast<uint8_t>(Square));
}

// Null while the player has no state or when the channel is past the state's array; callers then
// show an empty note or dashes.
static const ZSS_PlayerChannel* ChannelOf(uint16_t channel) {
    if (ZSS_Player().State == nullptr || channel >= ZSS_ROWBUFFER_CHANNELS) return nullptr;
    return &ZSS_Player().State->Channels[channel];
}

static bool VoiceActive(uint16_t channel) {
    const ZSS_Voice* voice = ZSS_VoiceAt(channel);
    return voice != nullptr && (ZSS_LoadShared(voice->Flags) & ZSS_VF_ACTIVE) != 0;
}

// Shows the low byte only: 31 gives "1F", and 256 wraps to "00".
std::string HexByte(uint16_t value) {
    return {HexDigits[(value / 16) % 16], HexDigits[value % 16]};
}

static std::string OutputBar() {
    // The line has to start as a std::string: a bare literal plus the character Square would be
    // pointer arithmetic.
    std::string bar = std::string(" ") + Square + " Output: ";
    const ZSS_Device* device = ZSS_Devices().List[0];
    if (device == nullptr) return bar + "none";
    bar += device->Name.View();
    bar += " (" + std::to_string(device->Frequency) + "hz, ";
    bar += (device->Caps & ZSS_CAP_16BIT) ? "16bit" : "8bit";
    bar += ", ";
    bar += (device->Caps & ZSS_CAP_STEREO) ? "stereo" : "mono";
    bar += ", ";
    bar += (device->Caps & ZSS_CAP_MIXED) ? "using the mixer" : "using wavetable";
    bar += ")";
    return bar;
}

// The first pass must be a whole one, since DrawFrame sets the window and DrawGlobalSection leaves
// the cursor on row 6, where DrawStatusLine starts writing. Each pass puts the cursor back there
// for the next.
void DrawScreenPass(bool whole) {
    ZSS_ScreenBeginFrame();
    if (whole) {
        DrawFrame();
        DrawGlobalSection();
    }
    DrawStatusLine();
    DrawVolumeLine();
    ZSS_GotoXY(1, 13);
    DrawChannelList();
    ZSS_GotoXY(1, 6);
    ZSS_ScreenEndFrame();
}

void DrawFrame() {
    // An earlier whole pass left the smaller window set below; the title and the bottom bar lie
    // outside it, so the full screen comes first.
    ZSS_Window(1, 1, ZSS_SCREEN_COLUMNS, ZSS_SCREEN_ROWS);
    ZSS_TextColour(7);
    ZSS_TextBackground(0);
    ZSS_ClearScreen();
    ZSS_TextColour(15);
    ZSS_TextBackground(1);
    // Clearing after the background is set colours the row to its end, beyond the title's last
    // character.
    ZSS_ClearToEndOfLine();
    ZSS_ScreenWrite(std::string(" ") + Square + " Zentari's Module Player version " + ProgramVersion +
                    " for " + ZSS_PlatformName + AuthorCredit);
    ZSS_GotoXY(1, ZSS_SCREEN_ROWS);
    ZSS_ClearToEndOfLine();
    // Writing the screen's last cell would scroll the whole frame up, so a long device name
    // stops one short of it.
    std::string bar = OutputBar();
    if (bar.size() > ZSS_SCREEN_COLUMNS - 1) bar.resize(ZSS_SCREEN_COLUMNS - 1);
    ZSS_ScreenWriteRaw(bar);
    // From here on the title row and the output bar's row are outside the window, so clearing or
    // scrolling inside it leaves them alone.
    ZSS_Window(1, 2, ZSS_SCREEN_COLUMNS, ZSS_SCREEN_ROWS - 1);
    ZSS_TextColour(7);
    ZSS_TextBackground(0);
    ZSS_ScreenWriteLine();
}

void DrawGlobalSection() {
    ZSS_GotoXY(1, 2);
    ZSS_ScreenWriteLine("--[Global]" + std::string(70, '-'));
    ZSS_ScreenWrite("MUSIC : Filename-[");
    ZSS_ScreenWriteRaw(ModuleFileName.View());
    ZSS_ScreenWrite(std::string("] ") + Square + " Title-[");
    // The title field is always written as 20 bytes: a longer name is cut there, a shorter one is
    // followed by the zeros set here.
    char title[20] = {};
    if (LoadedModule != nullptr)
        for (int i = 0; i < 20 && i < LoadedModule->Name.Length; ++i) title[i] = LoadedModule->Name.Chars[i];
    ZSS_ScreenWriteRaw(std::string_view(title, sizeof(title)));
    ZSS_ScreenWriteLine("]");
    ZSS_GotoXY(1, 10);
    ZSS_ScreenWriteLine("--[Channels]" + std::string(68, '-'));
    ZSS_ScreenWriteLine(" Ch  Not    FX     VlFX         Volume          Panning      Instrument Name");
    ZSS_GotoXY(1, 6);
}

void DrawStatusLine() {
    unsigned speed = 0, bpm = 0;
    uint16_t order = 0, pattern = 0, row = 0, rows = 0;
    if (ZSS_Player().State != nullptr) {
        speed = ZSS_LoadShared(ZSS_Player().State->Speed);
        bpm = ZSS_LoadShared(ZSS_Player().State->Bpm);
        order = ZSS_LoadShared(ZSS_Player().State->Order);
        pattern = ZSS_LoadShared(ZSS_Player().State->Pattern);
        row = ZSS_LoadShared(ZSS_Player().State->Row);
        rows = ZSS_LoadShared(ZSS_Player().State->PatternRows);
    }
    // Without a module both counts are 0, and the last index, 0 - 1, wraps to 65535 and shows as
    // "FF".
    uint16_t songLength = LoadedModule != nullptr ? LoadedModule->SongLength : 0;
    uint16_t patternCount = LoadedModule != nullptr ? LoadedModule->PatternCount : 0;
    std::string line = "STATUS: Speed/BPM-[" + RightAligned(speed, 3) + "/" + RightAligned(bpm, 3);
    line += std::string("] ") + Square + " Order-[" + HexByte(order) + "/" +
            HexByte(static_cast<uint16_t>(songLength - 1));
    line += std::string("] ") + Square + " Pattern-[" + HexByte(pattern) + "/" +
            HexByte(static_cast<uint16_t>(patternCount - 1));
    // Row counts from 1, as ZSS_ProcessRow subtracts 1 to find its cells, so it is set against the
    // full row count: the last of 64 rows reads "40/40".
    line += std::string("] ") + Square + " Row-[" + HexByte(row) + "/" + HexByte(rows);
    // This line break comes on top of the one ZSS_ScreenWriteLine adds, leaving an empty row
    // before the volume line.
    line += "]\r\n";
    ZSS_ScreenWriteLine(line);
}

void DrawVolumeLine() {
    uint8_t player = ZSS_LoadShared(ZSS_Player().SongVolume);
    uint8_t system = ZSS_LoadShared(ZSS_Voices().GlobalVolume);
    ZSS_TextColour(7);
    ZSS_ScreenWrite("VOLUME: Player-[" + HexByte(player) + "] " + Square + " System-[" + HexByte(system) +
                    "][");
    // Above 128 cannot come from the keys; the bar keeps its width regardless.
    int n = (system > 128 ? 128 : system) / 8;
    // The bar always has 17 squares: n + 1 lit and 16 - n dim. Volume 64 gives n = 8, so 9 lit and
    // 8 dim; at 128 all 17 are lit and no dim part is left.
    WriteSquares(n + 1);
    if (system < 128) {
        ZSS_TextColour(8);
        WriteSquares(16 - n);
    }
    ZSS_TextColour(7);
    ZSS_ScreenWriteLine("] (+/- to change)");
}

static std::string NoteText(uint8_t note) {
    // Note 0 comes before a channel's first note and has no name. Any other value follows the
    // one rule, key-off (97, "C-8") and the values above it that a pattern may hold too; from
    // 121 on the octave takes two digits, and the instrument column, placed by column, keeps
    // the line at 80 characters.
    if (note == 0) return "---";
    // Note 58 gives 57 % 12 = 9 and 57 / 12 = 4, hence "A-4".
    return NoteNames[(note - 1) % 12] + std::to_string((note - 1) / 12);
}

void DrawChannelList() {
    unsigned count = LoadedModule != nullptr ? LoadedModule->ChannelCount : 0;
    if (count > ZSS_MAX_VOICES) count = ZSS_MAX_VOICES;
    for (uint16_t ch = 0; ch < count; ++ch) {
        // Every row is placed afresh, so it does not depend on where the full-width line before it
        // left the cursor.
        ZSS_GotoXY(1, 13 + ch);
        const ZSS_PlayerChannel* channel = ChannelOf(ch);
        std::string number = RightAligned(ch, 2);
        if (VoiceActive(ch)) {
            ZSS_TextColour(7);
            ZSS_ScreenWrite("[" + number + "][");
            ZSS_TextColour(15);
            ZSS_ScreenWrite(NoteText(channel != nullptr ? ZSS_LoadShared(channel->Note) : 0));
            ZSS_TextColour(7);
            ZSS_ScreenWrite("]");
            DrawEffectColumns(ch);
            DrawVolumeColumn(ch);
            DrawPanningColumn(ch);
            DrawInstrumentColumn(ch);
        } else {
            ZSS_TextColour(8);
            ZSS_ScreenWrite("[" + number + "][---]");
            // A silent channel still shows its last effect and volume command, in the dim colour
            // set above. The literals after it match the widths of the active columns, so they
            // overwrite all that an active row had drawn.
            DrawEffectColumns(ch);
            ZSS_ScreenWrite("[--][");
            WriteSquares(16);
            ZSS_ScreenWrite("][-------][" + std::string(22, ' ') + "]");
        }
        ZSS_ScreenWriteLine();
    }
    ZSS_TextColour(7);
}

// Sets colours only for an active voice; otherwise the caller's colour holds for both fields.
void DrawEffectColumns(uint16_t channel) {
    const ZSS_PlayerChannel* state = ChannelOf(channel);
    uint8_t e = state != nullptr ? ZSS_LoadShared(state->Effect) : uint8_t{fx::None};
    uint8_t c = state != nullptr ? ZSS_LoadShared(state->VolumeCommand) : uint8_t{vol::NoCommand};
    bool active = VoiceActive(channel);
    if (active) ZSS_TextColour(7);
    ZSS_ScreenWrite("[");
    if (active && e != fx::None) ZSS_TextColour(15);
    if (e < fx::Count && EffectNames[e] != nullptr)
        ZSS_ScreenWriteRaw(EffectNames[e]);
    else
        ZSS_ScreenWrite("------");
    if (active) ZSS_TextColour(7);
    ZSS_ScreenWrite("][");
    if (c < vol::Count && VolumeCommandNames[c] != nullptr) {
        if (active) ZSS_TextColour(15);
        ZSS_ScreenWriteRaw(VolumeCommandNames[c]);
    } else {
        ZSS_ScreenWrite("------");
    }
    if (active) ZSS_TextColour(7);
    ZSS_ScreenWrite("]");
}

void DrawVolumeColumn(uint16_t channel) {
    const ZSS_Voice* voice = ZSS_VoiceAt(channel);
    uint8_t v = voice != nullptr ? ZSS_LoadShared(voice->FinalVolume) : 0;
    ZSS_TextColour(7);
    ZSS_ScreenWrite("[" + HexByte(v) + "][");
    for (int i = 0; i < 16; ++i) {
        // Any volume above 0 lights at least one square: 3 / 4 = 0 lights the first, 44 / 4 = 11
        // lights twelve, and from 60 up all sixteen are lit. The test for 0 keeps a silent voice's
        // bar dark.
        ZSS_TextColour(v != 0 && i <= v / 4 ? VolumeBarColours[i] : 8);
        WriteSquares(1);
    }
    ZSS_TextColour(7);
    ZSS_ScreenWrite("]");
}

void DrawPanningColumn(uint16_t channel) {
    const ZSS_Voice* voice = ZSS_VoiceAt(channel);
    uint8_t p = voice != nullptr ? ZSS_LoadShared(voice->FinalPanning) : 128;
    // Eight steps of 32 are folded onto seven dashes by joining the two leftmost: 0 to 63 give
    // offset 0, the centre 128 gives 4 - 1 = 3, the middle dash, and 255 gives 6, the last.
    int k = p / 32;
    if (k == 0) k = 1;
    k = k - 1;
    ZSS_TextColour(7);
    // Must be read before the dashes are written, while the cursor still stands on the opening
    // bracket's column.
    int first = ZSS_WhereX() + 1;  // column of the first dash
    ZSS_ScreenWrite("[-------]");
    ZSS_GotoXY(first + k, ZSS_WhereY());
    ZSS_TextColour(3);
    WriteSquares(1);
    ZSS_TextColour(7);
}

void DrawInstrumentColumn(uint16_t channel) {
    const ZSS_Voice* voice = ZSS_VoiceAt(channel);
    const ZSS_Instrument* instrument = voice != nullptr ? ZSS_LoadShared(voice->Instrument) : nullptr;
    // DrawPanningColumn leaves the cursor just after its marker, inside the dashes, so this column
    // cannot follow on from it and goes to its own place.
    ZSS_GotoXY(57, ZSS_WhereY());
    ZSS_TextColour(7);
    ZSS_ScreenWrite("[");
    ZSS_TextColour(15);
    // A name is written as its full 22 bytes without looking for an end mark, which fills the
    // field from column 58 to 79 and overwrites a longer name drawn before.
    if (instrument != nullptr)
        ZSS_ScreenWriteRaw(std::string_view(instrument->Name, 22));
    else
        ZSS_ScreenWrite(std::string(22, ' '));
    ZSS_TextColour(7);
    ZSS_ScreenWrite("]");
}

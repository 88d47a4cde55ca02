/* The Zentari Sound Server's C interface: PCM from FastTracker 2 extended modules (.XM).
 *
 *     zss_song song;
 *     if (zss_open_file("song.xm", &song) != ZSS_OK) { puts(zss_last_error()); return 1; }
 *     zss_set_output(song, 44100, 2, 16);
 *     while ((n = zss_render(song, buffer, 1024)) > 0) write n frames of buffer;
 *     zss_close(song);
 *
 * Any number of songs can be open at once: each holds the whole state of its playing. Calls on
 * different songs run side by side on any threads; calls on one song from several threads take
 * turns (the library holds a lock per song), so a zss_close waits for a zss_render of the same
 * song in progress on another thread. zss_last_error is per thread, as errno is.
 *
 * Failures return a negative ZSS_ERROR_* code; zss_strerror names the code and zss_last_error
 * says what failed in detail. Running out of memory is ZSS_ERROR_MEMORY and leaves nothing
 * behind: a song is either open and usable or not open. The library writes nothing to standard
 * output or standard error.
 *
 * Usable from C and C++. Build with `cc prog.c $(pkg-config --cflags --libs zss)`. See zss(3).
 */
#ifndef ZSS_ZSS_H
#define ZSS_ZSS_H

#include <stddef.h>
#include <stdint.h>

/* The version of this header; zss_version() gives the library's, the same when they match. */
#define ZSS_VERSION_MAJOR 0
#define ZSS_VERSION_MINOR 2
#define ZSS_VERSION_PATCH 1

#if defined(ZSS_BUILDING_LIBRARY) && defined(__GNUC__)
#define ZSS_API __attribute__((visibility("default")))
#else
#define ZSS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Names an open module. 0 names none; a closed song's value stays invalid. */
typedef uint32_t zss_song;

enum {
    ZSS_OK = 0,
    ZSS_ERROR_ARGUMENT = -1,    /* a null pointer, or a setting out of range */
    ZSS_ERROR_BUSY = -2,        /* no longer returned: any number of songs may be open */
    ZSS_ERROR_NOT_OPEN = -3,    /* the song is closed, or was never opened */
    ZSS_ERROR_FILE = -4,        /* the file cannot be read */
    ZSS_ERROR_FORMAT = -5,      /* not an extended module */
    ZSS_ERROR_DAMAGED = -6,     /* an extended module, but truncated or damaged */
    ZSS_ERROR_UNSUPPORTED = -7, /* a module the player cannot play (more than 32 channels) */
    ZSS_ERROR_STATE = -8,       /* not now: the output is set before the first render */
    ZSS_ERROR_MEMORY = -9       /* memory ran out; nothing was left open or held */
};

/* The rules the player plays by: the system's own (the default), or FastTracker 2's wherever
 * the two differ. */
enum { ZSS_RULES_SYSTEM = 0, ZSS_RULES_FT2 = 1 };

/* The library version, "0.2.1". */
ZSS_API const char *zss_version(void);
/* A fixed text for an error code ("no module is open", ...); never null. */
ZSS_API const char *zss_strerror(int error);
/* What the latest failing call of this thread said in detail (for a module the loader refused,
 * its reason); "" when none failed on this thread yet. */
ZSS_API const char *zss_last_error(void);

/* Open a module from `size` bytes at `data`, which the library no longer needs on return, or
 * from a file (a regular file; names of at most 255 bytes). On success *song names it; on
 * failure *song is 0. The output starts as 44100 Hz, stereo, 16-bit, volume 128, not looping,
 * under the system's rules. */
ZSS_API int zss_open_memory(const void *data, size_t size, zss_song *song);
ZSS_API int zss_open_file(const char *path, zss_song *song);
/* Stops the song and frees everything it holds. */
ZSS_API int zss_close(zss_song song);

/* The output format: rate 1000 to 65535 Hz, 1 or 2 channels, 8 or 16 bits. Frames are
 * interleaved (left first); 16-bit samples are signed little-endian, 8-bit ones unsigned.
 * Only before the first zss_render or zss_jump: ZSS_ERROR_STATE after. */
ZSS_API int zss_set_output(zss_song song, unsigned rate, unsigned channels, unsigned bits);
/* The global volume over the song's own, 0 (silent) to 128 (full, the default); at any time. */
ZSS_API int zss_set_volume(zss_song song, unsigned volume);
/* Non-zero: the song plays on for ever, as the player loops it. Zero (the default): rendering
 * ends where a row already played comes round again, counting from this call. */
ZSS_API int zss_set_loop(zss_song song, int loop);
/* The player's rules, ZSS_RULES_SYSTEM or ZSS_RULES_FT2. Only before the first zss_render or
 * zss_jump: ZSS_ERROR_STATE after. */
ZSS_API int zss_set_rules(zss_song song, int rules);

/* How the mixer reads a voice's sample points between them: the nearest point (the default, the
 * system's own mixer), linear, cubic (Catmull-Rom), or a windowed sinc of 16 taps and more whose
 * cut-off follows a voice played faster than the output rate. */
enum {
    ZSS_INTERPOLATION_NEAREST = 0,
    ZSS_INTERPOLATION_LINEAR = 1,
    ZSS_INTERPOLATION_CUBIC = 2,
    ZSS_INTERPOLATION_SINC = 3
};

/* The mixing quality, each only before the first zss_render, zss_render_float or zss_jump
 * (ZSS_ERROR_STATE after). The defaults (nearest, no ramping, 100 %) are the system's own
 * mixer, byte for byte; any other setting mixes in float, clipping only in the conversion to
 * 8 or 16 bits. zss_set_interpolation prepares the module again (its samples get the padded
 * copies the kernels read). zss_set_ramping, non-zero: starts, stops, cuts, sample ends and
 * volume and panning changes reach their level over 1 to 1.5 ms instead of in one frame.
 * zss_set_stereo_separation: 0 (mono) to 200 percent, 100 the default. */
ZSS_API int zss_set_interpolation(zss_song song, int interpolation);
ZSS_API int zss_set_ramping(zss_song song, int on);
ZSS_API int zss_set_stereo_separation(zss_song song, unsigned percent);

/* Renders up to `frames` frames into `buffer` (frames times channels times bits/8 bytes) and
 * returns how many it wrote: all of them, fewer at the song's end when not looping, then 0.
 * A request of 0 frames writes nothing and returns 0. Negative: an error code. */
ZSS_API long zss_render(zss_song song, void *buffer, size_t frames);
/* The same as interleaved float samples (frames times channels floats), 1.0 being the 16-bit
 * output's full scale, never clipped; equal to the 16-bit render wherever that does not clip
 * (the 16-bit sample is the float times 32768, rounded down). The first zss_render_float, also
 * of 0 frames, chooses float frames for the song for good, and must come before the first
 * zss_render or zss_jump (ZSS_ERROR_STATE after; a seek before it is kept, and the song goes
 * on in floats from the seek's time); zss_render then gives its 8- or 16-bit frames converted
 * from them, the same bytes as before. */
ZSS_API long zss_render_float(zss_song song, float *buffer, size_t frames);

/* The module's name as its file holds it (20 bytes at most, made printable as the names below),
 * valid until the song is closed; null when the song is not open. */
ZSS_API const char *zss_name(zss_song song);
/* The module's channel count, and the song's length in orders. */
ZSS_API int zss_channels(zss_song song);
ZSS_API int zss_song_length(zss_song song);
/* The order, its pattern and the row (from 0) being played; any pointer may be null. */
ZSS_API int zss_position(zss_song song, int *order, int *pattern, int *row);
/* A pattern's cell as the file holds it: note 0 (none), 1 to 96 (C-0 to B-7) or 97 (key off);
 * instrument 0 (none) or from 1; the volume column's byte; effect 0 to 35 (0 to 9, then A to Z;
 * E's sub-command in the parameter's high digit) and its parameter. */
typedef struct zss_cell {
    uint8_t note, instrument, volume, effect, param;
} zss_cell;
/* For a pattern view: the cells of pattern `pattern` (from 0, as zss_position names it, to the
 * empty one past the module's last), row by row, each row zss_channels cells, up to `count`
 * cells into `cells` (null when count is 0). Returns the pattern's row count as the player plays
 * it; negative: an error code. Read-only, apart from the playing. */
ZSS_API int zss_pattern(zss_song song, int pattern, zss_cell *cells, size_t count);
/* Moves to the start of order `order` (from 0, below the song length) at the next row. A song
 * that has ended (not looping) goes on from there. */
ZSS_API int zss_jump(zss_song song, unsigned order);

/* Time. zss_duration: the seconds of one pass of the song from its start at the output's rate
 * and under its rules, as a render without looping lasts (to where a row already played comes
 * round again), measured by running the player without mixing; a song that does not come round
 * within 24 hours counts as 24 hours. zss_time: the song's time, the seconds of frames rendered
 * since its start or since the time a seek set (a jump does not change it). Negative: an error
 * code. */
ZSS_API double zss_duration(zss_song song);
ZSS_API double zss_time(zss_song song);
/* Continues from `seconds` (0 or more) into the song, as a render from its start reaches that
 * time: order, row, tick, every channel, the envelopes and the voices' sample positions, the
 * frames before it run through the player without being mixed. A time past the end goes to the
 * end: a song that does not loop has ended there, a looping one plays on from there. Starts the
 * output, as a render does, leaving the choice of float frames open. With interpolation, ramping
 * or float frames the last milliseconds before the time are mixed and dropped, so that filters
 * and ramps stand as in a whole render. */
ZSS_API int zss_seek(zss_song song, double seconds);

/* Names, each valid until the song is closed and null on failure: up to the first NUL byte,
 * every byte outside printable ASCII (control bytes, DEL, the upper half of the code page)
 * shown as '?', trailing blanks removed (zss_name too). Instruments count from 1, as the
 * tracker numbers them; an instrument's samples from 0, as FT2's instrument editor does. */
ZSS_API const char *zss_tracker(zss_song song);
ZSS_API int zss_instruments(zss_song song);
ZSS_API const char *zss_instrument_name(zss_song song, int instrument);
ZSS_API int zss_samples(zss_song song, int instrument);
ZSS_API const char *zss_sample_name(zss_song song, int instrument, int sample);

/* Channels count from 0. A muted channel plays on unheard (its sample positions move on);
 * muting lasts across seeks and jumps. zss_channel_level: the peak the channel added to the
 * last block the song mixed, 0 to 1 of the 16-bit output's full scale (1 when it alone would
 * clip), for meters; negative: an error code. */
ZSS_API int zss_mute(zss_song song, int channel, int muted);
ZSS_API float zss_channel_level(zss_song song, int channel);

/* ZSS_OK when zss_open_memory would take `size` bytes at `data` as a module it plays, judged
 * from the file header alone and without allocating; else the code it would give for the
 * header (ZSS_ERROR_FORMAT, ZSS_ERROR_DAMAGED, ZSS_ERROR_UNSUPPORTED, ZSS_ERROR_ARGUMENT for
 * null data). Patterns and instruments damaged further on are found only by opening. */
ZSS_API int zss_probe(const void *data, size_t size);

#ifdef __cplusplus
}
#endif

#endif

/* xm2wav: renders an extended module (.XM) to a WAV file or to raw PCM through the Zentari
 * Sound Server's C interface alone.
 *
 *     xm2wav [--seconds N] [--rate HZ] [--mono] [--8bit] IN.xm OUT
 *
 * OUT ending in ".wav" gets a WAV file; "-" or any other name gets raw interleaved PCM (16-bit
 * signed little-endian, or 8-bit unsigned). Without --seconds the song plays until a row already
 * played comes round again, at most 10 minutes; with it exactly N seconds, looping the song.
 * These are zssrender's rules, so both write the same bytes for the same settings.
 *
 * Build: cc -o xm2wav xm2wav.c $(pkg-config --cflags --libs zss)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zss/zss.h>

#define MAX_SECONDS_UNTIL_END 600
#define CHUNK_FRAMES 1000

struct options {
    const char *input;
    const char *output;
    unsigned long long frames; /* 0: until the song ends */
    unsigned rate;
    unsigned channels;
    unsigned bits;
};

static int usage(const char *problem) {
    fprintf(stderr, "xm2wav: %s\nusage: xm2wav [--seconds N] [--rate HZ] [--mono] [--8bit] IN.xm OUT\n", problem);
    return 2;
}

static int parse(int argc, char **argv, struct options *o) {
    double seconds = 0;
    int i;
    o->input = o->output = NULL;
    o->frames = 0;
    o->rate = 44100;
    o->channels = 2;
    o->bits = 16;
    for (i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        char *end = NULL;
        if (strcmp(arg, "--seconds") == 0 && i + 1 < argc) {
            seconds = strtod(argv[++i], &end);
            if (*end != '\0' || !(seconds > 0 && seconds <= 86400)) return 0;
        } else if (strcmp(arg, "--rate") == 0 && i + 1 < argc) {
            unsigned long rate = strtoul(argv[++i], &end, 10);
            if (*end != '\0' || rate < 1000 || rate > 65535) return 0;
            o->rate = (unsigned)rate;
        } else if (strcmp(arg, "--mono") == 0) {
            o->channels = 1;
        } else if (strcmp(arg, "--8bit") == 0) {
            o->bits = 8;
        } else if (o->input == NULL && strcmp(arg, "-") != 0) {
            o->input = arg;
        } else if (o->output == NULL) {
            o->output = arg;
        } else {
            return 0;
        }
    }
    if (seconds > 0) {
        /* Whole microseconds, then the nearest frame: as zssrender counts them. */
        unsigned long long micro = (unsigned long long)(seconds * 1000000.0 + 0.5);
        o->frames = (micro * o->rate + 500000) / 1000000;
        if (o->frames == 0) o->frames = 1;
    }
    return o->input != NULL && o->output != NULL;
}

static int is_wav(const char *name) {
    size_t n = strlen(name);
    return n > 4 && strcmp(name + n - 4, ".wav") == 0;
}

static void put16(unsigned char *p, unsigned v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}

static void put32(unsigned char *p, unsigned long v) {
    put16(p, (unsigned)(v & 0xFFFF));
    put16(p + 2, (unsigned)(v >> 16));
}

/* The 44-byte header of a PCM WAV file holding `bytes` bytes of data. */
static int write_wav_header(FILE *f, const struct options *o, unsigned long bytes) {
    unsigned char h[44];
    unsigned block = o->channels * o->bits / 8;
    memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + bytes + (bytes & 1));
    memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, o->channels);
    put32(h + 24, o->rate);
    put32(h + 28, (unsigned long)o->rate * block);
    put16(h + 32, block);
    put16(h + 34, o->bits);
    memcpy(h + 36, "data", 4);
    put32(h + 40, bytes);
    return fwrite(h, 1, sizeof h, f) == sizeof h;
}

static int fail(zss_song song, const char *what) {
    fprintf(stderr, "xm2wav: %s: %s\n", what, zss_last_error());
    if (song != 0) zss_close(song);
    return 1;
}

int main(int argc, char **argv) {
    struct options o;
    zss_song song = 0;
    static unsigned char buffer[CHUNK_FRAMES * 4];
    unsigned frame_bytes;
    unsigned long long limit, done = 0;
    unsigned long bytes;
    int wav, order = 0, row = 0, ok = 1;
    FILE *out;

    if (!parse(argc, argv, &o)) return usage("IN.xm and OUT are needed, options as shown");
    if (zss_open_file(o.input, &song) != ZSS_OK) return fail(0, o.input);
    if (zss_set_output(song, o.rate, o.channels, o.bits) != ZSS_OK) return fail(song, "zss_set_output");
    if (zss_set_loop(song, o.frames != 0) != ZSS_OK) return fail(song, "zss_set_loop");
    fprintf(stderr, "xm2wav: \"%s\", %d channels, %d orders\n", zss_name(song), zss_channels(song),
            zss_song_length(song));

    wav = is_wav(o.output);
    out = strcmp(o.output, "-") == 0 ? stdout : fopen(o.output, "wb");
    if (out == NULL) {
        perror(o.output);
        zss_close(song);
        return 1;
    }
    if (wav && !write_wav_header(out, &o, 0)) ok = 0;

    frame_bytes = o.channels * o.bits / 8;
    limit = o.frames != 0 ? o.frames : (unsigned long long)MAX_SECONDS_UNTIL_END * o.rate;
    while (ok && done < limit) {
        size_t want = limit - done < CHUNK_FRAMES ? (size_t)(limit - done) : CHUNK_FRAMES;
        long got = zss_render(song, buffer, want);
        if (got < 0) return fail(song, "zss_render");
        if (got == 0) break;
        if (fwrite(buffer, frame_bytes, (size_t)got, out) != (size_t)got) ok = 0;
        done += (unsigned long long)got;
    }
    zss_position(song, &order, NULL, &row);
    zss_close(song);

    bytes = (unsigned long)(done * frame_bytes);
    if (wav && bytes > 0xFFFFFFFFUL - 36 - 1) {
        fprintf(stderr, "xm2wav: more data than a WAV file holds; write raw PCM instead\n");
        ok = 0;
    }
    if (ok && wav) {
        /* The data chunk keeps an even size; the header gets its lengths now they are known. */
        if ((bytes & 1) && fputc(0, out) == EOF) ok = 0;
        if (ok && (fseek(out, 0, SEEK_SET) != 0 || !write_wav_header(out, &o, bytes))) ok = 0;
    }
    if (out != stdout ? fclose(out) != 0 : fflush(out) != 0) ok = 0;
    if (!ok) {
        fprintf(stderr, "xm2wav: writing %s failed\n", o.output);
        return 1;
    }
    fprintf(stderr, "xm2wav: %llu frames to %s, ending at order %d, row %d\n", done, o.output, order, row);
    return 0;
}

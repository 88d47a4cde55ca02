// The player's audio: the song is rendered here, on the audio thread, by a library instance of
// the worklet's own, into the AudioWorklet's output in blocks of 128 float frames. The page's
// thread sends commands and gets back the song's time, position and channel levels.
import { Zss } from './zss.js';

// Reports to the page every this many blocks (about 21 ms at 48 kHz).
const REPORT_BLOCKS = 8;

class ZssProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.zss = Zss.instantiate(options.processorOptions.wasm);
    this.song = null;
    this.bytes = null;
    this.settings = null;
    this.muted = [];
    this.playing = false;
    this.ended = false;
    this.blocks = 0;
    this.port.onmessage = (event) => {
      try {
        this.command(event.data);
      } catch (error) {
        this.port.postMessage({ type: 'error', message: String(error.message || error) });
      }
    };
  }

  command(m) {
    switch (m.type) {
      case 'open':
        this.bytes = m.bytes;
        this.settings = m.settings;
        this.muted = [];
        this.playing = false;
        this.start(0);
        break;
      case 'settings':
        // The mixing and the rules are settled before a song's output starts: the song opens
        // again under the new ones and goes on from where it was.
        this.settings = m.settings;
        if (this.bytes) this.start(this.song && !this.ended ? this.song.time : 0);
        break;
      case 'play':
        if (this.ended) this.start(0);
        this.playing = true;
        break;
      case 'pause':
        this.playing = false;
        break;
      case 'stop':
        this.playing = false;
        if (this.bytes) this.start(0);
        break;
      case 'seek':
        if (this.song) {
          if (this.ended) this.start(0);
          this.song.seek(Math.max(0, m.seconds));
        }
        break;
      case 'mute':
        this.muted[m.channel] = m.muted;
        if (this.song) this.song.mute(m.channel, m.muted);
        break;
    }
    this.report();
  }

  // The song opened afresh with the settings, at `seconds`.
  start(seconds) {
    if (this.song) this.song.close();
    this.song = null;
    const song = this.zss.open(this.bytes);
    const s = this.settings;
    song.setOutput(sampleRate, 2, 16);
    song.setRules(s.rules);
    song.setInterpolation(s.interpolation);
    song.setRamping(s.ramping);
    song.setStereoSeparation(s.separation);
    // Float frames for good, before a seek starts the output.
    song.renderFloat(0);
    this.muted.forEach((muted, channel) => { if (muted) song.mute(channel, true); });
    if (seconds > 0) song.seek(seconds);
    this.song = song;
    this.ended = false;
    this.levels = new Float32Array(song.channels);
  }

  report() {
    const song = this.song;
    if (!song) return;
    const p = song.position();
    song.levels(this.levels);
    this.port.postMessage({
      type: 'state', time: song.time, order: p.order, pattern: p.pattern, row: p.row,
      levels: this.levels.slice(), playing: this.playing, ended: this.ended,
    });
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out[1] || out[0];
    if (!this.playing || !this.song) return true;
    const frames = this.song.renderFloat(left.length);
    const n = frames.length / 2;
    for (let i = 0; i < n; ++i) {
      left[i] = frames[2 * i];
      right[i] = frames[2 * i + 1];
    }
    if (n < left.length) {
      // The song came round to a row already played: it has ended.
      this.playing = false;
      this.ended = true;
      this.report();
      this.port.postMessage({ type: 'ended' });
    } else if (++this.blocks % REPORT_BLOCKS === 0) {
      this.report();
    }
    return true;
  }
}

registerProcessor('zss-player', ZssProcessor);

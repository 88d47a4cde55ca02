// The page: opens a dropped or chosen .xm, plays it through the AudioWorklet (worklet.js) and
// shows the song as ztrplay does; or, with ?render=URL&seconds=N, renders N seconds offline at
// zssrender's defaults (44.1 kHz, 16-bit stereo, the system's mixer, looping) and writes the
// CRC-32 of the samples and their frame count into the page. The build it runs is zss.wasm, or
// zss-scalar.wasm in a browser without WebAssembly's vectors.
import { Zss, crc32, wasmFile } from './zss.js';

const $ = (id) => document.getElementById(id);
const NOTE_NAMES = ['C-', 'C#', 'D-', 'D#', 'E-', 'F-', 'F#', 'G-', 'G#', 'A-', 'A#', 'B-'];
const EFFECT_DIGITS = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ';
const VOLUME_COMMANDS = '-+DUSVPLRM';  // the volume column's commands from 0x60 on, FT2's letters
const VIEW_ROWS = 15;                  // rows of the pattern view: the playing one in the middle
const SEEK_STEP = 5;                   // seconds for the left and right keys

const hex = (n, width = 2) => n.toString(16).toUpperCase().padStart(width, '0');
const clock = (seconds) => {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
};

function noteText(note) {
  if (note === 0) return '---';
  if (note === 97) return '===';
  return NOTE_NAMES[(note - 1) % 12] + Math.floor((note - 1) / 12);
}

function volumeText(v) {
  if (v >= 0x10 && v <= 0x50) return hex(v - 0x10);
  if (v >= 0x60) return VOLUME_COMMANDS[(v >> 4) - 6] + hex(v & 15, 1);
  return '..';
}

function cellText(c, i) {
  const note = c[i], instrument = c[i + 1], volume = c[i + 2], effect = c[i + 3], param = c[i + 4];
  const ins = instrument ? hex(instrument) : '..';
  const fx = effect || param ? EFFECT_DIGITS[effect] + hex(param) : '...';
  return `${noteText(note)} ${ins} ${volumeText(volume)} ${fx}`;
}

// --- The self-test: ?render=URL&seconds=N ------------------------------------------------
// For measuring, &bench=1 leaves the CRC out and times a second render of the same length on a
// song opened afresh, after the browser has compiled the hot code fully (its first tier is
// slower): the steady speed that playing runs at. &interpolation=KIND sets the mixer's
// interpolation (the CRC then is not zssrender's default one).
async function renderSelfTest(params, wasm) {
  $('render-section').hidden = false;
  const status = $('render-status');
  try {
    const response = await fetch(params.get('render'));
    if (!response.ok) throw new Error(`${params.get('render')}: ${response.status}`);
    const bytes = await response.arrayBuffer();
    const zss = await Zss.create(wasm);
    const bench = params.get('bench') === '1';
    // zssrender's count: the seconds to the microsecond, the frames rounded.
    const microseconds = Math.floor(Number(params.get('seconds') || '10') * 1e6 + 0.5);
    const total = Math.floor((microseconds * 44100 + 500000) / 1e6);
    let crc = 0, frames = 0, ms = 0;
    for (let pass = bench ? 2 : 1; pass > 0; --pass) {
      const song = zss.open(bytes);
      song.setLoop(true);
      if (params.has('interpolation')) song.setInterpolation(params.get('interpolation'));
      crc = 0;
      frames = 0;
      const start = performance.now();
      while (frames < total) {
        const block = song.render(Math.min(8192, total - frames));
        if (block.length === 0) break;
        if (!bench) crc = crc32(block, crc);
        frames += block.length / 4;
      }
      ms = performance.now() - start;
      $('song-name').textContent = song.name;
      song.close();
    }
    $('render-crc32').textContent = hex(crc, 8).toLowerCase();
    $('render-frames').textContent = String(frames);
    $('render-ms').textContent = ms.toFixed(1);
    status.textContent = 'done';
  } catch (error) {
    status.textContent = `error: ${error.message || error}`;
  }
}

// --- The player -------------------------------------------------------------------------
class Player {
  constructor(wasm, zss) {
    this.wasm = wasm;
    this.zss = zss;  // the page's own instance, for the facts and the patterns
    this.song = null;
    this.context = null;
    this.node = null;
    this.state = { time: 0, order: 0, pattern: 0, row: 0, levels: new Float32Array(0), playing: false };
    this.patterns = new Map();
    this.drawn = '';
    this.seeking = false;
    this.bind();
  }

  settings() {
    return {
      rules: $('ft2').checked ? 'ft2' : 'system',
      interpolation: $('interpolation').value,
      ramping: $('ramping').checked,
      separation: Number($('separation').value),
    };
  }

  message(text) { $('message').textContent = text; }

  bind() {
    $('file').addEventListener('change', (e) => { if (e.target.files[0]) this.openFile(e.target.files[0]); });
    document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dragging'); });
    document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      document.body.classList.remove('dragging');
      const file = e.dataTransfer.files[0];
      if (file) this.openFile(file);
    });
    $('play').addEventListener('click', () => this.toggle());
    $('stop').addEventListener('click', () => this.stop());
    const seek = $('seek');
    seek.addEventListener('input', () => { this.seeking = true; $('time').textContent = clock(Number(seek.value)); });
    seek.addEventListener('change', () => { this.seeking = false; this.seek(Number(seek.value)); });
    for (const id of ['ft2', 'interpolation', 'ramping', 'separation']) {
      $(id).addEventListener('change', () => {
        if (id === 'ft2') this.measure();
        this.send({ type: 'settings', settings: this.settings() });
      });
    }
    $('separation').addEventListener('input', () => { $('separation-value').textContent = `${$('separation').value}%`; });
    document.addEventListener('keydown', (e) => {
      if (!this.song || e.altKey || e.ctrlKey || e.metaKey) return;
      const tag = e.target.tagName;
      if (e.key === ' ' && tag !== 'BUTTON') {
        e.preventDefault();
        this.toggle();
      } else if ((e.key === 'ArrowLeft' || e.key === 'ArrowRight') && tag !== 'INPUT' && tag !== 'SELECT') {
        e.preventDefault();
        this.seek(this.state.time + (e.key === 'ArrowLeft' ? -SEEK_STEP : SEEK_STEP));
      }
    });
  }

  async openFile(file) {
    const bytes = await file.arrayBuffer();
    let song;
    try {
      song = this.zss.open(bytes);
    } catch (error) {
      this.message(`${file.name}: ${error.message}`);
      return;
    }
    if (this.song) this.song.close();
    this.song = song;
    this.bytes = bytes;
    this.fileName = file.name;
    this.patterns.clear();
    this.measure();
    this.showFacts();
    this.message(`${file.name}: ${song.channels} channels, ${song.length} orders`);
    await this.ensureAudio();
    this.send({ type: 'open', bytes, settings: this.settings() });
    for (const id of ['play', 'stop', 'seek']) $(id).disabled = false;
  }

  // The song's duration under the rules chosen, measured on a copy of the song's own (a song's
  // rules are settled before its output starts).
  measure() {
    if (!this.bytes) return;
    const copy = this.zss.open(this.bytes);
    try {
      copy.setRules(this.settings().rules);
      this.duration = copy.duration;
    } finally {
      copy.close();
    }
    $('duration').textContent = clock(this.duration);
    $('seek').max = String(this.duration);
  }

  async ensureAudio() {
    if (this.context) return;
    this.context = new AudioContext({ sampleRate: 48000, latencyHint: 'playback' });
    await this.context.audioWorklet.addModule('worklet.js');
    this.node = new AudioWorkletNode(this.context, 'zss-player', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
      processorOptions: { wasm: this.wasm },
    });
    this.node.connect(this.context.destination);
    this.node.onprocessorerror = () => this.message('audio: the player stopped on an error');
    this.node.port.onmessage = (e) => this.receive(e.data);
  }

  send(message) { if (this.node) this.node.port.postMessage(message); }

  receive(m) {
    if (m.type === 'state') {
      this.state = m;
      this.showState();
    } else if (m.type === 'ended') {
      $('play').textContent = 'Play';
    } else if (m.type === 'error') {
      this.message(`audio: ${m.message}`);
    }
  }

  async toggle() {
    if (!this.song) return;
    await this.context.resume();
    const playing = !this.state.playing;
    this.state.playing = playing;
    this.send({ type: playing ? 'play' : 'pause' });
    $('play').textContent = playing ? 'Pause' : 'Play';
  }

  stop() {
    this.state.playing = false;
    this.send({ type: 'stop' });
    $('play').textContent = 'Play';
  }

  seek(seconds) {
    if (!this.song) return;
    this.send({ type: 'seek', seconds: Math.min(Math.max(0, seconds), this.duration) });
  }

  showFacts() {
    const song = this.song;
    $('song-name').textContent = song.name;
    $('tracker').textContent = song.tracker;
    $('channels').textContent = String(song.channels).padStart(2, '0');
    $('seek').value = '0';
    const list = $('instruments');
    list.textContent = '';
    for (const ins of song.instruments()) {
      const item = document.createElement('li');
      item.textContent = ins.name || '';
      const samples = ins.samples.filter((name) => name);
      if (samples.length) {
        const small = document.createElement('span');
        small.className = 'samples';
        small.textContent = ` ${samples.join(', ')}`;
        item.appendChild(small);
      }
      list.appendChild(item);
    }
    const meters = $('meters');
    meters.textContent = '';
    this.meterBars = [];
    for (let c = 0; c < song.channels; ++c) {
      const row = document.createElement('div');
      row.className = 'meter';
      const label = document.createElement('span');
      label.textContent = `[${String(c + 1).padStart(2, '0')}]`;
      const bar = document.createElement('span');
      bar.className = 'level';
      const fill = document.createElement('span');
      bar.appendChild(fill);
      row.append(label, bar);
      meters.appendChild(row);
      this.meterBars.push(fill);
    }
    this.state = { time: 0, order: 0, pattern: song.position().pattern, row: 0, levels: new Float32Array(0), playing: false };
    this.drawn = '';
    this.showState();
  }

  pattern(number) {
    if (!this.patterns.has(number)) this.patterns.set(number, this.song.pattern(number));
    return this.patterns.get(number);
  }

  showState() {
    const s = this.state;
    const song = this.song;
    if (!song) return;
    if (!this.seeking) {
      $('time').textContent = clock(s.time);
      $('seek').value = String(Math.min(s.time, this.duration));
    }
    const p = this.pattern(s.pattern);
    $('order').textContent = `${hex(s.order)}/${hex(Math.max(0, song.length - 1))}`;
    $('pattern').textContent = hex(s.pattern);
    $('row').textContent = `${hex(s.row)}/${hex(p.rows)}`;
    if (this.meterBars) {
      this.meterBars.forEach((fill, c) => {
        const level = s.levels[c] || 0;
        fill.style.width = `${Math.min(100, Math.round(level * 200))}%`;
      });
    }
    const key = `${s.order}:${s.pattern}:${s.row}`;
    if (key === this.drawn) return;
    this.drawn = key;
    this.drawPattern(p, s.row);
    const view = $('pattern-view');
    view.dataset.order = String(s.order);
    view.dataset.row = String(s.row);
  }

  // The rows around the playing one, as a tracker scrolls them.
  drawPattern(p, current) {
    const view = $('pattern-view');
    view.textContent = '';
    const half = Math.floor(VIEW_ROWS / 2);
    for (let r = current - half; r <= current + half; ++r) {
      const line = document.createElement('div');
      if (r < 0 || r >= p.rows) {
        line.textContent = ' ';
      } else {
        let text = `${hex(r)}|`;
        for (let c = 0; c < p.channels; ++c) text += ` ${cellText(p.cells, (r * p.channels + c) * 5)} |`;
        line.textContent = text;
        if (r === current) line.className = 'current';
      }
      view.appendChild(line);
    }
  }
}

async function main() {
  const params = new URLSearchParams(location.search);
  // &wasm=FILE names the build to run (the test runs zss-scalar.wasm too).
  const file = params.get('wasm') || wasmFile();
  const response = await fetch(file);
  if (!response.ok) throw new Error(`${file}: ${response.status} ${response.statusText}`);
  const wasm = await response.arrayBuffer();
  if (params.has('render')) {
    await renderSelfTest(params, wasm);
    return;
  }
  window.zssPlayer = new Player(wasm, await Zss.create(wasm));
  document.body.dataset.ready = 'yes';
}

main().catch((error) => { $('message').textContent = `error: ${error.message || error}`; });

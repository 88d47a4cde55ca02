// The Zentari Sound Server's library in a web page: an ES module over the C interface of
// zss.wasm (include/zss/zss.h). It runs wherever WebAssembly does, the page's main thread, a
// worker or an AudioWorklet (which has no fetch and no TextDecoder), so the module is compiled
// by the caller and instantiated here synchronously.
//
//   const zss = await Zss.create('zss.wasm');     // or Zss.instantiate(bytes), at once
//   const song = zss.open(arrayBuffer);          // throws a ZssError with the library's reason
//   song.setOutput(48000, 2, 16);
//   const frames = song.renderFloat(128);        // a Float32Array in the library's memory
//   song.close();

export const RULES = { system: 0, ft2: 1 };
export const INTERPOLATION = { nearest: 0, linear: 1, cubic: 2, sinc: 3 };

export class ZssError extends Error {
  constructor(call, code, detail) {
    super(detail || `${call} failed (${code})`);
    this.name = 'ZssError';
    this.call = call;
    this.code = code;
  }
}

// The bytes of a C string in the library's memory; the names are printable ASCII already.
function cString(memory, pointer) {
  if (pointer === 0) return null;
  const bytes = new Uint8Array(memory.buffer);
  let text = '';
  for (let i = pointer; bytes[i] !== 0; ++i) text += String.fromCharCode(bytes[i]);
  return text;
}

// What the module asks of its host: no files (zss_open_file always fails here), no output, an
// empty environment. `memory` is the instance's, once there is one.
function hostImports() {
  const nosys = () => -52;  // ENOSYS
  let memory = null;
  const imports = {
    env: {
      emscripten_notify_memory_growth: () => {},
      __syscall_fstat64: nosys,
      __syscall_stat64: nosys,
      __syscall_fstatat64: nosys,
    },
    wasi_snapshot_preview1: {
      proc_exit: (code) => { throw new Error(`zss.wasm exited (${code})`); },
      fd_close: () => 52,
      fd_pread: () => 52,
      fd_write: () => 52,
      fd_seek: () => 52,
      // No variables: a count of 0 and 0 bytes.
      environ_sizes_get: (count, size) => {
        const view = new DataView(memory.buffer);
        view.setUint32(count, 0, true);
        view.setUint32(size, 0, true);
        return 0;
      },
      environ_get: () => 0,
    },
  };
  return { imports, bind: (exports) => { memory = exports.memory; } };
}

// The smallest module that uses a 128-bit vector instruction: valid where the browser has them.
const VECTOR_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1,
  8, 0, 65, 0, 253, 15, 253, 98, 11]);

// The build for this browser, beside `base`: zss.wasm with 128-bit vectors, else zss-scalar.wasm.
export function wasmFile(base = import.meta.url) {
  return new URL(WebAssembly.validate(VECTOR_PROBE) ? 'zss.wasm' : 'zss-scalar.wasm', base);
}

export class Zss {
  // The compiled module, from a URL (fetched), bytes, or a module compiled already.
  static async compile(source) {
    if (source instanceof WebAssembly.Module) return source;
    if (typeof source === 'string' || source instanceof URL) {
      const response = await fetch(source);
      if (!response.ok) throw new Error(`${source}: ${response.status} ${response.statusText}`);
      source = await response.arrayBuffer();
    }
    return WebAssembly.compile(source);
  }

  // A library instance of its own, at once: fine in an AudioWorklet.
  static instantiate(module) {
    if (!(module instanceof WebAssembly.Module)) module = new WebAssembly.Module(module);
    const host = hostImports();
    const instance = new WebAssembly.Instance(module, host.imports);
    host.bind(instance.exports);
    instance.exports._initialize();
    return new Zss(instance.exports);
  }

  // A library instance of its own, compiled and instantiated off the page's thread (a
  // browser refuses to compile a large module at once there): a URL, bytes or a module.
  static async create(source) {
    const module = await Zss.compile(source);
    const host = hostImports();
    const instance = await WebAssembly.instantiate(module, host.imports);
    host.bind(instance.exports);
    instance.exports._initialize();
    return new Zss(instance.exports);
  }

  constructor(exports) {
    this.c = exports;
    this.scratch = exports.malloc(16);
  }

  get memory() { return this.c.memory; }
  version() { return cString(this.memory, this.c.zss_version()); }
  lastError() { return cString(this.memory, this.c.zss_last_error()); }

  // Throws for a negative result, with the library's detail.
  check(call, result) {
    if (result < 0) throw new ZssError(call, result, this.lastError());
    return result;
  }

  // Copies `bytes` into the library's memory for the call and frees them after.
  withBytes(bytes, use) {
    const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const pointer = this.c.malloc(Math.max(view.length, 1));
    if (pointer === 0) throw new ZssError('malloc', -9, 'out of memory for the file');
    try {
      new Uint8Array(this.memory.buffer, pointer, view.length).set(view);
      return use(pointer, view.length);
    } finally {
      this.c.free(pointer);
    }
  }

  // 0 when the bytes would open as a module, else the code an open would give.
  probe(bytes) { return this.withBytes(bytes, (p, n) => this.c.zss_probe(p, n)); }

  open(bytes) {
    const handle = this.withBytes(bytes, (p, n) => {
      this.check('zss_open_memory', this.c.zss_open_memory(p, n, this.scratch));
      return new Uint32Array(this.memory.buffer, this.scratch, 1)[0];
    });
    return new ZssSong(this, handle);
  }
}

export class ZssSong {
  constructor(zss, handle) {
    this.zss = zss;
    this.c = zss.c;
    this.handle = handle;
    this.buffer = 0;
    this.bufferBytes = 0;
    this.outputChannels = 2;
    this.cellBuffer = 0;
    this.cellBytes = 0;
  }

  call(name, ...args) { return this.zss.check(name, this.c[name](this.handle, ...args)); }

  close() {
    if (this.handle === 0) return;
    this.c.zss_close(this.handle);
    this.handle = 0;
    if (this.buffer) this.c.free(this.buffer);
    if (this.cellBuffer) this.c.free(this.cellBuffer);
    this.buffer = this.cellBuffer = 0;
  }

  // Settings, each before the first render (the library says ZSS_ERROR_STATE after).
  setOutput(rate, channels = 2, bits = 16) {
    this.call('zss_set_output', rate, channels, bits);
    this.outputChannels = channels;
    this.outputBits = bits;
  }
  setVolume(volume) { this.call('zss_set_volume', volume); }
  setLoop(on) { this.call('zss_set_loop', on ? 1 : 0); }
  setRules(rules) { this.call('zss_set_rules', typeof rules === 'string' ? RULES[rules] : rules); }
  setInterpolation(kind) {
    this.call('zss_set_interpolation', typeof kind === 'string' ? INTERPOLATION[kind] : kind);
  }
  setRamping(on) { this.call('zss_set_ramping', on ? 1 : 0); }
  setStereoSeparation(percent) { this.call('zss_set_stereo_separation', percent); }

  // The render buffer, grown to `bytes`.
  ensureBuffer(bytes) {
    if (bytes <= this.bufferBytes) return;
    if (this.buffer) this.c.free(this.buffer);
    this.buffer = this.c.malloc(bytes);
    if (this.buffer === 0) throw new ZssError('malloc', -9, 'out of memory for the render buffer');
    this.bufferBytes = bytes;
  }

  // Up to `frames` interleaved float frames, 1.0 the 16-bit full scale; a view into the
  // library's memory, valid until the next call: copy what is kept. Empty at the song's end.
  renderFloat(frames) {
    this.ensureBuffer(frames * this.outputChannels * 4);
    const got = this.call('zss_render_float', this.buffer, frames);
    return new Float32Array(this.memory.buffer, this.buffer, got * this.outputChannels);
  }

  // Up to `frames` frames of the 8- or 16-bit output as bytes (little-endian samples), a view
  // valid until the next call.
  render(frames) {
    const frameBytes = this.outputChannels * ((this.outputBits || 16) / 8);
    this.ensureBuffer(frames * frameBytes);
    const got = this.call('zss_render', this.buffer, frames);
    return new Uint8Array(this.memory.buffer, this.buffer, got * frameBytes);
  }

  get memory() { return this.zss.memory; }
  get name() { return cString(this.memory, this.c.zss_name(this.handle)); }
  get tracker() { return cString(this.memory, this.c.zss_tracker(this.handle)); }
  get channels() { return this.call('zss_channels'); }
  get length() { return this.call('zss_song_length'); }
  get duration() { return this.call('zss_duration'); }
  get time() { return this.call('zss_time'); }
  seek(seconds) { this.call('zss_seek', seconds); }
  jump(order) { this.call('zss_jump', order); }

  position() {
    const p = this.zss.scratch;
    this.call('zss_position', p, p + 4, p + 8);
    const v = new Int32Array(this.memory.buffer, p, 3);
    return { order: v[0], pattern: v[1], row: v[2] };
  }

  // The instruments from 1, each with its name and its samples' names.
  instruments() {
    const list = [];
    const count = this.call('zss_instruments');
    for (let i = 1; i <= count; ++i) {
      const samples = [];
      const n = this.call('zss_samples', i);
      for (let s = 0; s < n; ++s) samples.push(cString(this.memory, this.c.zss_sample_name(this.handle, i, s)));
      list.push({ number: i, name: cString(this.memory, this.c.zss_instrument_name(this.handle, i)), samples });
    }
    return list;
  }

  // A pattern's cells: { rows, channels, cells } with five bytes a cell (note, instrument,
  // volume, effect, parameter), row by row; a copy.
  pattern(number) {
    const channels = this.channels;
    const rows = this.call('zss_pattern', number, 0, 0);
    const bytes = rows * channels * 5;
    if (bytes > this.cellBytes) {
      if (this.cellBuffer) this.c.free(this.cellBuffer);
      this.cellBuffer = this.c.malloc(bytes);
      if (this.cellBuffer === 0) throw new ZssError('malloc', -9, 'out of memory for the cells');
      this.cellBytes = bytes;
    }
    this.call('zss_pattern', number, this.cellBuffer, rows * channels);
    return { rows, channels, cells: new Uint8Array(this.memory.buffer, this.cellBuffer, bytes).slice() };
  }

  mute(channel, muted) { this.call('zss_mute', channel, muted ? 1 : 0); }

  // Each channel's peak in the last mixed block (0 to 1), into `into` when given.
  levels(into) {
    const channels = this.channels;
    const out = into || new Float32Array(channels);
    for (let c = 0; c < channels && c < out.length; ++c) out[c] = Math.max(0, this.c.zss_channel_level(this.handle, c));
    return out;
  }
}

// CRC-32 (IEEE 802.3, as zlib and cksum -a crc32b compute it), over bytes in pieces.
const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes, crc = 0) {
  let c = ~crc >>> 0;
  for (let i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
  return ~c >>> 0;
}

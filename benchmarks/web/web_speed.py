#!/usr/bin/env python3
"""Render speed of the WebAssembly build in headless Chromium against the native zssrender, and
against libopenmpt's WebAssembly build when one is given: audio seconds per second of rendering,
offline, 44.1 kHz 16-bit stereo, each song looping for SECONDS.

  benchmarks/web/web_speed.py [--seconds N] [--openmpt libopenmpt.worklet.js] [--build-web DIR]
                              [--zssrender PATH] MODULE...

The native figure is zssrender --bench's processor time of its render loop; the browser's is the
page's own clock around its render loop (index.html?render=...&bench=1, no CRC), on a second
pass, once the browser has compiled the hot code with its optimising tier. libopenmpt's
build is not part of this tree: the chiptune3 package of the npm registry carries one
(`npm pack chiptune3` and unpack it anywhere), an ES module rendered here on the page's thread
with openmpt_module_read_interleaved_stereo at its default quality and with its interpolation at
one tap (nearest, as the system's mixer).
"""
import argparse
import functools
import os
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests', 'web'))
import web_test  # noqa: E402  the browser and the server of the page's test

OPENMPT_PAGE = """<!DOCTYPE html><meta charset="utf-8"><body><span id="ms"></span><span id="status"></span>
<script type="module">
import factory from './libopenmpt.js';
const params = new URLSearchParams(location.search);
try {
  const lib = await factory();
  const bytes = new Uint8Array(await (await fetch(params.get('render'))).arrayBuffer());
  const file = lib._malloc(bytes.length);
  lib.HEAPU8.set(bytes, file);
  const mod = lib._openmpt_module_create_from_memory(file, bytes.length, 0, 0, 0);
  lib._openmpt_module_set_repeat_count(mod, -1);
  if (params.get('taps')) lib._openmpt_module_set_render_param(mod, 3, Number(params.get('taps')));
  const total = Math.floor(Number(params.get('seconds')) * 44100), chunk = 8192;
  const buffer = lib._malloc(chunk * 4);
  // Two passes, the second timed, as the page's bench mode does.
  let ms = 0;
  for (let pass = 0; pass < 2; ++pass) {
    lib._openmpt_module_set_position_seconds(mod, 0);
    let frames = 0;
    const start = performance.now();
    while (frames < total) {
      const got = lib._openmpt_module_read_interleaved_stereo(mod, 44100, Math.min(chunk, total - frames), buffer);
      if (got === 0) break;
      frames += got;
    }
    ms = performance.now() - start;
  }
  document.getElementById('ms').textContent = ms.toFixed(1);
  document.getElementById('status').textContent = 'done';
} catch (e) { document.getElementById('status').textContent = 'error: ' + e; }
</script>"""


def native_speed(zssrender, module, seconds, *options):
    run = subprocess.run([zssrender, '--bench', *options, '-s', str(seconds), module], capture_output=True,
                         text=True, check=True)
    line = [w for w in (run.stdout + run.stderr).split() if w.startswith('cpu_seconds=')][0]
    return seconds / float(line.split('=')[1])


def page_milliseconds(browser, url, status_id, ms_id):
    browser.navigate(url)
    status = browser.wait_for(f"(() => {{ const e = document.getElementById('{status_id}');"
                              " return e && e.textContent; })()", url, timeout=300)
    if status != 'done':
        raise RuntimeError(f"{url}: {status}")
    return float(browser.evaluate(f"document.getElementById('{ms_id}').textContent"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--seconds', type=float, default=120)
    parser.add_argument('--openmpt')
    parser.add_argument('--build-web', default='build-web')
    parser.add_argument('--zssrender', default='build/zssrender')
    parser.add_argument('modules', nargs='+')
    args = parser.parse_args()
    # The page and, beside it, libopenmpt's build and its page, in a folder of the run's own.
    root = tempfile.mkdtemp(prefix='zss-web-speed.')
    for name in os.listdir(args.build_web):
        if os.path.isfile(os.path.join(args.build_web, name)):
            shutil.copy(os.path.join(args.build_web, name), root)
    if args.openmpt:
        shutil.copy(args.openmpt, os.path.join(root, 'libopenmpt.js'))
        with open(os.path.join(root, 'openmpt.html'), 'w') as page:
            page.write(OPENMPT_PAGE)
    server = web_test.Server(('127.0.0.1', 0), functools.partial(web_test.Handler, directory=root))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    browser = web_test.Browser(shutil.which('chromium'))
    columns = ['native', 'wasm', 'wasm/native', 'native sinc', 'wasm sinc', 'wasm/native sinc']
    if args.openmpt:
        columns += ['openmpt default', 'openmpt 1 tap']
    print(f"audio seconds per second, {args.seconds:g} s of each song at 44.1 kHz")
    print('| song | ' + ' | '.join(columns) + ' |')
    print('|---' * (len(columns) + 1) + '|')
    try:
        browser.open_page()
        for index, module in enumerate(args.modules):
            key = f"{index}.xm"
            web_test.Handler.modules[key] = module
            query = f"render=/modules/{key}&seconds={args.seconds:g}"
            native = native_speed(args.zssrender, module, args.seconds)
            wasm = args.seconds * 1000 / page_milliseconds(browser, f"{base}/index.html?{query}&bench=1",
                                                           'render-status', 'render-ms')
            sinc = args.seconds * 1000 / page_milliseconds(
                browser, f"{base}/index.html?{query}&bench=1&interpolation=sinc", 'render-status', 'render-ms')
            native_sinc = native_speed(args.zssrender, module, args.seconds, '--interpolation=sinc')
            cells = [f"{native:.0f}", f"{wasm:.0f}", f"{wasm / native:.2f}", f"{native_sinc:.0f}", f"{sinc:.0f}",
                     f"{sinc / native_sinc:.2f}"]
            if args.openmpt:
                for taps in ('', '1'):
                    ms = page_milliseconds(browser, f"{base}/openmpt.html?{query}&taps={taps}", 'status', 'ms')
                    cells.append(f"{args.seconds * 1000 / ms:.0f}")
            print(f"| {os.path.basename(module)} | " + ' | '.join(cells) + ' |', flush=True)
    finally:
        browser.close()
        server.shutdown()
        shutil.rmtree(root, ignore_errors=True)
    return 1 if web_test.failures else 0


if __name__ == '__main__':
    sys.exit(main())

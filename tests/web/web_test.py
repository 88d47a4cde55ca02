#!/usr/bin/env python3
"""The page in a real browser: build-web/ served on localhost, opened in headless Chromium driven
through the DevTools protocol over a pipe (no web socket, no packages beyond Python's own).

- The self-test (index.html?render=URL&seconds=N) must give the CRC-32 and the frame count of
  zssrender's raw output of the same module and length, for the demo and each real module (and
  the demo once more with the scalar build, zss-scalar.wasm).
- The player: a file that is no module is refused with the reason; a module given to the page's
  file input opens, a click on Play plays it, its time advances and the pattern view scrolls,
  Right seeks ahead, FT2's rules and the sinc go on from where the song was, and space pauses; a
  screenshot then must not be blank and must show the song's name where the page draws it.

  web_test.py BUILD_WEB ZSSRENDER DEMO_XM XM_FOLDER SCREENSHOT
Exits 77 (skipped) when BUILD_WEB holds no zss.wasm or no Chromium is installed.
"""
import base64
import fcntl
import functools
import http.server
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

SECONDS = 20          # of each module in the self-test
WAIT = 60             # the most seconds any one thing in the browser may take
failures = []


def fail(text):
    print(f"web_test: {text}", file=sys.stderr)
    failures.append(text)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


class Handler(http.server.SimpleHTTPRequestHandler):
    """build-web/ at /, and the modules under test at /modules/N.xm."""
    modules = {}

    def translate_path(self, path):
        path = path.split('?', 1)[0]
        if path.startswith('/modules/'):
            return self.modules.get(path[len('/modules/'):], '/nonexistent')
        return super().translate_path(path)

    def log_message(self, *args):
        pass


class Browser:
    """Chromium with --remote-debugging-pipe: requests on fd 3, answers on fd 4, each message JSON
    ending in a NUL byte."""

    def __init__(self, executable):
        self.profile = tempfile.mkdtemp(prefix='zss-web-chromium.')
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        arguments = [executable, '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                     '--disable-background-networking', '--disable-component-update', '--disable-sync',
                     '--user-data-dir=' + self.profile, '--remote-debugging-pipe',
                     '--autoplay-policy=no-user-gesture-required', '--window-size=1280,1000',
                     '--mute-audio', 'about:blank']
        # Chromium's sandbox refuses to start as root; any other user keeps it.
        if os.geteuid() == 0:
            arguments.insert(1, '--no-sandbox')

        def pipes():
            # Out of the way first, so that neither end lands on the other's number.
            high_r = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
            high_w = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(high_r, 3)
            os.dup2(high_w, 4)

        with open(os.path.join(self.profile, 'stderr.log'), 'wb') as log:
            self.process = subprocess.Popen(arguments, preexec_fn=pipes, close_fds=False,
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b''
        self.next_id = 0
        self.session = None

    def send(self, method, params=None, session=True):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params or {}}
        if session and self.session:
            message['sessionId'] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b'\0')
        deadline = time.monotonic() + WAIT
        while True:
            reply = self.read(deadline)
            if reply.get('id') == self.next_id:
                if 'error' in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get('result', {})

    def read(self, deadline):
        while b'\0' not in self.buffer:
            if time.monotonic() > deadline:
                raise TimeoutError('no answer from Chromium')
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise RuntimeError('Chromium closed its pipe')
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b'\0', 1)
        return json.loads(message)

    def open_page(self):
        target = self.send('Target.createTarget', {'url': 'about:blank'}, session=False)['targetId']
        self.session = self.send('Target.attachToTarget', {'targetId': target, 'flatten': True},
                                 session=False)['sessionId']
        self.send('Page.enable')
        self.send('Runtime.enable')
        self.send('Emulation.setDeviceMetricsOverride',
                  {'width': 1280, 'height': 1000, 'deviceScaleFactor': 1, 'mobile': False})

    def evaluate(self, expression):
        result = self.send('Runtime.evaluate', {'expression': expression, 'returnByValue': True,
                                                'awaitPromise': True})
        if 'exceptionDetails' in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result['result'].get('value')

    def wait_for(self, expression, what, timeout=WAIT):
        """The expression's value once it is truthy; None (and a failure) when it stays falsy."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.05)
        fail(f"{what}: not within {timeout} s")
        return None

    def navigate(self, url):
        self.send('Page.navigate', {'url': url})

    def click(self, selector):
        box = self.evaluate(f"(() => {{ const r = document.querySelector('{selector}')"
                            ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        for kind in ('mousePressed', 'mouseReleased'):
            self.send('Input.dispatchMouseEvent', {'type': kind, 'x': box[0], 'y': box[1], 'button': 'left',
                                                   'clickCount': 1})

    def key(self, key, code, keycode):
        for kind in ('keyDown', 'keyUp'):
            self.send('Input.dispatchKeyEvent', {'type': kind, 'key': key, 'code': code,
                                                 'windowsVirtualKeyCode': keycode,
                                                 'text': ' ' if key == ' ' and kind == 'keyDown' else ''})

    def close(self):
        try:
            self.send('Browser.close', session=False)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)


def native_render(zssrender, module, seconds):
    run = subprocess.run([zssrender, '-s', str(seconds), '-o', '-', module], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, check=False)
    if run.returncode != 0:
        return None
    return f"{zlib.crc32(run.stdout):08x}", str(len(run.stdout) // 4)


def native_name(zssrender, module):
    run = subprocess.run([zssrender, '--info', module], stdout=subprocess.PIPE, text=True, check=False)
    for line in run.stdout.splitlines():
        if line.strip().startswith('name:'):
            return line.split(':', 1)[1].strip()
    return None


def png_pixels(data):
    """(width, height, rows of RGB tuples) of an 8-bit RGB or RGBA PNG, not interlaced."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    pos, idat, header = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, f'PNG kind {header}'
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    previous = bytearray(stride)
    rows = []
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, step)])
        previous = line
    return width, height, rows


def check_screenshot(data, name_box, path):
    with open(path, 'wb') as out:
        out.write(data)
    width, height, rows = png_pixels(data)
    pixels = [p for row in rows for p in row]
    background = max(set(pixels[::97]), key=pixels[::97].count)
    inked = sum(1 for p in pixels if p != background)
    colours = len(set(pixels))
    # Not blank: text, bars and controls cover a good part of the page in many shades.
    if inked < len(pixels) // 50 or colours < 16:
        fail(f"the screenshot looks blank: {inked} of {len(pixels)} pixels drawn, {colours} colours")
    # The song's name, drawn in its own yellow (#ffff55), fills its box with glyphs.
    x0, y0, w, h = (int(round(v)) for v in name_box)
    yellow = sum(1 for y in range(max(0, y0), min(height, y0 + h)) for x in range(max(0, x0), min(width, x0 + w))
                 if rows[y][x][0] > 160 and rows[y][x][1] > 160 and rows[y][x][2] < 130)
    if w < 20 or yellow < w * h // 20:
        fail(f"the song's name is not drawn in its box {name_box}: {yellow} yellow pixels")


def self_tests(browser, base, zssrender, modules):
    # Every module with the build the page chooses (the vector one, in Chromium), the demo with
    # the scalar build too.
    runs = [(m, '') for m in modules] + [(modules[0], 'zss-scalar.wasm')]
    for index, (module, wasm) in enumerate(runs):
        key = f"{index}.xm"
        Handler.modules[key] = module
        expected = native_render(zssrender, module, SECONDS)
        if expected is None:
            fail(f"zssrender did not render {module}")
            continue
        build = f"&wasm={wasm}" if wasm else ''
        browser.navigate(f"{base}/index.html?render=/modules/{key}&seconds={SECONDS}{build}")
        status = browser.wait_for("(() => { const e = document.getElementById('render-status');"
                                  " return e && e.textContent; })()", f"the self-test of {module}")
        if status != 'done':
            fail(f"{module} {wasm}: the self-test says {status!r}")
            continue
        got = browser.evaluate("[document.getElementById('render-crc32').textContent,"
                               " document.getElementById('render-frames').textContent]")
        if tuple(got) != expected:
            fail(f"{module} {wasm}: the page renders CRC-32 {got[0]} of {got[1]} frames, zssrender {expected[0]} of {expected[1]}")
    print(f"web_test: self-test CRC-32 of {len(modules)} modules over {SECONDS} s each, and of the demo"
          " with zss-scalar.wasm")


def player_test(browser, base, zssrender, demo, screenshot):
    browser.navigate(f"{base}/index.html")
    if not browser.wait_for("document.body && document.body.dataset.ready === 'yes'", "the page's start"):
        return
    document = browser.send('DOM.getDocument')['root']['nodeId']
    node = browser.send('DOM.querySelector', {'nodeId': document, 'selector': '#file'})['nodeId']
    # A file that is no module: the page says why, and nothing plays.
    browser.send('DOM.setFileInputFiles', {'nodeId': node, 'files': [os.path.abspath(__file__)]})
    said = browser.wait_for("document.getElementById('message').textContent", "the refusal of a text file")
    if said and (not said.startswith('web_test.py: ') or
                 not browser.evaluate("document.getElementById('play').disabled")):
        fail(f"a text file given to the page: {said!r}")
    browser.send('DOM.setFileInputFiles', {'nodeId': node, 'files': [os.path.abspath(demo)]})
    name = native_name(zssrender, demo)
    if not browser.wait_for("!document.getElementById('play').disabled", "the file's opening"):
        return
    shown = browser.evaluate("document.getElementById('song-name').textContent")
    if shown != name:
        fail(f"the page names the song {shown!r}, zssrender {name!r}")
    browser.click('#play')
    read = ("(() => { const v = document.getElementById('pattern-view'); return [window.zssPlayer.state.time,"
            " v.dataset.order + ':' + v.dataset.row, v.querySelector('.current') ?"
            " v.querySelector('.current').textContent : '']; })()")
    if not browser.wait_for("window.zssPlayer.state.time > 1.5", "the time's advance after Play"):
        return
    rows = set()
    lines = set()
    deadline = time.monotonic() + WAIT
    while len(rows) < 4 and time.monotonic() < deadline:
        seconds, row, line = browser.evaluate(read)
        rows.add(row)
        lines.add(line)
        time.sleep(0.05)
    if len(rows) < 4 or len(lines) < 2:
        fail(f"the pattern view does not scroll: rows {sorted(rows)}")
    if browser.evaluate("document.getElementById('time').textContent") == '0:00':
        fail("the time shown stays at 0:00 while playing")
    # Right seeks ahead five seconds.
    before = browser.evaluate(read)[0]
    browser.key('ArrowRight', 'ArrowRight', 39)
    browser.wait_for(f"window.zssPlayer.state.time >= {before + 4.5}", "the seek of the Right key")
    # FT2's rules and the sinc: the song goes on from where it was under them, without a word.
    before = browser.evaluate(read)[0]
    browser.click('#ft2')
    browser.evaluate("(() => { const s = document.getElementById('interpolation'); s.value = 'sinc';"
                     " s.dispatchEvent(new Event('change')); })()")
    # On from where it was: no time reported below it while the song plays a second more.
    lowest = now = before
    deadline = time.monotonic() + WAIT
    while now < before + 1 and time.monotonic() < deadline:
        now = browser.evaluate("window.zssPlayer.state.time")
        lowest = min(lowest, now)
        time.sleep(0.02)
    if now < before + 1:
        fail("the time does not advance under the new settings")
    if lowest < before - 0.05:
        fail(f"the new settings started the song again: {lowest:.2f} s after {before:.2f} s")
    message = browser.evaluate("document.getElementById('message').textContent")
    if message.startswith('audio:') or message.startswith('error:'):
        fail(f"the settings' change says {message!r}")
    # Space pauses, and the time then holds.
    browser.key(' ', 'Space', 32)
    browser.wait_for("document.getElementById('play').textContent === 'Play'", "the pause of the space key")
    time.sleep(0.3)
    held = browser.evaluate(read)[0]
    time.sleep(0.5)
    if browser.evaluate(read)[0] != held:
        fail("the time goes on after the pause")
    box = browser.evaluate("(() => { const r = document.getElementById('song-name').getBoundingClientRect();"
                           " return [r.x, r.y, r.width, r.height]; })()")
    shot = browser.send('Page.captureScreenshot', {'format': 'png'})['data']
    check_screenshot(base64.b64decode(shot), box, screenshot)
    print(f"web_test: player played {name!r}; screenshot in {screenshot}")


def main():
    build_web, zssrender, demo, xm_folder, screenshot = sys.argv[1:6]
    chromium = shutil.which('chromium') or shutil.which('chromium-browser')
    if not os.path.exists(os.path.join(build_web, 'zss.wasm')):
        print(f"web_test: skipped: no {build_web}/zss.wasm (web/build.sh makes it)")
        return 77
    if chromium is None:
        print("web_test: skipped: no chromium on PATH")
        return 77
    modules = [demo]
    if os.path.isdir(xm_folder):
        modules += sorted(os.path.join(xm_folder, f) for f in os.listdir(xm_folder) if f.lower().endswith('.xm'))
    server = Server(('127.0.0.1', 0), functools.partial(Handler, directory=build_web))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    browser = Browser(chromium)
    try:
        browser.open_page()
        self_tests(browser, base, zssrender, modules)
        player_test(browser, base, zssrender, demo, screenshot)
    finally:
        browser.close()
        server.shutdown()
    if failures:
        print(f"web_test: {len(failures)} failures", file=sys.stderr)
        return 1
    print("web_test: passed")
    return 0


if __name__ == '__main__':
    sys.exit(main())

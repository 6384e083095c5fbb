#!/usr/bin/env python3
"""The web build's page in headless Chromium with software GL (SwiftShader), end to end.

Drives Chromium over its DevTools protocol (on a pipe: --remote-debugging-pipe, so nothing
listens on a port) with the standard library only, in steps:
  menu           the page draws its first menu frame (a screenshot whose pixels are not all
                 alike); sound is held until the first key, then runs;
  autopilot      `?args=autopilot+--level+1` plays level 1 until the autopilot says it completed;
  cash           `?args=prefs+get+Cash` prints the cash the level paid (200), read back from
                 IndexedDB on a fresh page load;
  refused_store  with IndexedDB refused (private mode) the menu says progress is not kept, and
                 what was saved before is still there afterwards;
  damaged_store  a damaged IndexedDB copy: the game starts fresh, the menu says so, and the
                 copy is left as it was;
  touch          in level 1 a finger on the on-screen pedal moves the bike; the tab hidden
                 pauses the level;
  gamepad        a gamepad's stick moves the bike (the Gamepad API emulated in the page: the
                 protocol has no gamepad);
  no_webgl       Chromium without WebGL gets the page's plain message.
Screenshots go to --out. Prints the figures it measured (time to the first menu frame, the
longest frame while loading, frame rates) as `web:` lines. Every wait has its limit and names
what it waited for; past --deadline the whole test stops Chromium and fails. Exits 0 when every
step held, 1 when a check failed, 3 when Chromium stopped answering (a stall, not a wrong result),
4 when the whole test ran past its deadline.
"""
import argparse
import base64
import fcntl
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "web"))
import serve  # noqa: E402  (tools/web/serve.py: the isolated loopback server)

DATA_DIR = "/home/web_user/.local/share/pillion"
WIDTH, HEIGHT = 1280, 720  # the page's size in CSS pixels (one device pixel each)


class Browser:
    """Chromium with one page, spoken to over the DevTools pipe (fd 3 in, fd 4 out)."""

    def __init__(self, chromium, profile, extra_flags=()):
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        args = [chromium, "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-first-run", "--disable-quic", "--no-default-browser-check",
                "--disable-gpu-sandbox", f"--user-data-dir={profile}", "--window-size=1280,720",
                # Sound waits for the player's first key or tap, as in a browser with a person.
                "--autoplay-policy=document-user-activation-required",
                "--remote-debugging-pipe", *extra_flags, "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to start its sandbox as root
        # The pipe's ends must be fds 3 and 4 in the child.
        def child_fds():
            r = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
            w = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(r, 3, inheritable=True)
            os.dup2(w, 4, inheritable=True)
        # A process group of its own, so that a test over its deadline stops Chromium's helpers too.
        self.proc = subprocess.Popen(args, preexec_fn=child_fds, close_fds=False, start_new_session=True,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.closed = False
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._buffer = b""
        self._lock = threading.Lock()
        self._replies = {}
        self._events = []
        self._cond = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", targetId=page["targetId"], flatten=True)["sessionId"]
        for domain in ("Page", "Runtime"):
            self.call(domain + ".enable", session=True)
        # One layout for every run: the on-screen controls' places below depend on it.
        self.call("Emulation.setDeviceMetricsOverride", session=True, width=WIDTH, height=HEIGHT,
                  deviceScaleFactor=1, mobile=False)

    def _read(self):
        while True:
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                with self._cond:
                    self.closed = True
                    self._cond.notify_all()
                return
            self._buffer += chunk
            while b"\0" in self._buffer:
                raw, self._buffer = self._buffer.split(b"\0", 1)
                msg = json.loads(raw)
                with self._cond:
                    if "id" in msg:
                        self._replies[msg["id"]] = msg
                    else:
                        self._events.append(msg)
                    self._cond.notify_all()

    def call(self, method, session=False, timeout=60, **params):
        with self._lock:
            self._next_id += 1
            mid = self._next_id
        msg = {"id": mid, "method": method, "params": params}
        if session:
            msg["sessionId"] = self.session
        os.write(self._to_browser, json.dumps(msg).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._cond:
            while mid not in self._replies:
                if self.closed:
                    raise RuntimeError(f"Chromium closed its pipe before it replied to {method} (it crashed or was stopped)")
                if not self._cond.wait(max(0.0, deadline - time.monotonic())):
                    raise TimeoutError(f"Chromium gave no reply to {method} within {timeout} s")
            reply = self._replies.pop(mid)
        if "error" in reply:
            raise RuntimeError(f"{method}: {reply['error']}")
        return reply.get("result", {})

    def evaluate(self, expression, await_promise=False):
        try:
            r = self.call("Runtime.evaluate", session=True, expression=expression, returnByValue=True,
                          awaitPromise=await_promise, timeout=120)
        except TimeoutError as e:
            raise TimeoutError(f"{e}: the page's main thread is busy or stuck in\n  " + self.main_thread_stack()) from None
        if "exceptionDetails" in r:
            d = r["exceptionDetails"]
            raise RuntimeError(f"the page could not evaluate {expression[:60]!r}: "
                               + d.get("exception", {}).get("description", d.get("text", "")))
        return r.get("result", {}).get("value")

    def main_thread_stack(self):
        """Where the page's main thread is now (stopped for a moment by the debugger)."""
        try:
            self.call("Debugger.enable", session=True, timeout=20)
            self.call("Debugger.pause", session=True, timeout=20)
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline:
                with self._cond:
                    paused = next((e for e in self._events if e.get("method") == "Debugger.paused"), None)
                if paused:
                    frames = paused["params"]["callFrames"]
                    self.call("Debugger.resume", session=True, timeout=20)
                    return "\n  ".join(f"{f['functionName'] or '?'} ({f['url'].rsplit('/', 1)[-1]}:"
                                         f"{f['location']['lineNumber']}:{f['location'].get('columnNumber', 0)})"
                                         for f in frames[:30])
                time.sleep(0.1)
            return "(the debugger could not stop it)"
        except (TimeoutError, RuntimeError) as e:
            return f"(no stack: {e})"

    def on_new_pages(self, script):
        """Runs `script` in every page loaded from now on, before the page's own scripts."""
        return self.call("Page.addScriptToEvaluateOnNewDocument", session=True, source=script)["identifier"]

    def forget_script(self, identifier):
        self.call("Page.removeScriptToEvaluateOnNewDocument", session=True, identifier=identifier)

    def touch(self, kind, points):
        self.call("Input.dispatchTouchEvent", session=True, type=kind,
                  touchPoints=[{"x": x, "y": y, "id": i + 1} for i, (x, y) in enumerate(points)])

    def key(self, key, code, key_code):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", session=True, type=kind, key=key, code=code,
                      windowsVirtualKeyCode=key_code, text=key if kind == "keyDown" else "")

    def console_lines(self):
        """The console's lines so far (taken: each is returned once)."""
        lines = []
        with self._cond:
            keep = []
            for e in self._events:
                if e.get("method") == "Runtime.consoleAPICalled":
                    lines.append(" ".join(str(a.get("value", a.get("description", "")))
                                          for a in e["params"]["args"]))
                elif e.get("method") == "Runtime.exceptionThrown":
                    d = e["params"]["exceptionDetails"]
                    lines.append("exception: " + d.get("exception", {}).get("description", d.get("text", "")))
                else:
                    keep.append(e)
            self._events = keep
        return lines

    def navigate(self, url):
        self.call("Page.navigate", session=True, url=url)

    def screenshot(self):
        return base64.b64decode(self.call("Page.captureScreenshot", session=True, format="png")["data"])

    def kill(self):
        """Stops Chromium and its helper processes (its own process group) at once."""
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        self.kill()
        self.proc.wait()


def png_pixels(png):
    """(width, height, rows of RGB(A) bytes) of an 8-bit RGB or RGBA PNG (Chromium's screenshots)."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(png):
        length, kind = struct.unpack(">I4s", png[pos:pos + 8])
        body = png[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and color in (2, 6), "unexpected PNG format"
            bpp = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows, bpp



class Picture:
    """A screenshot's pixels, read once."""

    def __init__(self, png):
        self.png = png
        self.width, self.height, self.rows, self.bpp = png_pixels(png)

    def pixel(self, x, y):
        i = x * self.bpp
        return self.rows[y][i:i + 3]

    def distinct_colours(self, step=16):
        """How many different colours a grid of the picture's pixels holds."""
        return len({self.pixel(x, y) for y in range(0, self.height, step) for x in range(0, self.width, step)})

    def region(self, box):
        """The pixels of box = (left, top, right, bottom) in fractions of the picture's size."""
        l, t, r, b = (int(f * n) for f, n in zip(box, (self.width, self.height, self.width, self.height)))
        return b"".join(self.rows[y][l * self.bpp:r * self.bpp] for y in range(t, b))

    def count(self, box, near, within=40):
        """How many pixels of the box are within `within` of the colour `near` in each channel."""
        raw, n = self.region(box), 0
        for i in range(0, len(raw), self.bpp):
            if all(abs(raw[i + c] - near[c]) <= within for c in range(3)):
                n += 1
        return n


def changed_share(a, b, box):
    """The share of the box's pixels that differ between two pictures (0: the same, 1: all)."""
    ra, rb = a.region(box), b.region(box)
    bpp = a.bpp
    differ = sum(1 for i in range(0, len(ra), bpp) if ra[i:i + 3] != rb[i:i + 3])
    return differ / max(1, len(ra) // bpp)


# Places on the level's screen (fractions of the page's width and height, read from a
# screenshot at WIDTH x HEIGHT): the HUD's clock, the dashboard's speed and the pedal button of
# the on-screen controls (bottom right).
CLOCK = (0.43, 0.0, 0.57, 0.11)
DASHBOARD = (0.39, 0.74, 0.61, 0.98)
PEDAL = (0.947, 0.815)
# The menu's notice that progress is not kept: red text across the bottom of the screen.
NOTICE_BAND = (0.0, 0.9, 1.0, 1.0)
NOTICE_RED = (255, 89, 76)

# In every page, before the game's scripts: how long the longest gap between two display
# frames was (the main thread busy), and the main thread's long tasks.
FRAME_WATCH = """
window.pillionFrames = { last: 0, longest: 0, longestAt: 0, frames: 0, longTasks: [] };
(function () {
  const w = window.pillionFrames;
  function tick(t) {
    if (w.last && t - w.last > w.longest) { w.longest = t - w.last; w.longestAt = t; }
    w.last = t;
    w.frames++;
    requestAnimationFrame(tick);
  }
  requestAnimationFrame(tick);
  try {
    new PerformanceObserver((l) => { for (const e of l.getEntries()) w.longTasks.push(Math.round(e.duration)); })
      .observe({ type: 'longtask', buffered: true });
  } catch (e) {}
})();
"""

# Makes IndexedDB refuse the page, as a browser in private mode or with site data blocked
# does: every open request fails.
REFUSED_INDEXEDDB = """
(function () {
  const refuse = function () {
    const request = { onsuccess: null, onerror: null, onupgradeneeded: null, onblocked: null,
                      error: new DOMException('The user denied permission to access the database.', 'SecurityError'),
                      result: undefined, addEventListener() {}, removeEventListener() {} };
    setTimeout(() => { if (request.onerror) request.onerror({ target: request, preventDefault() {} }); }, 0);
    return request;
  };
  Object.defineProperty(IDBFactory.prototype, 'open', { value: refuse });
})();
"""

# A gamepad plugged in, as the browser's Gamepad API shows one (Chromium's DevTools protocol
# has no gamepad of its own): the standard layout, its left stick pushed by set_stick(y).
FAKE_GAMEPAD = """
(function () {
  const pad = { id: 'Page test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
                timestamp: performance.now(), axes: [0, 0, 0, 0],
                buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
  navigator.getGamepads = () => [pad, null, null, null];
  window.pillionTestPad = {
    set_stick(y) { pad.axes[1] = y; pad.timestamp = performance.now(); },
  };
  const e = new Event('gamepadconnected');
  Object.defineProperty(e, 'gamepad', { value: pad });
  window.dispatchEvent(e);
})();
"""

# The tab hidden or shown again, as the browser tells a page (Chromium's headless tab is
# always visible, so the page's view of it is changed and told).
def visibility_script(hidden):
    state = "hidden" if hidden else "visible"
    return (f"Object.defineProperty(document, 'hidden', {{ configurable: true, get: () => {str(hidden).lower()} }});"
            f"Object.defineProperty(document, 'visibilityState', {{ configurable: true, get: () => '{state}' }});"
            "document.dispatchEvent(new Event('visibilitychange')); true")


class Deadline:
    """The whole test's time limit: past it, Chromium is stopped and the test fails, saying
    which step it was in (a wait inside Chromium can never keep the test running for ever)."""

    def __init__(self, seconds):
        self.seconds = seconds
        self.step = "starting"
        self.browsers = []
        self._timer = threading.Timer(seconds, self._expired)
        self._timer.daemon = True
        self._timer.start()

    def _expired(self):
        print(f"page test: FAILED: over its {self.seconds:.0f} s deadline during: {self.step}; "
              "stopping Chromium", file=sys.stderr, flush=True)
        for b in self.browsers:
            b.kill()
        os._exit(OVER_DEADLINE)

    def cancel(self):
        self._timer.cancel()


class PageTest:
    def __init__(self, args, deadline):
        self.a = args
        self.deadline = deadline
        self.log = []
        self.server = serve.make_server(os.path.abspath(args.dist), 0)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}/index.html"
        self.profiles = []
        self.browser = self.start_browser()
        self.browser.on_new_pages(FRAME_WATCH)

    def start_browser(self, *flags):
        profile = tempfile.mkdtemp(prefix="pillion-web-test-")
        self.profiles.append(profile)
        b = Browser(self.a.chromium, profile, flags)
        self.deadline.browsers.append(b)
        return b

    def close(self):
        for b in self.deadline.browsers:
            b.close()
        self.server.shutdown()
        for p in self.profiles:
            shutil.rmtree(p, ignore_errors=True)
        with open(os.path.join(self.a.out, "console.log"), "w") as f:
            f.write("\n".join(self.log) + "\n")

    def wait_for(self, what, check, timeout=None, browser=None):
        """Polls check() until it returns something true; fails naming `what` after `timeout`."""
        browser = browser or self.browser
        timeout = timeout or self.a.timeout
        deadline = time.monotonic() + timeout
        while True:
            self.log.extend(browser.console_lines())
            value = check()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}; the console's last lines:\n  "
                                     + "\n  ".join(self.log[-30:]))
            time.sleep(0.05)

    def shot(self, browser=None):
        return Picture((browser or self.browser).screenshot())

    def save(self, name, picture):
        with open(os.path.join(self.a.out, name), "wb") as f:
            f.write(picture.png)

    def open(self, query="", browser=None):
        browser = browser or self.browser
        browser.navigate(self.base + query)

    def game_started(self, browser=None):
        return (browser or self.browser).evaluate("typeof Module !== 'undefined' && Module.calledRun === true")

    def page_message(self, browser=None):
        return (browser or self.browser).evaluate(
            "document.getElementById('message') ? document.getElementById('message').textContent : ''")

    def wait_for_picture(self, what, browser=None):
        """The first screenshot of a running game whose pixels are not all alike."""
        browser = browser or self.browser
        def drawn():
            if not self.game_started(browser):
                if msg := self.page_message(browser):
                    raise AssertionError(f"waiting for {what}, the page says: {msg}")
                return None
            p = self.shot(browser)
            return p if p.distinct_colours() > 8 else None
        return self.wait_for(what, drawn, browser=browser)

    def fps(self):
        js = ("new Promise(r => { let n = 0; const t0 = performance.now();"
              " function f() { if (++n < 120) requestAnimationFrame(f);"
              " else r(1000 * n / (performance.now() - t0)); } requestAnimationFrame(f); })")
        return self.browser.evaluate(js, await_promise=True)

    def sound_states(self):
        return self.browser.evaluate("audioContexts.map((c) => c.state)")

    # --- the steps ---------------------------------------------------------------------------

    def step_menu(self):
        """The first menu frame; sound held until the first key; the longest frame of the load."""
        started = time.monotonic()
        self.open()
        menu = self.wait_for_picture("the first menu frame")
        first_frame_s = time.monotonic() - started
        self.save("web-menu.png", menu)
        print(f"web: first menu frame {first_frame_s:.2f} s after the page was asked for")
        time.sleep(1.0)  # the frames just after the first one belong to the load too
        w = self.browser.evaluate("window.pillionFrames")
        print(f"web: longest frame while loading {w['longest']:.0f} ms (at {w['longestAt'] / 1000:.2f} s of the page); "
              f"main thread's long tasks (ms): {sorted(w['longTasks'], reverse=True)[:8]}")
        print(f"web: menu at {self.fps():.0f} frames per second")
        # Sound: held by the browser until the player's first key, then running.
        states = self.wait_for("the game's sound to be set up (an AudioContext)", self.sound_states, 30)
        if any(s != "suspended" for s in states):
            raise AssertionError(f"sound before any key or tap: {states}, expected all suspended "
                                 "(the browser holds it until the player's first key or tap)")
        self.browser.key("a", "KeyA", 65)
        self.wait_for("the sound to run after the first key press",
                      lambda: all(s == "running" for s in self.sound_states()), 30)
        print("web: sound held until the first key, then running")

    def step_autopilot(self):
        """The autopilot plays level 1 in the page; what it earns reaches IndexedDB."""
        self.open("?args=autopilot+--level+1+--data-dir+" + DATA_DIR)
        level = self.wait_for_picture("the autopilot's level picture")
        self.save("web-level1.png", level)
        print(f"web: level 1 at {self.fps():.0f} frames per second (while the autopilot drives)")
        self.wait_for("the autopilot to print that level 1 completed",
                      lambda: any(re.search(r"autopilot: .*completed", line) for line in self.log))
        print("web: the autopilot completed level 1 in the page")
        w = self.browser.evaluate("window.pillionFrames")
        print(f"web: longest frame of the autopilot's page {w['longest']:.0f} ms; its long tasks (ms): "
              f"{sorted(w['longTasks'], reverse=True)[:8]}")
        # The copy to IndexedDB runs after the game ends; the next page load must find it.
        self.wait_for("the saved progress to be copied to IndexedDB",
                      lambda: self.browser.evaluate("Module.gameStatus !== undefined && Module.pillionStore"
                                                    " && !Module.pillionStore.busy && !Module.pillionStore.again"), 60)

    def step_cash(self):
        """A fresh page load reads the cash back from IndexedDB."""
        self.log.clear()
        self.open("?args=prefs+get+Cash")
        def cash():
            return next((line.strip() for line in self.log if re.fullmatch(r"-?\d+", line.strip())), None)
        value = self.wait_for("`prefs get Cash` to print a number", cash)
        if value != "200":
            raise AssertionError(f"prefs get Cash printed {value}, expected 200; console:\n  " + "\n  ".join(self.log))
        print("web: `prefs get Cash` read 200 back from IndexedDB on a fresh page load")

    def step_refused_store(self):
        """IndexedDB refused: the game starts fresh and says so on the menu and on the page."""
        script = self.browser.on_new_pages(REFUSED_INDEXEDDB)
        try:
            self.open()
            def notice():
                p = self.wait_for_picture("the menu with IndexedDB refused")
                return p if p.count(NOTICE_BAND, NOTICE_RED) > 200 else None
            menu = self.wait_for("the menu's notice that progress is not kept (red text at the bottom)", notice, 60)
            self.save("web-menu-refused-store.png", menu)
            note = self.browser.evaluate("document.getElementById('note').textContent")
            if "progress cannot be saved" not in note.lower():
                raise AssertionError(f"the page's own note about the refused store is missing: {note!r}")
        finally:
            self.browser.forget_script(script)
        # The store that was refused lost nothing: the cash saved before is still there.
        self.step_cash()
        print("web: IndexedDB refused: the menu says progress is not kept; what was saved before is intact")

    # Damaged entries of the page's IndexedDB copy of the data folder (as emscripten's IDBFS
    # keeps a file: a time stamp, a mode, the contents).
    NO_KIND = "{ timestamp: new Date(), mode: 0, contents: new Uint8Array([1, 2, 3]) }"
    NO_TIME = "{ timestamp: 17, mode: 33188, contents: new Uint8Array([1, 2, 3]) }"

    def store_entry(self, action, damage=""):
        """Puts a damaged entry into the page's IndexedDB copy of the data folder, or reads or
        removes it (action: put, get, delete), from a page of the game's origin without the
        game (whose own copies could run meanwhile)."""
        self.browser.navigate(self.base.replace("index.html", "no-game-here"))
        self.wait_for("a page of the game's origin without the game",
                      lambda: self.browser.evaluate("document.readyState === 'complete' && typeof Module === 'undefined'"), 30)
        js = f"""new Promise((ok, no) => {{
          const r = indexedDB.open('{DATA_DIR}');
          r.onerror = () => no(String(r.error));
          r.onsuccess = () => {{
            const db = r.result, key = '{DATA_DIR}/damaged-entry';
            const t = db.transaction(['FILE_DATA'], 'readwrite'), files = t.objectStore('FILE_DATA');
            let answer = true;
            if ('{action}' === 'put')
              files.put({damage or "null"}, key);
            else if ('{action}' === 'get')
              files.get(key).onsuccess = (e) => {{ answer = e.target.result !== undefined; }};
            else
              files.delete(key);
            t.oncomplete = () => {{ db.close(); ok(answer); }};
            t.onerror = () => no(String(t.error));
          }};
        }})"""
        return self.browser.evaluate(js, await_promise=True)

    def step_damaged_store(self):
        """A damaged IndexedDB copy: the game starts fresh and says so, and leaves the copy."""
        # An entry of no known kind: the copy into the page fails, the game starts fresh.
        self.store_entry("put", self.NO_KIND)
        self.open()
        def notice():
            p = self.wait_for_picture("the menu with a damaged IndexedDB copy")
            return p if p.count(NOTICE_BAND, NOTICE_RED) > 200 else None
        menu = self.wait_for("the menu's notice that progress is not kept (red text at the bottom)", notice, 60)
        self.save("web-menu-damaged-store.png", menu)
        if not self.store_entry("get"):
            raise AssertionError("the damaged entry is gone: the game wrote over the browser's copy it could not read")
        self.store_entry("delete")
        self.step_cash()
        # A time stamp that is no time: emscripten's copy back to IndexedDB throws on it; the
        # page says progress is not kept there, and later copies still run.
        self.store_entry("put", self.NO_TIME)
        self.open()
        self.wait_for_picture("the menu with a damaged time stamp in IndexedDB")
        self.browser.evaluate(visibility_script(True))  # the tab hidden: the page copies the folder
        self.browser.evaluate(visibility_script(False))
        self.wait_for("the page's note that progress could not be kept",
                      lambda: "could not be kept" in self.browser.evaluate("document.getElementById('note').textContent"), 60)
        self.wait_for("the page's copies to IndexedDB to end",
                      lambda: self.browser.evaluate("!Module.pillionStore.busy"), 30)
        self.store_entry("delete")
        print("web: a damaged IndexedDB copy: the game starts fresh and the menu says so, or the page says "
              "progress is not kept; the copy is left as it was")

    def start_level(self):
        self.open("?args=--level+1")
        # The level is playing when its clock runs.
        def clock_runs():
            a = self.wait_for_picture("level 1's picture")
            time.sleep(1.2)
            b = self.shot()
            return b if changed_share(a, b, CLOCK) > 0.005 else None
        return self.wait_for("level 1's clock to run", clock_runs)

    def idle_then(self, what, press, release):
        """The dashboard stays as it is while nothing is pressed, and changes once `press` ran."""
        idle = self.shot()
        time.sleep(1.0)
        still = self.shot()
        share = changed_share(idle, still, DASHBOARD)
        if share > 0.01:
            raise AssertionError(f"the dashboard changed ({share:.1%}) before {what}: the bike is not at rest")
        press()
        try:
            moving = self.wait_for(f"the dashboard to show the bike moving after {what}",
                                   lambda: (p := self.shot()) and changed_share(still, p, DASHBOARD) > 0.01 and p, 20)
        finally:
            release()
        return moving

    def step_touch(self):
        """A finger on the on-screen pedal moves the bike; a hidden tab pauses the level."""
        level = self.start_level()
        x, y = PEDAL[0] * WIDTH, PEDAL[1] * HEIGHT
        moving = self.idle_then("a finger on the pedal",
                                lambda: self.browser.touch("touchStart", [(x, y)]),
                                lambda: self.browser.touch("touchEnd", []))
        self.save("web-level1-touch.png", moving)
        print("web: a finger on the on-screen pedal moves the bike")
        # The tab hidden: the level pauses (its clock stops), as when the window loses focus.
        self.browser.evaluate(visibility_script(True))
        try:
            time.sleep(0.5)
            a = self.shot()
            time.sleep(2.2)
            b = self.shot()
            share = changed_share(a, b, CLOCK)
            if share > 0.0:
                raise AssertionError(f"the level's clock ran on ({share:.1%} of it changed in 2.2 s) with the tab hidden")
        finally:
            self.browser.evaluate(visibility_script(False))
        # Shown again, the level waits on its pause panel, as after a lost focus.
        paused = self.wait_for("the level's pause panel once the tab is shown again",
                               lambda: (p := self.shot()) and changed_share(b, p, (0, 0, 1, 1)) > 0.2 and p, 30)
        self.save("web-level1-paused.png", paused)
        print("web: a hidden tab pauses the level")

    def step_gamepad(self):
        """A gamepad's stick pushed forward moves the bike."""
        self.start_level()
        self.browser.evaluate(FAKE_GAMEPAD)
        time.sleep(0.3)
        self.idle_then("the gamepad's stick pushed forward",
                       lambda: self.browser.evaluate("pillionTestPad.set_stick(-1); true"),
                       lambda: self.browser.evaluate("pillionTestPad.set_stick(0); true"))
        print("web: a gamepad (the page's Gamepad API, emulated in the page) moves the bike")

    def step_no_webgl(self):
        """A browser without WebGL gets a plain message instead of the game."""
        b = self.start_browser("--disable-webgl", "--disable-3d-apis")
        self.open(browser=b)
        message = self.wait_for("the page's message that WebGL 2 is missing",
                                lambda: self.page_message(b), 60, browser=b)
        if "WebGL 2" not in message:
            raise AssertionError(f"without WebGL the page says {message!r}, expected it to name WebGL 2")
        if self.game_started(b):
            raise AssertionError("without WebGL the game started anyway")
        print("web: without WebGL the page says so: " + message.split(".")[0])


STALLED = 3  # the exit code when Chromium stopped answering, rather than a check failing
OVER_DEADLINE = 4  # the whole test ran past --deadline

STEPS = ["menu", "autopilot", "cash", "refused_store", "damaged_store", "touch", "gamepad", "no_webgl"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dist", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--timeout", type=float, default=240, help="seconds any one wait may take")
    parser.add_argument("--deadline", type=float, default=900, help="seconds the whole test may take")
    parser.add_argument("--steps", default=",".join(STEPS),
                        help="the steps to run, in order (default: all): " + ", ".join(STEPS))
    a = parser.parse_args()
    steps = a.steps.split(",")
    if unknown := [s for s in steps if s not in STEPS]:
        parser.error(f"no step {', '.join(unknown)}; the steps are {', '.join(STEPS)}")
    os.makedirs(a.out, exist_ok=True)
    deadline = Deadline(a.deadline)
    test = PageTest(a, deadline)
    rc = 1
    try:
        for name in steps:
            deadline.step = name + ": " + getattr(PageTest, "step_" + name).__doc__.splitlines()[0]
            getattr(test, "step_" + name)()
        rc = 0
    except TimeoutError as e:
        # Chromium stopped answering: a stall, told apart from a wrong result by its exit code.
        print(f"page test: FAILED (Chromium stopped answering) in step {deadline.step}\n{e}", file=sys.stderr)
        rc = STALLED
    except (AssertionError, RuntimeError) as e:
        print(f"page test: FAILED in step {deadline.step}\n{e}", file=sys.stderr)
    finally:
        test.close()
        deadline.cancel()
    return rc


if __name__ == "__main__":
    sys.exit(main())

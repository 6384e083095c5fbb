#!/usr/bin/env python3
"""The web build's page in headless Chromium with software GL (SwiftShader), end to end.

Drives Chromium over its DevTools protocol (on a pipe: --remote-debugging-pipe, so nothing
listens on a port) with the standard library only:
  1. the page loads and draws its first menu frame (a screenshot whose pixels are not all alike);
  2. `?args=autopilot+--level+1` plays level 1 in the page until the autopilot says it completed;
  3. `?args=prefs+get+Cash` prints the cash the level paid, read back from IndexedDB on a fresh
     page load.
Screenshots of the menu and of the level go to --out. Prints the figures it measured (time to
the first menu frame, frame rates) as `web:` lines.
"""
import argparse
import base64
import fcntl
import json
import os
import re
import shutil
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


class Browser:
    """Chromium with one page, spoken to over the DevTools pipe (fd 3 in, fd 4 out)."""

    def __init__(self, chromium, profile):
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        args = [chromium, "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-first-run", "--disable-quic", "--no-default-browser-check",
                "--disable-gpu-sandbox", f"--user-data-dir={profile}", "--window-size=1280,720",
                "--remote-debugging-pipe", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to start its sandbox as root
        # The pipe's ends must be fds 3 and 4 in the child.
        def child_fds():
            r = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
            w = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(r, 3, inheritable=True)
            os.dup2(w, 4, inheritable=True)
        self.proc = subprocess.Popen(args, preexec_fn=child_fds, close_fds=False,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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

    def _read(self):
        while True:
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                with self._cond:
                    self._events.append({"method": "closed"})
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
                if not self._cond.wait(max(0.0, deadline - time.monotonic())):
                    raise TimeoutError(f"no reply to {method}")
            reply = self._replies.pop(mid)
        if "error" in reply:
            raise RuntimeError(f"{method}: {reply['error']}")
        return reply.get("result", {})

    def evaluate(self, expression):
        r = self.call("Runtime.evaluate", session=True, expression=expression, returnByValue=True)
        return r.get("result", {}).get("value")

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

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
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


def distinct_colours(png, step=16):
    """How many different colours a grid of the picture's pixels holds."""
    width, height, rows, bpp = png_pixels(png)
    seen = set()
    for y in range(0, height, step):
        row = rows[y]
        for x in range(0, width, step):
            seen.add(row[x * bpp:x * bpp + 3])
    return len(seen)


def wait_for(what, check, timeout, browser, log):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for line in browser.console_lines():
            log.append(line)
        value = check()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out after {timeout} s waiting for {what}; console:\n  " + "\n  ".join(log[-30:]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dist", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--timeout", type=float, default=240)
    a = parser.parse_args()
    os.makedirs(a.out, exist_ok=True)
    server = serve.make_server(os.path.abspath(a.dist), 0)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    profile = tempfile.mkdtemp(prefix="pillion-web-test-")
    browser = Browser(a.chromium, profile)
    log = []
    ok = False
    try:
        # 1. The menu's first frame.
        started = time.monotonic()
        browser.navigate(base)
        def menu_drawn():
            if browser.evaluate("document.getElementById('loading').style.display") != "none":
                msg = browser.evaluate("document.getElementById('message').textContent")
                if msg:
                    raise AssertionError("the page says: " + msg)
                return None
            shot = browser.screenshot()
            return shot if distinct_colours(shot) > 8 else None
        menu = wait_for("the first menu frame", menu_drawn, a.timeout, browser, log)
        first_frame_s = time.monotonic() - started
        with open(os.path.join(a.out, "web-menu.png"), "wb") as f:
            f.write(menu)
        print(f"web: first menu frame {first_frame_s:.2f} s after the page was asked for")
        fps_js = ("new Promise(r => { let n = 0; const t0 = performance.now();"
                  " function f() { if (++n < 120) requestAnimationFrame(f);"
                  " else r(1000 * n / (performance.now() - t0)); } requestAnimationFrame(f); })")
        def fps():
            r = browser.call("Runtime.evaluate", session=True, expression=fps_js, awaitPromise=True,
                             returnByValue=True)
            return r["result"]["value"]
        print(f"web: menu at {fps():.0f} frames per second")

        # 2. The autopilot plays level 1 in the page; the data folder is the page's own
        #    (IndexedDB), so what it earns is kept.
        browser.navigate(base + "?args=autopilot+--level+1+--data-dir+" + DATA_DIR)
        ended = []
        def level_running():
            shot = browser.screenshot() if browser.evaluate("typeof Module !== 'undefined' && Module.calledRun === true") else None
            return shot if shot and distinct_colours(shot) > 8 else None
        time.sleep(1.5)
        level = wait_for("the level's picture", level_running, a.timeout, browser, log)
        with open(os.path.join(a.out, "web-level1.png"), "wb") as f:
            f.write(level)
        print(f"web: level 1 at {fps():.0f} frames per second (while the autopilot drives)")
        def completed():
            return any(re.search(r"autopilot: .*completed", line) for line in log)
        wait_for("the autopilot to complete level 1", completed, a.timeout, browser, log)
        # The copy to IndexedDB runs after the game ends; the next page load must find it.
        wait_for("the saved progress to reach IndexedDB",
                 lambda: browser.evaluate("Module.pillionStore && !Module.pillionStore.busy && !Module.pillionStore.again"),
                 60, browser, log)

        # 3. A fresh page load reads the cash back.
        log.clear()
        browser.navigate(base + "?args=prefs+get+Cash")
        def cash():
            for line in log:
                if re.fullmatch(r"-?\d+", line.strip()):
                    return line.strip()
            return None
        value = wait_for("prefs get Cash to print", cash, a.timeout, browser, log)
        if value != "200":
            raise AssertionError(f"prefs get Cash printed {value}, expected 200; console:\n  " + "\n  ".join(log))
        print("web: level 1 completed in the page; its cash (200) was read back after a reload")
        ok = True
    finally:
        browser.close()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
        with open(os.path.join(a.out, "console.log"), "w") as f:
            f.write("\n".join(log) + "\n")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

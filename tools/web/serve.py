#!/usr/bin/env python3
"""Serves the web build's page from loopback with the headers its threads need.

The page's threads share memory (SharedArrayBuffer), which browsers allow only in a
cross-origin isolated page: every response carries
    Cross-Origin-Opener-Policy: same-origin
    Cross-Origin-Embedder-Policy: require-corp
    Cross-Origin-Resource-Policy: same-origin
Usage: serve.py [--port N] [--root DIR]   (default port 8025, root build/web/dist)
"""
import argparse
import functools
import http.server
import os


class IsolatedHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
    }

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        pass  # quiet: the page's own console says what matters


def make_server(root, port):
    handler = functools.partial(IsolatedHandler, directory=root)
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8025)
    parser.add_argument("--root", default=os.path.join(here, "..", "..", "build", "web", "dist"))
    a = parser.parse_args()
    if not os.path.isfile(os.path.join(a.root, "index.html")):
        raise SystemExit(f"serve.py: no page in {a.root}: run `make web` first")
    server = make_server(a.root, a.port)
    print(f"Pillion: http://127.0.0.1:{a.port}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Serves the web page on 127.0.0.1 until interrupted, and prints its URL.

    serve.py SITE [PORT]       (PORT 0, or none, takes a free one)

A file with a FILE.gz beside it goes out gzip-encoded to a browser that
accepts that; everything else as it is."""
import functools
import http.server
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import cli  # noqa: E402


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript",
                             ".gz": "application/gzip", ".json": "application/json",
                             ".img": "application/octet-stream", ".bin": "application/octet-stream"})

    def send_head(self):
        path = self.translate_path(self.path)
        packed = path + ".gz"
        if ("gzip" in self.headers.get("Accept-Encoding", "") and os.path.isfile(path)
                and os.path.isfile(packed)):
            with open(packed, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            return _Body(body)
        return super().send_head()

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")   # a rebuilt page is seen at once
        super().end_headers()

    def log_message(self, fmt, *args):
        pass        # the URL is all a user needs to see


class _Body:
    """What send_head hands to copyfile: the encoded bytes."""

    def __init__(self, data):
        self.data = data

    def read(self, n=-1):
        data, self.data = self.data, b""
        return data

    def close(self):
        pass


def main():
    p = cli.parser(__doc__, "serve.py")
    p.add_argument("site", metavar="SITE")
    p.add_argument("port", metavar="PORT", nargs="?", type=int, default=0)
    args = p.parse_args()
    site, port = os.path.abspath(args.site), args.port
    if not os.path.isfile(os.path.join(site, "index.html")):
        sys.exit("serve.py: %s holds no index.html (build the page first: make web)" % site)
    handler = functools.partial(Handler, directory=site)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as e:
        sys.exit("serve.py: cannot listen on 127.0.0.1:%d: %s (WEB_PORT=N takes another port)"
                 % (port, e.strerror))
    print("Vantrell in a browser: http://127.0.0.1:%d/  (Ctrl+C stops the server)"
          % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()

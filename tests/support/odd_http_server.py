#!/usr/bin/env python3
"""A web server on loopback that answers the way badly behaved or unusual servers do.

  odd_http_server.py ROOT PORT

Serves the files below ROOT; the first path component picks how (the query is ignored):
  /<file>            plainly, with its Content-Length
  /html/<any>        a 200 HTML page for every path, as a captive portal does
  /htmlflat/<any>    the same with a page of one line and no spaces
  /cut/<file>        a Content-Length 10 bytes short of the file, and then the whole file
  /long/<file>       a Content-Length 100 bytes more than the file, and the file
  /trickle/<file>    files.txt plainly; any other file at about 2.5 bytes a second
  /gzip/<file>       always gzip-encoded (Content-Encoding: gzip), whatever the client asked
  /deflate/<file>    always deflate-encoded (zlib stream)
  /chunked/<file>    in chunks of 7 bytes, without a length
  /redirect/<file>   a 302 to /<file>
  /badrange/<file>   with ETag "fixed"; a Range request gets a 206 of the whole file from byte 0
"""
import gzip
import http.server
import os
import sys
import time
import zlib

ROOT = os.path.abspath(sys.argv[1])
PORTAL = (b"<!DOCTYPE html>\n<html>\n<head><title>Welcome</title></head>\n"
          b"<body>\n<p>Please sign in to use the network.</p>\n</body>\n</html>\n")
PORTAL_FLAT = b"<html><body>Welcome!Pleasesignin.</body></html>"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def head(self, status, headers):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True

    def do_GET(self):
        path = self.path.split("?", 1)[0].lstrip("/")
        mode, _, rest = path.partition("/")
        if mode not in ("html", "htmlflat", "cut", "long", "trickle", "gzip", "deflate", "chunked", "redirect", "badrange"):
            mode, rest = "", path
        if mode in ("html", "htmlflat"):
            page = PORTAL if mode == "html" else PORTAL_FLAT
            self.head(200, [("Content-Type", "text/html"), ("Content-Length", str(len(page)))])
            self.wfile.write(page)
            return
        if mode == "redirect":
            self.head(302, [("Location", "/" + rest), ("Content-Length", "0")])
            return
        file = os.path.realpath(os.path.join(ROOT, rest))
        if not file.startswith(ROOT + os.sep) or not os.path.isfile(file):
            self.head(404, [("Content-Length", "0")])
            return
        body = open(file, "rb").read()
        if mode == "cut":
            self.head(200, [("Content-Length", str(max(len(body) - 10, 0)))])
            self.wfile.write(body)
        elif mode == "long":
            self.head(200, [("Content-Length", str(len(body) + 100))])
            self.wfile.write(body)
        elif mode == "trickle" and rest != "files.txt":
            self.head(200, [("Content-Length", str(len(body)))])
            for i in range(len(body)):
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
                time.sleep(0.4)
        elif mode in ("gzip", "deflate"):
            packed = gzip.compress(body) if mode == "gzip" else zlib.compress(body)
            self.head(200, [("Content-Encoding", mode), ("Content-Length", str(len(packed)))])
            self.wfile.write(packed)
        elif mode == "badrange":
            headers = [("ETag", '"fixed"'), ("Content-Length", str(len(body)))]
            if self.headers.get("Range"):
                self.head(206, headers + [("Content-Range", "bytes 0-%d/%d" % (len(body) - 1, len(body)))])
            else:
                self.head(200, headers)
            self.wfile.write(body)
        elif mode == "chunked":
            self.head(200, [("Transfer-Encoding", "chunked")])
            for i in range(0, len(body), 7):
                piece = body[i:i + 7]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.head(200, [("Content-Length", str(len(body)))])
            self.wfile.write(body)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


Server(("127.0.0.1", int(sys.argv[2])), Handler).serve_forever()

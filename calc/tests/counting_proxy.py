"""A loopback HTTP proxy in front of tnv serve that counts the requests it passes on, so a
test can tell how many requests a sheet cost without touching the server."""
import http.client
import http.server
import threading
import urllib.parse


class CountingProxy:
    def __init__(self, target_port):
        self.target_port = target_port
        self.lock = threading.Lock()
        self.requests = []  # (path, query) of every request, in order
        self.down = False  # True: requests are counted, then the connection is closed unanswered
        proxy = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                with proxy.lock:
                    proxy.requests.append((url.path, url.query))
                if proxy.down:
                    self.close_connection = True
                    return
                upstream = http.client.HTTPConnection("127.0.0.1", proxy.target_port, timeout=30)
                try:
                    upstream.request("GET", self.path)
                    reply = upstream.getresponse()
                    body = reply.read()
                    self.send_response(reply.status)
                    for name, value in reply.getheaders():
                        if name.lower() not in ("connection", "content-length", "transfer-encoding"):
                            self.send_header(name, value)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                finally:
                    upstream.close()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path=""):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def mark(self):
        """A position in the request log, for since()."""
        with self.lock:
            return len(self.requests)

    def since(self, mark, path):
        """The queries of the requests for path made after mark."""
        with self.lock:
            return [q for p, q in self.requests[mark:] if p == path]

    def stop(self):
        self.server.shutdown()
        self.server.server_close()

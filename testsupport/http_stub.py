"""A one-answer HTTP server for tests, on 127.0.0.1 and a port the system picks.

Prints the port on its first line of output. Every request is logged to the log file as
lines "R method path", "H name: value" per header, "B hex-of-body", "F hex-key hex-value" per
form field (parse_qsl, blanks kept, Latin-1 so each byte is one character), then "E".
Answers every request with --status and the bytes of --body-file. With --hold the answer
waits for a line on standard input after --hold-after bytes of the body have been sent. With
--keep-open the connection stays open after the whole answer until such a line comes, as a
server that keeps connections alive does. With --short-by the body announced is that many
bytes longer than the one sent, as from a server that fails in the middle of its answer.
"""
import argparse
import http.server
import sys
import urllib.parse

parser = argparse.ArgumentParser()
parser.add_argument("--log", required=True)
parser.add_argument("--status", type=int, default=200)
parser.add_argument("--body-file")
parser.add_argument("--hold", action="store_true")
parser.add_argument("--hold-after", type=int, default=0)
parser.add_argument("--keep-open", action="store_true")
parser.add_argument("--short-by", type=int, default=0)
options = parser.parse_args()

body = b""
if options.body_file:
    with open(options.body_file, "rb") as f:
        body = f.read()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def record(self):
        length = int(self.headers.get("Content-Length") or 0)
        data = self.rfile.read(length) if length else b""
        lines = ["R %s %s" % (self.command, self.path)]
        lines += ["H %s: %s" % (name, value) for name, value in self.headers.items()]
        lines.append("B " + data.hex())
        for key, value in urllib.parse.parse_qsl(data.decode("latin-1"), keep_blank_values=True,
                                                 encoding="latin-1"):
            lines.append("F %s %s" % (key.encode("latin-1").hex(), value.encode("latin-1").hex()))
        lines.append("E")
        with open(options.log, "a") as log:
            log.write("\n".join(lines) + "\n")

    def answer(self):
        self.record()
        self.send_response(options.status)
        self.send_header("Content-Length", str(len(body) + options.short_by))
        self.end_headers()
        sent = 0
        if options.hold:
            sent = min(options.hold_after, len(body))
            self.wfile.write(body[:sent])
            self.wfile.flush()
            sys.stdin.readline()
        try:
            self.wfile.write(body[sent:])
            self.wfile.flush()
        except OSError:
            pass
        if options.keep_open:
            sys.stdin.readline()

    do_GET = answer
    do_POST = answer


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()

#!/usr/bin/env python3
"""Scripted local HTTP, TLS and proxy server for the tests (standard library only).

Started by testing/TestServer.cpp. Listens on 127.0.0.1 with an ephemeral port and talks to
its parent through its stdin and stdout, one line per message, byte strings hex-encoded:

  stdout  "port N"                  once, when listening
          "ack"                     after each "enqueue"
          "count N"                 after each "count": connections accepted so far
          "fault"                   a handler failed; the traceback is on stderr
          "request L T U B N1 V1 ..." for every request received: request line, tunnel target,
                                    "1" when no answer was queued (it got a 599), body, then
                                    the header names and values, fields separated by tabs
  stdin   "enqueue S..."            queue an answer; each step is "send:HEX", "close", "reset"
                                    or "stall", separated by tabs
          "count"
          end of input              exit; status 1 when a handler failed unexpectedly

With --answer-forever FILE every request gets the bytes of FILE as its answer (the connection
stays open) and nothing needs to be queued: a fixed service for benchmarks.
"""
import argparse
import collections
import os
import queue
import select
import socket
import ssl
import struct
import sys
import threading
import traceback

# How long a stalled answer waits for the client to go away before giving up: only a safety
# limit so that a broken test cannot hang the server forever.
STALL_LIMIT_SECONDS = 300
NO_ANSWER = [("send", b"HTTP/1.1 599 No Answer Queued\r\nContent-Length: 0\r\n\r\n"),
             ("close", b"")]
PROXY_REFUSAL = [("send", b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                          b"Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n\r\n"),
                 ("close", b"")]


class Parent:
    """The fixture at the other end of stdin and stdout: the answers it queued, the events
    written back to it."""

    def __init__(self, forever=None):
        self.answers = collections.deque()
        self.forever = [("send", forever)] if forever is not None else None
        self.lock = threading.Lock()
        self.connections = 0
        self.failed = False
        # Handlers never block on a full stdout pipe: a writer thread drains this queue.
        self.events = queue.SimpleQueue()
        threading.Thread(target=self._write_events, daemon=True).start()

    def _write_events(self):
        while True:
            line = self.events.get()
            sys.stdout.write(line + "\n")
            sys.stdout.flush()

    def emit(self, *fields):
        self.events.put("\t".join(fields))

    def next_answer(self):
        if self.forever is not None:
            return self.forever
        with self.lock:
            return self.answers.popleft() if self.answers else None

    def connection_accepted(self):
        with self.lock:
            self.connections += 1

    def serve_commands(self):
        for line in sys.stdin:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "enqueue":
                with self.lock:
                    self.answers.append([parse_step(f) for f in fields[1:]])
                self.emit("ack")
            elif fields[0] == "count":
                with self.lock:
                    count = self.connections
                self.emit("count", str(count))
            else:
                raise ValueError("unknown command: " + line)


def parse_step(field):
    kind, _, data = field.partition(":")
    if kind not in ("send", "close", "reset", "stall"):
        raise ValueError("unknown step: " + field)
    return kind, bytes.fromhex(data)


class Connection:
    """One client connection with its unread bytes (kept for the next request)."""

    def __init__(self, sock):
        self.sock = sock
        self.buffer = b""

    def read_head(self):
        while b"\r\n\r\n" not in self.buffer:
            data = self.sock.recv(65536)
            if not data:
                return None
            self.buffer += data
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        return head

    def read_exactly(self, size):
        while len(self.buffer) < size:
            data = self.sock.recv(65536)
            if not data:
                raise ConnectionError("client closed inside a request body")
            self.buffer += data
        body, self.buffer = self.buffer[:size], self.buffer[size:]
        return body

    def read_request(self):
        """Returns (request line, [(name, value)], body), or None when the client closed."""
        head = self.read_head()
        if head is None:
            return None
        lines = head.split(b"\r\n")
        headers = []
        for line in lines[1:]:
            name, _, value = line.partition(b":")
            headers.append((name, value.strip(b" \t")))
        length = next((int(v) for n, v in headers if n.lower() == b"content-length"), 0)
        return lines[0], headers, self.read_exactly(length)


def record(parent, request, tunnel_target, unanswered):
    line, headers, body = request
    fields = [line.hex(), tunnel_target.hex(), "1" if unanswered else "0", body.hex()]
    for name, value in headers:
        fields += [name.hex(), value.hex()]
    parent.emit("request", *fields)


def run_steps(sock, steps):
    """Runs an answer's steps; returns False when the connection is finished."""
    for kind, data in steps:
        if kind == "send":
            sock.sendall(data)
        elif kind == "close":
            close_cleanly(sock)
            return False
        elif kind == "reset":
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            sock.close()
            return False
        elif kind == "stall":
            sock.settimeout(STALL_LIMIT_SECONDS)
            try:
                while sock.recv(65536):
                    pass
            finally:
                sock.close()
            return False
    return True


def close_cleanly(sock):
    if isinstance(sock, ssl.SSLSocket):
        # Send close_notify, but do not wait for the client's: it may never come.
        sock.setblocking(False)
        while True:
            try:
                sock.unwrap()
                break
            except ssl.SSLWantWriteError:
                select.select([], [sock], [], STALL_LIMIT_SECONDS)
            except (ssl.SSLWantReadError, OSError):
                break
    try:
        sock.shutdown(socket.SHUT_WR)
    except OSError:
        pass
    sock.close()


def answer_request(parent, sock, request, tunnel_target):
    """Records the request and runs the next queued answer; False when the connection ended."""
    steps = parent.next_answer()
    record(parent, request, tunnel_target, steps is None)
    return run_steps(sock, steps or NO_ANSWER)


def serve_requests(parent, conn, tunnel_target=b""):
    while True:
        request = conn.read_request()
        if request is None:
            conn.sock.close()
            return
        if not answer_request(parent, conn.sock, request, tunnel_target):
            return


def serve_proxy(parent, conn, tunnel_context, refuse_connect):
    """Absolute-form requests are answered directly; a CONNECT turns the connection into a
    TLS tunnel that this proxy ends itself."""
    while True:
        request = conn.read_request()
        if request is None:
            conn.sock.close()
            return
        line = request[0]
        if not line.startswith(b"CONNECT "):
            if not answer_request(parent, conn.sock, request, b""):
                return
            continue
        record(parent, request, b"", False)
        if refuse_connect:
            run_steps(conn.sock, PROXY_REFUSAL)
            return
        conn.sock.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        tls = tunnel_context.wrap_socket(conn.sock, server_side=True)
        serve_requests(parent, Connection(tls), line.split(b" ")[1])
        return


def handle(parent, sock, kind, context):
    try:
        if kind in ("proxy", "proxy-refusing"):
            serve_proxy(parent, Connection(sock), context, kind == "proxy-refusing")
        elif context is not None:
            serve_requests(parent, Connection(context.wrap_socket(sock, server_side=True)))
        else:
            serve_requests(parent, Connection(sock))
    except OSError:
        # Clients that hang up, reset or refuse the certificate are part of the tests.
        sock.close()
    except Exception:  # a fault of this server: the test fails at once with the traceback
        traceback.print_exc()
        sys.stderr.flush()
        parent.failed = True
        parent.emit("fault")
        sock.close()


def tls_context(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    context.set_alpn_protocols(["http/1.1"])
    return context


def accept_forever(parent, listener, kind, context):
    while True:
        sock, _ = listener.accept()
        # Without Nagle's delay every Send is on the wire at once, also when a Reset follows
        # (a reset drops whatever is still queued).
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        parent.connection_accepted()
        threading.Thread(target=handle, args=(parent, sock, kind, context), daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kind", required=True, choices=["http", "tls", "proxy", "proxy-refusing"])
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--answer-forever", metavar="FILE")
    args = parser.parse_args()
    forever = None
    if args.answer_forever is not None:
        with open(args.answer_forever, "rb") as answer:
            # A memoryview lets every send hand the same bytes to the socket without a copy.
            forever = memoryview(answer.read())

    context = tls_context(args.cert, args.key) if args.kind != "http" else None
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    parent = Parent(forever)
    parent.emit("port", str(listener.getsockname()[1]))
    threading.Thread(target=accept_forever, args=(parent, listener, args.kind, context),
                     daemon=True).start()
    try:
        parent.serve_commands()
    except Exception:
        traceback.print_exc()
        parent.failed = True
    sys.stderr.flush()
    os._exit(1 if parent.failed else 0)


if __name__ == "__main__":
    main()

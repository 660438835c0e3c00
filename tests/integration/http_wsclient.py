"""A small WebSocket client for the integration tests (Python 3 standard library).

It speaks the client side of the protocol by hand: the opening handshake with its
key check, masked frames of any length, fragmented messages, ping and close.
Every read has a time limit, so a test never hangs.
"""

import base64
import hashlib
import os
import socket
import struct

GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"

CONTINUATION, TEXT, BINARY, CLOSE, PING, PONG = 0x0, 0x1, 0x2, 0x8, 0x9, 0xA


class HandshakeRefused(Exception):
    """The server answered the handshake with an HTTP status other than 101."""

    def __init__(self, status, headers, body):
        super().__init__(f"handshake refused with {status}")
        self.status = status
        self.headers = headers
        self.body = body


class ConnectionClosed(Exception):
    """The server closed the TCP connection."""


def accept_value(key):
    return base64.b64encode(hashlib.sha1((key + GUID).encode()).digest()).decode()


def read_head(sock, buffer=b""):
    """Reads an HTTP response head; returns its status, its headers as (name, value)
    pairs and the bytes that came after it."""
    while b"\r\n\r\n" not in buffer:
        chunk = sock.recv(4096)
        if not chunk:
            raise ConnectionClosed("closed during the handshake")
        buffer += chunk
    head, rest = buffer.split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split(" ")[1])
    headers = [tuple(part.strip() for part in line.split(":", 1)) for line in lines[1:]]
    return status, headers, rest


def _header(headers, name):
    for key, value in headers:
        if key.lower() == name.lower():
            return value
    return None


class WebSocket:
    def __init__(self, sock, buffered):
        self.sock = sock
        self._buffer = buffered

    @classmethod
    def connect(cls, port, path="/pcname", origin=None, timeout=10.0):
        """Opens a connection; raises HandshakeRefused when the server says no."""
        sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        lines = [f"GET {path} HTTP/1.1", f"Host: 127.0.0.1:{port}", "Upgrade: websocket",
                 "Connection: Upgrade", f"Sec-WebSocket-Key: {key}", "Sec-WebSocket-Version: 13"]
        if origin is not None:
            lines.append(f"Origin: {origin}")
        sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
        status, headers, rest = read_head(sock)
        if status != 101:
            length = int(_header(headers, "Content-Length") or 0)
            while len(rest) < length:
                chunk = sock.recv(4096)
                if not chunk:
                    break
                rest += chunk
            sock.close()
            raise HandshakeRefused(status, headers, rest)
        if _header(headers, "Sec-WebSocket-Accept") != accept_value(key):
            sock.close()
            raise AssertionError(f"wrong Sec-WebSocket-Accept in {headers}")
        return cls(sock, rest)

    def close_socket(self):
        self.sock.close()

    # -- sending -------------------------------------------------------------------

    def send_frame(self, opcode, payload=b"", fin=True):
        """Sends one frame, masked as a client must."""
        if isinstance(payload, str):
            payload = payload.encode("utf-8")
        first = (0x80 if fin else 0) | opcode
        n = len(payload)
        if n < 126:
            head = struct.pack("!BB", first, 0x80 | n)
        elif n < 1 << 16:
            head = struct.pack("!BBH", first, 0x80 | 126, n)
        else:
            head = struct.pack("!BBQ", first, 0x80 | 127, n)
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(head + mask + masked)

    def send_text(self, text):
        self.send_frame(TEXT, text)

    def send_close(self, code=1000, reason=b""):
        self.send_frame(CLOSE, struct.pack("!H", code) + reason)

    # -- receiving -----------------------------------------------------------------

    def _read_exactly(self, n):
        while len(self._buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionClosed("closed by the server")
            self._buffer += chunk
        data, self._buffer = self._buffer[:n], self._buffer[n:]
        return data

    def recv_frame(self):
        """The next frame as (fin, opcode, payload). Server frames are never masked."""
        first, second = self._read_exactly(2)
        if second & 0x80:
            raise AssertionError("the server masked a frame")
        n = second & 0x7F
        if n == 126:
            (n,) = struct.unpack("!H", self._read_exactly(2))
        elif n == 127:
            (n,) = struct.unpack("!Q", self._read_exactly(8))
        return bool(first & 0x80), first & 0x0F, self._read_exactly(n)

    def recv_message(self):
        """The next message as (opcode, payload), fragments joined; control frames
        come back as they are."""
        fin, opcode, payload = self.recv_frame()
        while not fin and opcode not in (CLOSE, PING, PONG):
            fin, _, more = self.recv_frame()
            payload += more
        return opcode, payload

    def recv_text(self):
        opcode, payload = self.recv_message()
        if opcode != TEXT:
            raise AssertionError(f"expected a text message, got opcode {opcode}")
        return payload.decode("utf-8")

    def wait_closed(self):
        """True when the server closes the TCP connection (within the socket's
        timeout), reading and dropping anything before that."""
        try:
            while self.sock.recv(4096):
                pass
            return True
        except ConnectionResetError:
            return True
        except socket.timeout:
            return False

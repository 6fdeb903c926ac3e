#!/usr/bin/python3
"""A TLS front for the tests' own HTTP server (httptestserver.cpp).

Takes TLS connections on a free port of 127.0.0.1 and passes the bytes of each one to and from the
plain server on the given port, so that the plain server answers HTTPS requests. Prints
"HTTPS <port>" and "READY". Arguments: CERT KEY BACKEND_PORT.
"""
import select
import socket
import ssl
import sys
import threading


def serve(conn, context, backend):
    conn.settimeout(20)
    try:
        tls = context.wrap_socket(conn, server_side=True)
    except (OSError, ssl.SSLError) as error:
        print("handshake failed: %s" % error, file=sys.stderr, flush=True)
        conn.close()
        return
    try:
        plain = socket.create_connection(("127.0.0.1", backend))
    except OSError:
        tls.close()
        return
    client_open = True
    try:
        while True:
            if client_open and tls.pending():
                readable = [tls]
            else:
                watched = [tls, plain] if client_open else [plain]
                readable, _, _ = select.select(watched, [], [], 30)
                if not readable:
                    break
            if tls in readable:
                try:
                    data = tls.recv(65536)
                except (ssl.SSLError, OSError):
                    data = b""
                if data:
                    plain.sendall(data)
                else:
                    client_open = False
                    plain.shutdown(socket.SHUT_WR)
            if plain in readable:
                data = plain.recv(65536)
                if not data:
                    break
                tls.sendall(data)
    except (ssl.SSLError, OSError) as error:
        print("connection ended: %s" % error, file=sys.stderr, flush=True)
    finally:
        tls.close()
        plain.close()


def main():
    cert, key, backend = sys.argv[1], sys.argv[2], int(sys.argv[3])
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("HTTPS %d" % listener.getsockname()[1], flush=True)
    print("READY", flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, context, backend), daemon=True).start()


if __name__ == "__main__":
    main()

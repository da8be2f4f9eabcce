"""A scripted language-server session for the Python tests: initialize,
open one document, wait for its diagnostics, shutdown and exit."""
import json
import re
import subprocess


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def read_message(stream):
    """The next framed message, or None at the end of the stream."""
    length = None
    while True:
        line = stream.readline()
        if not line:
            return None
        if line in (b"\r\n", b"\n"):
            break
        match = re.match(rb"Content-Length: (\d+)", line)
        if match:
            length = int(match.group(1))
    return json.loads(stream.read(length))


def session(command, uri, text, root_uri=None, timeout=120, options=None):
    """Runs the server through a session, with options as the initialization
    options; returns its exit status, the initialize result, the first
    diagnostics published for uri, and the shutdown result."""
    server = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)

    def send(message):
        server.stdin.write(frame(message))
        server.stdin.flush()

    def answer(match):
        while True:
            message = read_message(server.stdout)
            if message is None:
                raise AssertionError("the server ended the session early")
            if match(message):
                return message

    try:
        send({"jsonrpc": "2.0", "id": 1, "method": "initialize",
              "params": {"processId": None, "rootUri": root_uri, "capabilities": {},
                         **({"initializationOptions": options} if options is not None else {})}})
        initialized = answer(lambda m: m.get("id") == 1)["result"]
        send({"jsonrpc": "2.0", "method": "initialized", "params": {}})
        send({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": {
            "uri": uri, "languageId": "jass", "version": 1, "text": text}}})
        published = answer(lambda m: m.get("method") == "textDocument/publishDiagnostics" and
                           m["params"]["uri"] == uri)["params"]["diagnostics"]
        send({"jsonrpc": "2.0", "id": 2, "method": "shutdown", "params": None})
        shut = answer(lambda m: m.get("id") == 2)
        send({"jsonrpc": "2.0", "method": "exit", "params": None})
        server.stdin.close()
        return server.wait(timeout), initialized, published, shut.get("result", shut)
    finally:
        if server.poll() is None:
            server.kill()
            server.wait()
        server.stdout.close()

#!/usr/bin/python3
# Prints one property of every player listening in the folder given (the
# program runs with PARVONEL_MPV_IPC_DIR set to it), one line each, as
# "SOCKET VALUE" in JSON; players that have ended are skipped.
#   mpv-property.py FOLDER PROPERTY
import glob
import json
import socket
import sys

folder, name = sys.argv[1], sys.argv[2]
for path in sorted(glob.glob(folder + "/mpv-*.sock")):
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(2)
            s.connect(path)
            s.sendall(json.dumps({"command": ["get_property", name], "request_id": 1}).encode() + b"\n")
            buffer = b""
            while True:
                chunk = s.recv(4096)
                if not chunk:
                    break
                buffer += chunk
                answers = [json.loads(line) for line in buffer.split(b"\n")[:-1] if line]
                reply = next((a for a in answers if a.get("request_id") == 1), None)
                if reply is not None:
                    print(path.rsplit("/", 1)[-1], json.dumps(reply.get("data")))
                    break
    except (OSError, ValueError):
        continue

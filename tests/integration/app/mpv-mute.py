#!/usr/bin/python3
# Prints the mute property ("true" or "false") of every player listening in
# the folder given (the program runs with PARVONEL_MPV_IPC_DIR set to it),
# one line each; players that have ended are skipped.
#   mpv-mute.py FOLDER
import glob
import json
import socket
import sys

for path in sorted(glob.glob(sys.argv[1] + "/mpv-*.sock")):
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(2)
            s.connect(path)
            s.sendall(b'{"command": ["get_property", "mute"], "request_id": 1}\n')
            buffer = b""
            while True:
                chunk = s.recv(4096)
                if not chunk:
                    break
                buffer += chunk
                answers = [json.loads(line) for line in buffer.split(b"\n")[:-1] if line]
                reply = next((a for a in answers if a.get("request_id") == 1), None)
                if reply is not None:
                    print("true" if reply.get("data") else "false")
                    break
    except (OSError, ValueError):
        continue

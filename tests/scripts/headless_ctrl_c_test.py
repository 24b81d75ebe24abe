#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The headless run as a person at a terminal has it: scripts/with-xvfb and scripts/run-headless
# on a pseudo-terminal of their own, Ctrl+C typed once the readouts are coming. The terminal
# sends the interrupt to its whole foreground process group; the program must close in order
# (exit code 0, said in the run's last line) and the private X server must not die under it.
# Usage: headless_ctrl_c_test.py SOURCE-DIR PATH-TO-TORVANE
import os
import pty
import select
import sys
import time

source, program = sys.argv[1], sys.argv[2]
command = ["bash", os.path.join(source, "scripts/with-xvfb"),
           "bash", os.path.join(source, "scripts/run-headless"), program]


def read_until(fd, done, seconds):
    """Reads the terminal until done(text) holds, the child closes it, or time runs out."""
    text = b""
    end = time.monotonic() + seconds
    while not done(text) and time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # the child side is closed
                break
            if not chunk:
                break
            text += chunk
    return text


pid, fd = pty.fork()
if pid == 0:
    os.execvp(command[0], command)

out = read_until(fd, lambda t: t.count(b"rpm") >= 2, 30)
os.write(fd, b"\x03")  # Ctrl+C, as the terminal's line discipline turns it into SIGINT
out += read_until(fd, lambda t: False, 30)
_, status = os.waitpid(pid, 0)
text = out.decode(errors="replace").replace("\r\n", "\n")
print(text, end="")

failures = []
if b"rpm" not in out:
    failures.append("no readout line before Ctrl+C")
if "Ctrl+C stops" not in text:
    failures.append("the readout lines do not say how to stop")
if "connection to the X server was lost" in text:
    failures.append("the X server died under the program")
if "run-headless: Torvane closed in order, exit code 0\n" not in text:
    failures.append("the run does not report an orderly close")
if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
    failures.append("the run ended with status %d, not exit code 0" % status)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)

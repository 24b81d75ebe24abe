#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The headless run as a person at a terminal has it, each on a pseudo-terminal of its own with
# no DISPLAY: scripts/with-xvfb with scripts/run-headless, and the README's first command
# (sh make.sh run, with a stand-in make that records its arguments and a build folder holding
# the built program), each ended by Ctrl+C typed once the readouts are coming. The terminal
# sends the interrupt to its whole foreground process group; the program must close in order
# (exit code 0, said in the run's last line), the private X server must not die under it, and
# nothing may report an interrupt of its own. Also the README's command with SECONDS=2, which
# must end by itself in the same order.
# Usage: headless_ctrl_c_test.py SOURCE-DIR PATH-TO-TORVANE
import os
import pty
import select
import sys
import tempfile
import time

source, program = sys.argv[1], sys.argv[2]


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


def run(command, env, ctrl_c):
    """The command on a terminal of its own: its output and its wait status."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe(command[0], command, env)
    out = b""
    if ctrl_c:
        out = read_until(fd, lambda t: t.count(b"rpm") >= 2, 30)
        os.write(fd, b"\x03")  # Ctrl+C, as the terminal's line discipline turns it into SIGINT
    out += read_until(fd, lambda t: False, 30)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return out.decode(errors="replace").replace("\r\n", "\n"), status


def check(name, text, status):
    failures = []
    if "rpm" not in text:
        failures.append("no readout line")
    if "Ctrl+C stops" not in text:
        failures.append("the readout lines do not say how to stop")
    if "connection to the X server was lost" in text:
        failures.append("the X server died under the program")
    if "run-headless: Torvane closed in order, exit code 0\n" not in text:
        failures.append("the run does not report an orderly close")
    if "Interrupt" in text or "***" in text:
        failures.append("something reported an interrupt of its own")
    if os.WIFSIGNALED(status):
        failures.append("the run was killed by signal %d" % os.WTERMSIG(status))
    elif os.WEXITSTATUS(status) != 0:
        failures.append("the run ended with exit code %d" % os.WEXITSTATUS(status))
    return ["%s: %s" % (name, f) for f in failures]


env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
tmp = tempfile.TemporaryDirectory()
# The README's command finds the built program in its build folder and builds through a make
# that only records what it was asked; install-deps only says what it would install.
os.makedirs(os.path.join(tmp.name, "build/src"))
os.symlink(os.path.abspath(program), os.path.join(tmp.name, "build/src/torvane"))
os.makedirs(os.path.join(tmp.name, "bin"))
asked = os.path.join(tmp.name, "make-args")
make = os.path.join(tmp.name, "bin/make")
with open(make, "w") as f:
    f.write('#!/bin/sh\necho "$*" >> "%s"\n' % asked)
os.chmod(make, 0o755)
readme_env = dict(env, PATH=os.path.join(tmp.name, "bin") + os.pathsep + env.get("PATH", ""),
                  INSTALL_DEPS_DRY_RUN="1")
build = "BUILD=" + os.path.join(tmp.name, "build")

cases = [
    ("with-xvfb run-headless", ["bash", os.path.join(source, "scripts/with-xvfb"),
                                "bash", os.path.join(source, "scripts/run-headless"), program],
     env, True),
    ("sh make.sh run", ["sh", os.path.join(source, "make.sh"), "run", build], readme_env, True),
    ("sh make.sh run SECONDS=2", ["sh", os.path.join(source, "make.sh"), "run", "SECONDS=2", build],
     readme_env, False),
]
failures = []
for name, command, case_env, ctrl_c in cases:
    text, status = run(command, case_env, ctrl_c)
    print("== %s\n%s" % (name, text), end="")
    failures += check(name, text, status)
with open(asked) as f:
    calls = f.read().splitlines()
if calls != ["torvane " + build, "torvane SECONDS=2 " + build]:
    failures.append("make.sh asked make for %s" % calls)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)

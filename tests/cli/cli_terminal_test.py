#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Progress of the long commands: on standard error while it is a terminal, never on standard
output, and nothing at all when standard error is a pipe; the JSON on standard output is the same
either way. The servers the commands ask are closed ports on 127.0.0.1, so each run ends quickly."""
import json
import os
import pty
import subprocess
import sys
import tempfile

CLI = sys.argv[1]
ERASE = b"\x1b[K"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(args, stderr_is_terminal, env):
    """Runs the CLI with stdout a pipe and stderr a terminal or a pipe; returns (code, out, err)."""
    if not stderr_is_terminal:
        p = subprocess.run([CLI] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           stdin=subprocess.DEVNULL, env=env, timeout=240)
        return p.returncode, p.stdout, p.stderr
    master, slave = pty.openpty()
    with tempfile.TemporaryFile() as out:
        p = subprocess.Popen([CLI] + args, stdout=out, stderr=slave, stdin=subprocess.DEVNULL, env=env)
        os.close(slave)
        err = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal's other side is closed: the program has ended
                break
            if not chunk:
                break
            err += chunk
        os.close(master)
        code = p.wait(timeout=240)
        out.seek(0)
        return code, out.read(), err


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    work = tempfile.mkdtemp()
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=work + "/config", XDG_DATA_HOME=work + "/data",
               XDG_STATE_HOME=work + "/state", LANG="C.UTF-8")
    closed = "http://127.0.0.1:9"  # the discard port: nothing listens there
    engine = work + "/closed.vse"
    write(work + "/engine.json", json.dumps({"MainURL": closed + "/", "Script": closed + "/?q=<%SEARCHKEYWORDS%>"}))
    code, _, err = run(["engine", "write", engine, "--from", work + "/engine.json"], False, env)
    check(code == 0, "engine write: %r" % err)
    write(work + "/links.html", '<a href="%s/a">A</a> <a href="%s/b">B</a>' % (closed, closed))
    os.makedirs(work + "/files")
    for i in range(20):
        write("%s/files/note%d.txt" % (work, i), "a heron by the lake")

    def session():  # validate writes back into its session: a fresh one for each run
        path = tempfile.mktemp(suffix=".vns", dir=work)
        code, _, err = run(["import", "html-links", work + "/links.html", "--session", path], False, env)
        check(code == 0, "import for validate: %r" % err)
        return path

    commands = [
        ("search", lambda: ["search", "--keywords", "heron", "--engine", engine, "--timeout", "5", "--json"],
         b"Searching", 1),
        ("validate", lambda: ["validate", session(), "--timeout", "5", "--json"], b"Validating", 1),
        ("local", lambda: ["local", "--keywords", "heron", "--in", work + "/files", "--json"], b"Searching", 0),
        ("import", lambda: ["import", "html", work + "/links.html", "--session", tempfile.mktemp(dir=work),
                            "--json"], b"Importing", 0),
    ]
    for name, args, word, expected_code in commands:
        outputs = []
        for terminal in (True, False):
            code, out, err = run(args(), terminal, env)
            where = "%s with standard error %s" % (name, "a terminal" if terminal else "a pipe")
            check(code == expected_code, "%s: exit %d, not %d (%r)" % (where, code, expected_code, err))
            check(b"\x1b" not in out and b"\r" not in out, "%s: control characters on standard output" % where)
            try:
                shape = json.loads(out)
                check(shape.get("format") == 1, "%s: no \"format\": 1 in %r" % (where, out[:200]))
                outputs.append(sorted(shape))
            except ValueError:
                failures.append("%s: standard output is not JSON: %r" % (where, out[:200]))
            if terminal:
                check(word in err and ERASE in err, "%s: no progress line: %r" % (where, err[:300]))
                # The line is taken away at the end: the last thing on the terminal is not progress.
                last = err.rsplit(ERASE, 1)[-1]
                check(word not in last, "%s: the progress line stays: %r" % (where, err[-200:]))
            else:
                check(word not in err and b"\x1b" not in err, "%s: progress into a pipe: %r" % (where, err[:300]))
        if len(outputs) == 2:
            check(outputs[0] == outputs[1], "%s: the JSON differs with a terminal: %r" % (name, outputs))

    for f in failures:
        print("FAIL:", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


sys.exit(main())

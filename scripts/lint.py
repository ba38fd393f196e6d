#!/usr/bin/env python3
"""Static checks over the sources with the compile commands of a built folder: clang-tidy over the
core and the command-line tool, clazy's Qt checks over every layer. Any finding fails.

A file found clean is remembered by a key made of the tool, its settings, the file's compile
command and the contents of the file and of every header it includes (from the build's own
dependency records), so that a second run, from any clone, checks only what changed."""

import atexit
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

CLAZY_CHECKS = ",".join([
    # Every lambda given to connect has a context object, connects name signals,
    # no detaching or dangling Qt containers.
    "connect-3arg-lambda", "lambda-in-connect", "connect-non-signal", "old-style-connect",
    "incorrect-emit", "container-anti-pattern", "temporary-iterator", "mutable-container-key",
    "returning-data-from-temporary", "strict-iterators",
])
FINDING = re.compile(r"(warning|error):")
# clazy recognises SIGNAL()/SLOT() only in the form they take without QT_NO_DEBUG.
CLAZY_ARGS = ["--extra-arg=-UQT_NO_DEBUG"]
# clang 22 flags libstdc++ 12's own use of get_temporary_buffer inside std::stable_sort; a deprecated
# call in our code still fails the build, where GCC's -Wall and -Werror see it.
TIDY_ARGS = ["--extra-arg=-Wno-deprecated-declarations"]


def newest_clang_tidy():
    """clang-tidy 20 and later leave system headers out of the checks' walk, which makes them about
    three times faster on sources that include Qt; the distribution's default is older."""
    for name in ("clang-tidy-22", "clang-tidy"):
        if shutil.which(name):
            return name
    return "clang-tidy"


def compiler_args(command):
    """The options of a compile command: no launcher, compiler, output or input."""
    words = shlex.split(command)
    start = next(i for i, w in enumerate(words) if re.search(r"(c\+\+|g\+\+|clang\+\+)(-\d+)?$", w)) + 1
    args, skip = [], False
    for word in words[start:]:
        if skip:
            skip = False
        elif word in ("-o", "-c"):
            skip = True
        elif word != "-Werror":
            args.append(word)
    return args


def clang_of(tool):
    """The clang++ of the LLVM version a tool is built on: a precompiled header is read only by the
    clang that made it."""
    version = re.search(r"LLVM version (\d+)", tool_version(tool))
    return shutil.which(f"clang++-{version.group(1)}") if version else None


def clang_pch(clang, header, command, out_dir, extra):
    """A clang precompiled header of what the build precompiled with GCC, for a tool's clang: it
    halves the tool's time on files that include Qt. None when it cannot be made."""
    if not clang:
        return None
    out = os.path.join(out_dir, hashlib.sha256((clang + header).encode()).hexdigest()[:16] + ".pch")
    # The same macros as the tool's own command line, whose -U comes after the build's -D.
    argv = [clang, "-x", "c++-header", header, "-o", out] + compiler_args(command) + extra + [
        "-Wno-pragma-system-header-outside-header"]
    return out if subprocess.run(argv, capture_output=True).returncode == 0 else None


def tool_version(tool):
    out = subprocess.run([tool, "--version"], capture_output=True, text=True)
    return out.stdout + out.stderr


def read_deps(build_dir):
    """object path -> list of absolute paths it was compiled from (ninja's deps log)."""
    out = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], capture_output=True, text=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            current = line.split(":", 1)[0]
            deps[current] = []
        elif current is not None:
            deps[current].append(os.path.normpath(os.path.join(build_dir, line.strip())))
    return deps


def without_precompiled_header(command):
    """The compile command without CMake's forced include of a precompiled header."""
    words = command.split()
    kept, skip = [], False
    for i, word in enumerate(words):
        if skip:
            skip = False
        elif word == "-include" and i + 1 < len(words) and "cmake_pch" in words[i + 1]:
            skip = True
        elif word != "-Winvalid-pch":
            kept.append(word)
    return " ".join(kept)


def object_of(command):
    """The object file a compile command writes (the word after -o)."""
    words = command.split()
    return words[words.index("-o") + 1] if "-o" in words else None


class Hasher:
    def __init__(self, root):
        self.root = root
        self.memo = {}

    def path_text(self, path):
        return os.path.relpath(path, self.root) if path.startswith(self.root + os.sep) else path

    def content(self, path):
        if path not in self.memo:
            try:
                with open(path, "rb") as f:
                    self.memo[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                self.memo[path] = "missing"
        return self.memo[path]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    jobs = os.cpu_count() or 2
    cache_dir = os.path.join(os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")), "questrel-lint")
    os.makedirs(cache_dir, exist_ok=True)

    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = json.load(f)
    pch_of = {}
    for e in entries:
        command = e.get("command") or " ".join(e["arguments"])
        header = re.search(r"-include (\S*cmake_pch\.hxx)", command)
        if header:
            pch_of[os.path.normpath(os.path.join(e["directory"], e["file"]))] = header.group(1)
        e["command"] = without_precompiled_header(command)
        e.pop("arguments", None)
    commands = {os.path.normpath(os.path.join(e["directory"], e["file"])): e for e in entries}
    # The tools are clang: they read the sources as they are, without GCC's precompiled headers.
    lint_db = tempfile.mkdtemp(prefix="questrel-lint-")
    atexit.register(shutil.rmtree, lint_db, True)
    with open(os.path.join(lint_db, "compile_commands.json"), "w") as f:
        json.dump(entries, f)
    tracked = subprocess.run(["git", "ls-files", "src/*.cpp"], cwd=root, capture_output=True, text=True).stdout.split()
    sources = [os.path.join(root, s) for s in tracked]
    deps = read_deps(build_dir)
    hasher = Hasher(root)

    with open(os.path.join(root, ".clang-tidy"), "rb") as f:
        tidy_config = f.read().decode()
    tidy = newest_clang_tidy()
    tools = [
        ("clang-tidy", tool_version(tidy) + tidy_config + " ".join(TIDY_ARGS),
         lambda src: [tidy, "-p", lint_db, "--quiet"] + TIDY_ARGS + pch_args("clang-tidy", src) + [src],
         re.compile(r"/src/(core|cli)/"), clang_of(tidy), [a.split("=", 1)[1] for a in TIDY_ARGS]),
        ("clazy", tool_version("clazy-standalone") + CLAZY_CHECKS + " ".join(CLAZY_ARGS),
         lambda src: ["clazy-standalone", "-checks=" + CLAZY_CHECKS, "-p", lint_db] + CLAZY_ARGS
         + pch_args("clazy", src) + [src],
         re.compile(r"/src/"), clang_of("clazy-standalone"), [a.split("=", 1)[1] for a in CLAZY_ARGS]),
    ]

    def key_of(tool, settings, src):
        entry = commands[src]
        h = hashlib.sha256()
        h.update(tool.encode() + b"\0" + settings.encode() + b"\0")
        command = entry["command"]
        h.update(command.replace(build_dir, "<build>").replace(root, "<root>").encode() + b"\0")
        files = deps.get(object_of(command))
        if not files:
            return None  # not built: no record of what it includes, so always check it
        # In the order of the names as the key spells them, so that where the clone lies does not
        # change the order.
        own = sorted({hasher.path_text(p): p for p in files if "cmake_pch" not in p}.items())
        for _, path in [(None, src)] + own:
            h.update(hasher.path_text(path).encode() + b"\0" + hasher.content(path).encode() + b"\0")
        return h.hexdigest()

    def check(tool, argv, src):
        run = subprocess.run(argv(src), cwd=root, capture_output=True, text=True)
        findings = [l for l in (run.stdout + run.stderr).splitlines()
                    if FINDING.search(l) and not l.startswith("/usr/")]
        return src, run.returncode, findings, run.stdout + run.stderr

    clang_pchs = {}  # (tool, GCC's header) -> the tool's clang precompiled header, or None

    def pch_args(tool, src):
        pch = clang_pchs.get((tool, pch_of.get(src)))
        return ["--extra-arg=-include-pch", "--extra-arg=" + pch] if pch else []

    failed = False
    for tool, settings, argv, scope, clang, pch_extra in tools:
        todo, keys = [], {}
        for src in sources:
            if not scope.search(src) or src not in commands:
                continue
            key = key_of(tool, settings, src)
            if key and os.path.exists(os.path.join(cache_dir, key)):
                continue
            todo.append(src)
            keys[src] = key
        print(f"{tool}: {len(todo)} files to check", flush=True)
        for header in sorted({pch_of[src] for src in todo if src in pch_of}):
            user = next(src for src in todo if pch_of.get(src) == header)
            clang_pchs[(tool, header)] = clang_pch(clang, header, commands[user]["command"], lint_db, pch_extra)
        log_path = os.path.join(build_dir, tool + ".log")
        with open(log_path, "w") as log, concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            for src, code, findings, output in pool.map(lambda s: check(tool, argv, s), todo):
                log.write(output)
                if findings or (tool == "clang-tidy" and code != 0):
                    failed = True
                    print("\n".join(sorted(set(findings))) or f"{src}: {tool} exited with {code}")
                elif keys[src]:
                    open(os.path.join(cache_dir, keys[src]), "w").close()
        if failed:
            print(f"{tool} found problems (full output: {log_path})")
            return 1
    print("static checks: clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())

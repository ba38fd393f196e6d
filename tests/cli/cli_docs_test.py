#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The manual pages and shell completions the build made from the command table: every command
in them, pages that man reads without a warning, completions that complete; and one version, the
project's, for both programs."""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

CLI, DOCS, VERSION = sys.argv[1:4]
DESKTOP = sys.argv[4] if len(sys.argv) > 4 else ""
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def output(args, env=None):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env,
                          timeout=60)


def commands():
    """The commands as the overall help lists them: "engine show", "search", ..."""
    listed = []
    for line in output([CLI, "--help"]).stdout.splitlines():
        words = line.split()
        if len(words) >= 2 and words[0] == "questrel-cli":
            verb = len(words) >= 3 and re.fullmatch("[a-z]+", words[2])
            listed.append(words[1] + " " + words[2] if verb else words[1])
    return listed


def bash_complete(script, words):
    """The completions bash offers for the last of `words` (the command line so far)."""
    line = " ".join("'%s'" % w for w in words)
    probe = 'source "%s"; COMP_WORDS=(%s); COMP_CWORD=%d; _questrel_cli; printf "%%s\\n" "${COMPREPLY[@]}"' % (
        script, line, len(words) - 1)
    return output(["bash", "-c", probe]).stdout.split()


def main():
    names = commands()
    check(len(names) >= 10, "the overall help lists too few commands: %r" % names)

    # The versions agree with the project's.
    check(output([CLI, "--version"]).stdout.strip() == "questrel-cli " + VERSION, "questrel-cli --version")
    if DESKTOP:
        shown = output([DESKTOP, "--version"], env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout.strip()
        check(shown == "questrel " + VERSION, "questrel --version says %r" % shown)

    # The manual pages: every command, and man has nothing to say about the page's roff.
    for program in ("questrel", "questrel-cli"):
        page = os.path.join(DOCS, "man1", program + ".1.gz")
        with gzip.open(page, "rt", encoding="utf-8") as f:
            text = f.read()
        check(text.startswith(".TH %s 1" % program.upper()), "%s: no title line" % page)
        check('"Questrel %s"' % VERSION in text, "%s: not of version %s" % (page, VERSION))
        if program == "questrel-cli":
            for name in names:
                check('.SS "%s"' % name in text, "%s does not describe %s" % (page, name))
        if shutil.which("man"):
            shown = output(["man", "--warnings", "-E", "UTF-8", "-l", page],
                           env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
            check(shown.returncode == 0 and not shown.stderr.strip(), "man %s: %s" % (page, shown.stderr))
            plain = re.sub(".\b", "", shown.stdout)  # bold and underline as overstrikes
            check("SYNOPSIS" in plain, "man %s shows no synopsis" % page)

    # bash: commands, verbs, options, and files or folders where a value is one.
    bash = os.path.join(DOCS, "completions", "questrel-cli.bash")
    first_words = bash_complete(bash, ["questrel-cli", "se"])
    check(first_words == ["search", "session"], "bash completes 'se' to %r" % first_words)
    check(bash_complete(bash, ["questrel-cli", "engine", ""]) == ["show", "stats", "test", "wake", "write"],
          "bash completes the engine verbs to %r" % bash_complete(bash, ["questrel-cli", "engine", ""]))
    options = bash_complete(bash, ["questrel-cli", "search", "--"])
    for option in ("--keywords", "--category", "--engine", "--data-dir", "--json", "--help"):
        check(option in options, "bash does not offer %s for search: %r" % (option, options))
    check("--json" not in bash_complete(bash, ["questrel-cli", "engine", "write", "--"]),
          "engine write has no --json")
    check(bash_complete(bash, ["questrel-cli", "import", "html"]) == ["html", "html-links"],
          "import kinds: %r" % bash_complete(bash, ["questrel-cli", "import", "html"]))
    folder = tempfile.mkdtemp()
    os.mkdir(os.path.join(folder, "subfolder"))
    open(os.path.join(folder, "session.vns"), "w").close()
    check(bash_complete(bash, ["questrel-cli", "search", "--data-dir", folder + "/"]) == [folder + "/subfolder"],
          "a folder option completes folders only")
    check(folder + "/session.vns" in bash_complete(bash, ["questrel-cli", "validate", folder + "/"]),
          "validate's session file is completed")
    check(bash_complete(bash, ["questrel-cli", "search", "--keywords", ""]) == [],
          "a value that is typed is not completed with files")

    # zsh and fish: the scripts parse, where the shells are installed.
    for shell, name in (("zsh", "questrel-cli.zsh"), ("fish", "questrel-cli.fish")):
        script = os.path.join(DOCS, "completions", name)
        with open(script, encoding="utf-8") as f:
            text = f.read()
        for command in names:
            check(command.split()[-1] in text, "%s completion lacks %s" % (shell, command))
        if shutil.which(shell):
            parsed = output([shell, "-n", script])
            check(parsed.returncode == 0, "%s -n %s: %s" % (shell, script, parsed.stderr))

    for f in failures:
        print("FAIL:", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


sys.exit(main())

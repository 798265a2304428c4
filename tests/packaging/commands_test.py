#!/usr/bin/env python3
"""Every program the scripts and tests run comes with what scripts/setup.sh installs.

commands.txt beside this file is the reviewed list of the programs that the scripts (scripts/,
.ci/run) and the tests' own scripts (tests/app, tests/packaging, tests/fixtures, tests/windows) run. The test:
  - reads the files' code (shell without comments and here-documents, Python's one-word strings)
    and takes each word that names a program in the system's PATH: each must be in the list, as a
    program run or as a word that is not run there, so a new program cannot go unnoticed;
  - checks that each listed program still appears in those files, so the list cannot go stale;
  - asks dpkg which package each program comes from: it must be Essential or of priority
    required, or one of scripts/setup.sh's packages (any of its lists) or a package they depend on.

  commands_test.py <source folder>
"""

import glob
import io
import os
import re
import shutil
import subprocess
import sys
import tokenize

# The programs Debian's packages install, not those of /usr/local or a user's own.
SYSTEM_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"
WORD = re.compile(r"(?<![\w./$-])[A-Za-z][\w.+-]*")


def scannedFiles(top):
    # Not scripts/setup.sh: its words are package names, and it installs them through scripts/lib.sh.
    patterns = ["scripts/*.sh", ".ci/run", "tests/app/*.sh", "tests/app/*.py", "tests/app/stand-in-browser/*",
                "tests/packaging/*.sh", "tests/fixtures/*.sh", "tests/windows/*.sh", "tests/windows/*.py"]
    return sorted(f for p in patterns for f in glob.glob(os.path.join(top, p)) if not f.endswith("scripts/setup.sh"))


def shellCode(text):
    """The text without comments and without the bodies of here-documents (Python, JSON, tables)."""
    lines, heredoc = [], None
    for line in text.splitlines():
        if heredoc:
            heredoc = None if line.strip() == heredoc else heredoc
            continue
        lines.append(re.sub(r"(^|\s)#.*$", "", line))
        started = re.search(r"<<-?\s*'?(\w+)'?", lines[-1])
        heredoc = started.group(1) if started else None
    return "\n".join(lines)


def pythonWords(text):
    """Python's strings that are one word: the programs of subprocess's argument lists among them."""
    strings = [t.string.strip("\"'") for t in tokenize.generate_tokens(io.StringIO(text).readline) if t.type == tokenize.STRING]
    return " ".join(s for s in strings if re.fullmatch(r"[\w.+-]+", s))


def readList(path):
    """commands.txt: the programs run, then after "[not run]" the words that only look like programs."""
    run, notRun, current = set(), set(), None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line == "[run]":
                current = run
            elif line == "[not run]":
                current = notRun
            elif line:
                current.add(line.split()[0])
    return run, notRun


def dpkg(*args):
    return subprocess.run(["dpkg-query"] + list(args), capture_output=True, text=True)


def spellings(program):
    """Where to look the program up in dpkg's lists: its path, and the file its links lead to (an
    alternative such as awk belongs to no package itself); with merged /usr, each in both spellings."""
    path = shutil.which(program, path=SYSTEM_PATH)
    if not path:
        return []
    found = []
    for candidate in (path, os.path.realpath(path)):
        other = candidate[4:] if candidate.startswith("/usr/") else "/usr" + candidate
        found += [candidate, other]
    return found


def owners(paths):
    """{path: the package that installed it}, from one dpkg-query run (it loads its database once)."""
    owned = {}
    for line in dpkg("-S", *paths).stdout.splitlines():
        packages, _, path = line.partition(": ")
        if path in paths and not packages.startswith("diversion by"):
            owned[path] = packages.split(",")[0].strip().split(":")[0]
    return owned


def installedClosure(packages):
    """The packages and, installed, whatever they depend on (Depends and Pre-Depends, any alternative)."""
    depends = {}
    for line in dpkg("-W", "-f=${Package}\t${Depends}, ${Pre-Depends}\n").stdout.splitlines():
        package, _, fields = line.partition("\t")
        depends[package] = re.findall(r"(?:^|[,|])\s*([a-z0-9][a-z0-9.+-]+)", fields)
    seen, todo = set(), list(packages)
    while todo:
        package = todo.pop()
        if package not in seen:
            seen.add(package)
            todo += depends.get(package, [])
    return seen


def main():
    top = os.path.abspath(sys.argv[1])
    here = os.path.join(top, "tests", "packaging")
    run, notRun = readList(os.path.join(here, "commands.txt"))
    failures = []

    builtins = set(subprocess.run(["bash", "-c", "compgen -b; compgen -k"], capture_output=True, text=True).stdout.split())
    texts, mentioned = {}, {}
    for path in scannedFiles(top):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        texts[path] = text
        code = pythonWords(text) if path.endswith(".py") else shellCode(text)
        for word in set(WORD.findall(code)):
            if word not in builtins and shutil.which(word, path=SYSTEM_PATH):
                mentioned.setdefault(word, os.path.relpath(path, top))

    for word, path in sorted(mentioned.items()):
        if word not in run and word not in notRun:
            failures.append("%s (in %s) names a program, but commands.txt lists it neither as run nor as not run" % (word, path))

    everything = "\n".join(texts.values())
    for program in sorted(run | notRun):
        if not re.search(r"(?<![\w.+])%s(?![\w+-])" % re.escape(program), everything):
            failures.append("%s is in commands.txt, but no scanned file names it any more" % program)

    setupList = subprocess.run(["bash", os.path.join(top, "scripts", "setup.sh"), "--list", "--benchmarks", "--fuzz", "--hardening", "--windows"],
                               check=True, capture_output=True, text=True).stdout.split()
    installed = installedClosure(setupList)

    owned = owners(sorted({path for program in run for path in spellings(program)}))
    for program in sorted(run):
        package = next((owned[path] for path in spellings(program) if path in owned), None)
        if package is None:
            failures.append("%s: not installed in %s, or no package's" % (program, SYSTEM_PATH))
            continue
        essential, priority = dpkg("-W", "-f=${Essential} ${Priority}", package).stdout.split()[:2]
        if essential == "yes" or priority == "required":
            how = "essential" if essential == "yes" else "priority required"
        elif package in setupList:
            how = "scripts/setup.sh"
        elif package in installed:
            how = "a dependency of scripts/setup.sh's packages"
        else:
            failures.append("%s comes from %s, which scripts/setup.sh does not install" % (program, package))
            continue
        print("%-22s %-26s %s" % (program, package, how))

    for failure in failures:
        print("FAILED: " + failure)
    print("%d programs checked, %d failures" % (len(run), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

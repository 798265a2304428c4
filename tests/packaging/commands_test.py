#!/usr/bin/env python3
"""Every program the scripts and tests run comes with what scripts/setup.sh installs.

commands.txt beside this file is the reviewed list of the programs that the scripts (scripts/,
.ci/run) and the tests' own scripts (tests/app, tests/packaging, tests/fixtures, tests/windows) run. The test:
  - reads the programs where the files run them, not any word that happens to name one: in shell
    (without comments and here-documents), the first word of each command, after pipes, &&, ||, ;,
    and inside $( ), ` `, ( ), <( ), trap's and bash -c's code, past assignments, redirections
    and wrappers (env, nice, timeout, xargs, sudo, exec, find -exec, and the functions and scripts
    of these files that run their arguments, such as step and scripts/with-xvfb.sh), a variable's
    assigned program ("$im"), an array's first element ("${wm[@]}"), a program named by its system
    path or for CMake to run (-DCMAKE_C_COMPILER=clang) or looked up with command -v; in Python,
    the first element of subprocess's and os.exec*'s argument vectors, and their bash -c code;
  - each program run that is in the system's PATH must be in the list, as run or as not run
    (run only from the user's own system), so a new program cannot go unnoticed;
  - each listed program must still be run by those files, so the list cannot go stale;
  - asks dpkg which package each program run comes from: it must be Essential or of priority
    required, or one of scripts/setup.sh's packages (any of its lists) or a package they depend on.

  commands_test.py <source folder>
"""

import ast
import glob
import os
import re
import shutil
import subprocess
import sys

# The programs Debian's packages install, not those of /usr/local or a user's own.
SYSTEM_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"
SYSTEM_BIN = re.compile(r"^(/usr)?/s?bin/([\w.+-]+)$")
PROGRAM_NAME = re.compile(r"^[A-Za-z][\w.+-]*$")
CMAKE_PROGRAM = re.compile(r"^-DCMAKE_\w*(?:COMPILER|LAUNCHER)(?::\w+)?=([A-Za-z][\w.+-]*)$")
ASSIGNMENT = re.compile(r"^(\w+)(\[[^]]*\])?\+?=(.*)$", re.S)

# Words that start a command without being one; and commands whose words are no program (a loop's
# list, a case's word, a test's operands, declarations, whose values are read as assignments).
KEYWORDS = {"if", "then", "else", "elif", "do", "while", "until", "!", "{", "}", "time", "-p"}
NO_COMMAND = {"for", "select", "case", "esac", "fi", "done", "in", "[", "[[", "test", "function"}
DECLARATIONS = {"local", "export", "declare", "readonly", "typeset"}

# Programs that run the command their arguments name: the options that take a value, and how many
# words come before the command (timeout's duration, flock's lock file).
WRAPPERS = {
    "env": ({"-u", "--unset", "-C", "--chdir"}, 0),
    "nice": ({"-n", "--adjustment"}, 0),
    "timeout": ({"-s", "--signal", "-k", "--kill-after"}, 1),
    "xargs": ({"-a", "--arg-file", "-d", "--delimiter", "-E", "-I", "-L", "-n", "--max-args", "-P", "--max-procs",
               "-s", "--max-chars"}, 0),
    "sudo": ({"-u", "--user", "-g", "--group", "-h", "--host", "-p", "--prompt", "-C", "-D", "-r", "-t", "-U"}, 0),
    "exec": ({"-a"}, 0),
    "command": (set(), 0),
    "nohup": (set(), 0),
    "setsid": (set(), 0),
    "stdbuf": ({"-i", "-o", "-e"}, 0),
    "ionice": ({"-c", "-n", "-p"}, 0),
    "time": ({"-o", "--output", "-f", "--format"}, 0),
    "flock": ({"-w", "--timeout", "-E", "--conflict-exit-code"}, 1),
}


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


class Word:
    """A shell word: its text as the shell would pass it when it is literal (no expansion), and as
    written (raw), for "$@", "${array[@]}" and the values of assignments."""

    def __init__(self):
        self.text, self.raw, self.literal = "", "", True

    def isArguments(self, arguments=()):
        """Whether the word is "$@", or "${name[@]}" of an array holding "$@"."""
        raw = self.raw.strip('"')
        return raw in ("$@", "${@}") or any(raw == "${%s[@]}" % name for name in arguments)


class ShellScanner:
    """Shell code as a list of events: ("command", [Word...]) for each simple command in any
    nesting ($( ), ` `, ( ), <( ), an array's elements), without its redirections; ("function",
    name) where a function is defined."""

    def __init__(self, code):
        self.code, self.events = code, []

    def scan(self):
        self.scanFrom(0, None)
        return self.events

    def skipArithmetic(self, i):
        depth = 0
        while i < len(self.code):
            depth += {"(": 1, ")": -1}.get(self.code[i], 0)
            i += 1
            if depth == 0:
                return i
        return i

    def skipParameter(self, i):
        """From "${" to its "}": the raw text and where it ends."""
        depth, j = 0, i + 1
        while j < len(self.code):
            c = self.code[j]
            if c == "\\":
                j += 1
            elif c == "'" and depth > 0:
                j = self.code.find("'", j + 1) if self.code.find("'", j + 1) >= 0 else len(self.code)
            elif c == "{":
                depth += 1
            elif c == "}":
                depth -= 1
                if depth == 0:
                    return self.code[i:j + 1], j + 1
            j += 1
        return self.code[i:], j

    def dollar(self, i, word):
        """An expansion at code[i] == "$" into word; where it ends."""
        code = self.code
        nxt = code[i + 1] if i + 1 < len(code) else ""
        word.literal = False
        if code.startswith("$((", i):
            end = self.skipArithmetic(i + 1)
        elif nxt == "(":
            end = self.scanFrom(i + 2, ")")
        elif nxt == "{":
            raw, end = self.skipParameter(i)
            word.raw += raw
            return end
        elif nxt == "'":
            end = code.find("'", i + 2) + 1 or len(code)
        else:
            match = re.match(r"\$(\w+|[@*#?$!0-9-])", code[i:])
            end = i + (len(match.group(0)) if match else 1)
        word.raw += code[i:end]
        return end

    def scanFrom(self, i, closer):
        code, words, word = self.code, [], None
        redirectTarget = False

        def endWord():
            nonlocal word, redirectTarget
            if word is not None:
                if not redirectTarget:
                    words.append(word)
                redirectTarget = False
            word = None

        def endCommand():
            nonlocal words, redirectTarget
            endWord()
            redirectTarget = False
            if words:
                self.events.append(("command", words))
            words = []

        while i < len(code):
            c = code[i]
            if c == closer:
                endCommand()
                return i + 1
            if c in " \t":
                endWord()
                i += 1
            elif c == "\\":
                if code[i + 1:i + 2] != "\n":
                    word = word or Word()
                    word.text += code[i + 1:i + 2]
                    word.raw += code[i:i + 2]
                i += 2
            elif c in "\n;|&":
                if c == "&" and code[i + 1:i + 2] == ">":
                    endWord()
                    i, redirectTarget = i + 2, True
                    continue
                endCommand()
                i += 2 if code[i:i + 2] in ("&&", "||", ";;", "|&") else 1
            elif c == "(":
                if word is None and not words and code.startswith("((", i):
                    i = self.skipArithmetic(i)
                elif word is not None and code[i + 1:i + 2] == ")" and not words:
                    self.events.append(("function", word.text))
                    word, i = None, i + 2
                else:
                    # A subshell, or an array's elements, read as a command: a command kept in an
                    # array is run as "${array[@]}".
                    if word is not None and ASSIGNMENT.match(word.raw):
                        word.literal = False
                    i = self.scanFrom(i + 1, ")")
            elif c == ")":
                # A case's pattern.
                endWord()
                words = []
                i += 1
            elif c == "`":
                word = word or Word()
                word.literal = False
                i = self.scanFrom(i + 1, "`")
            elif c in "<>":
                if code[i + 1:i + 2] == "(":
                    endWord()
                    word = Word()
                    word.literal = False
                    i = self.scanFrom(i + 2, ")")
                    continue
                if word is not None and re.fullmatch(r"\d+|\{\w+\}", word.raw):
                    word = None
                endWord()
                j = i
                while j < len(code) and code[j] in "<>&|":
                    j += 1
                if code[j:j + 1] == "-" and code[j - 1] in "&<":
                    j += 1
                redirectTarget = not code[i:j].endswith("-") or code[i:j].startswith("<<")
                i = j
            elif c == "'":
                end = code.find("'", i + 1)
                end = len(code) if end < 0 else end
                word = word or Word()
                word.text += code[i + 1:end]
                word.raw += code[i:end + 1]
                i = end + 1
            elif c == '"':
                word = word or Word()
                word.raw += '"'
                i += 1
                while i < len(code) and code[i] != '"':
                    if code[i] == "\\":
                        word.text += code[i + 1:i + 2]
                        word.raw += code[i:i + 2]
                        i += 2
                    elif code[i] == "$":
                        i = self.dollar(i, word)
                    elif code[i] == "`":
                        word.literal = False
                        i = self.scanFrom(i + 1, "`")
                    else:
                        word.text += code[i]
                        word.raw += code[i]
                        i += 1
                word.raw += '"'
                i += 1
            elif c == "$":
                word = word or Word()
                i = self.dollar(i, word)
            else:
                word = word or Word()
                word.text += c
                word.raw += c
                i += 1
        endCommand()
        return i


class Programs:
    """The programs that shell and Python code runs, with what the scanned files define: shell
    functions (not programs), functions and scripts that run their arguments as a command (as
    scripts/lib.sh's step and scripts/with-xvfb.sh do) and the values given to variables."""

    def __init__(self):
        self.functions, self.runners, self.values, self.byPath = set(), {}, {}, set()
        self.shellFiles = {}

    def addShell(self, path, code):
        events = ShellScanner(code).scan()
        self.shellFiles[path] = events
        for kind, value in events:
            if kind == "function":
                self.functions.add(value)
                continue
            words = value
            if words and words[0].literal and words[0].text in DECLARATIONS:
                words = words[1:]
            for word in words:
                match = ASSIGNMENT.match(word.raw)
                if not match:
                    break
                raw = match.group(3).strip('"')
                default = re.fullmatch(r"\$\{\w+:?-([\w.+-]+)\}", raw)
                candidate = default.group(1) if default else raw
                if PROGRAM_NAME.match(candidate) or SYSTEM_BIN.match(candidate):
                    self.values.setdefault(match.group(1), set()).add(candidate)

    def learnRunners(self):
        """Functions and scripts that run their arguments (after the first few) as a command: found
        again until nothing changes, since one may hand its arguments to another."""
        for _ in range(10):
            before = dict(self.runners)
            for path, events in self.shellFiles.items():
                for name, commands in self.bodies(events).items():
                    skip = self.argumentsRun(commands)
                    if skip is not None:
                        self.runners[os.path.basename(path) if name is None else name] = skip
            if self.runners == before:
                return

    @staticmethod
    def bodies(events):
        """{function name, or None for the script itself: its commands in order}."""
        bodies, stack, pending, depth = {None: []}, [], None, 0
        for kind, value in events:
            if kind == "function":
                pending = value
                continue
            first = value[0].text if value[0].literal else None
            if first == "{":
                depth += 1
                if pending:
                    stack.append((pending, depth))
                    bodies[pending] = []
                    pending = None
            bodies[stack[-1][0] if stack else None].append(value)
            for word in value:
                if word.literal and word.text == "}" and stack and stack[-1][1] == depth:
                    stack.pop()
                if word.literal and word.text == "}":
                    depth -= 1
        return bodies

    def argumentsRun(self, commands):
        """How many of the arguments come before the command the body runs with the rest, if it does."""
        shifted, arrays = 0, set()
        for words in commands:
            texts = [w.text if w.literal else None for w in words]
            if texts[0] == "shift":
                shifted += int(texts[1]) if len(texts) > 1 and texts[1] and texts[1].isdigit() else 1
                continue
            match = ASSIGNMENT.match(words[0].raw)
            if match and re.fullmatch(r'\(?"\$@"\)?', match.group(3)):
                arrays.add(match.group(1))
            skip = self.run(words, [], arrays)
            if skip is not None:
                return shifted + skip
        return None

    def run(self, words, found, arguments=()):
        """Adds to found the programs the simple command runs. Returns how many arguments of the
        enclosing function or script come before a command it runs, when it runs "$@"."""
        i = 0
        while i < len(words):
            word = words[i]
            if word.literal and word.text in KEYWORDS:
                i += 1
            elif word.literal and word.text in DECLARATIONS:
                return None
            elif ASSIGNMENT.match(word.raw):
                i += 1
            else:
                break
        if i >= len(words):
            return None
        word, rest = words[i], words[i + 1:]
        if word.isArguments(arguments):
            return 0
        if not word.literal:
            raw = word.raw.strip('"')
            variable = re.fullmatch(r"\$\{?(\w+)\}?", raw)
            if variable:
                found.extend(self.values.get(variable.group(1), ()))
            elif re.fullmatch(r"\$\{\w+\[@\]\}", raw):
                # A command's first words kept in an array (its elements are read as a command).
                return self.run(rest, found, arguments)
            script = os.path.basename(raw)
            if script in self.runners:
                return self.skipping(rest, self.runners[script], found, arguments)
            return None
        name = word.text
        system = SYSTEM_BIN.match(name)
        if system:
            # Named by its path: the program, even where the shell has a keyword of its name (time).
            name = system.group(2)
            self.byPath.add(name)
        if not PROGRAM_NAME.match(name) or name in NO_COMMAND:
            # A script of the project's own, by its path.
            script = os.path.basename(name)
            return self.skipping(rest, self.runners[script], found, arguments) if script in self.runners else None
        found.append(name)
        texts = [w.text if w.literal else None for w in rest]
        # Programs named for CMake to run (a compiler, a launcher) or looked up to be run.
        found.extend(m.group(1) for t in texts if t for m in [CMAKE_PROGRAM.match(t)] if m)
        if name == "command" and texts[:1] in (["-v"], ["-V"]):
            found.extend(t for t in texts[1:] if t and PROGRAM_NAME.match(t))
            return None
        if name in ("bash", "sh") and texts[:1] == ["-c"] and len(texts) > 1 and texts[1]:
            self.code(texts[1], found)
        elif name in ("bash", "sh") and rest and os.path.basename(rest[0].raw.strip('"')) in self.runners:
            return self.skipping(rest[1:], self.runners[os.path.basename(rest[0].raw.strip('"'))], found, arguments)
        elif name == "trap" and texts and texts[0]:
            self.code(texts[0], found)
        elif name == "find" and any(t in ("-exec", "-execdir", "-ok") for t in texts):
            start = next(n for n, t in enumerate(texts) if t in ("-exec", "-execdir", "-ok"))
            return self.run(rest[start + 1:], found, arguments)
        elif name == "env" or name in WRAPPERS:
            valued, positional = WRAPPERS[name]
            j = 0
            while j < len(rest):
                text = texts[j]
                if text == "--":
                    j += 1
                    break
                if text is not None and text.startswith("-") and len(text) > 1:
                    j += 2 if text in valued else 1
                elif name == "env" and ASSIGNMENT.match(rest[j].raw):
                    j += 1
                else:
                    break
            return self.skipping(rest[j:], positional, found, arguments)
        elif name in self.runners:
            return self.skipping(rest, self.runners[name], found, arguments)
        return None

    def skipping(self, words, count, found, arguments):
        """The command after the first count words; "$@" among them holds the rest of them."""
        for n, word in enumerate(words[:count]):
            if word.isArguments(arguments):
                return count - n
        return self.run(words[count:], found, arguments)

    def code(self, text, found):
        for kind, words in ShellScanner(text).scan():
            if kind == "command":
                self.run(words, found)

    def shellPrograms(self, path):
        found = []
        for kind, words in self.shellFiles[path]:
            if kind == "command":
                self.run(words, found)
        return found

    def pythonPrograms(self, text):
        """The programs of subprocess's and os.exec*'s argument vectors: their first string, and
        the code of "bash -c"."""
        tree = ast.parse(text)
        lists = {}
        for node in ast.walk(tree):
            if isinstance(node, ast.Assign):
                for target in node.targets:
                    if isinstance(target, ast.Name):
                        lists.setdefault(target.id, []).append(node.value)

        def vectors(node, seen=()):
            if isinstance(node, (ast.List, ast.Tuple)):
                return [node.elts]
            if isinstance(node, ast.BinOp) and isinstance(node.op, ast.Add):
                return vectors(node.left, seen)
            if isinstance(node, ast.Name) and node.id not in seen:
                return [v for value in lists.get(node.id, []) for v in vectors(value, seen + (node.id,))]
            return []

        found = []
        for node in ast.walk(tree):
            if not isinstance(node, ast.Call):
                continue
            function = node.func.attr if isinstance(node.func, ast.Attribute) else getattr(node.func, "id", "")
            if function in ("run", "Popen", "call", "check_call", "check_output"):
                arguments = node.args[:1]
            elif re.fullmatch(r"exec[lv]p?e?|spawn[lv]p?e?", function):
                arguments = node.args[1:2] if function.startswith("exec") and function.endswith("v") else node.args[:1]
            else:
                continue
            for vector in (v for argument in arguments for v in vectors(argument)):
                strings = [e.value if isinstance(e, ast.Constant) and isinstance(e.value, str) else None for e in vector]
                if not strings or strings[0] is None:
                    continue
                system = SYSTEM_BIN.match(strings[0])
                found.append(system.group(2) if system else strings[0])
                if strings[0] in ("bash", "sh") and strings[1:2] == ["-c"] and len(strings) > 2 and strings[2]:
                    self.code(strings[2], found)
        return [name for name in found if PROGRAM_NAME.match(name)]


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


# How code is read: the programs each piece of code runs, in order (shell unless it is Python).
READING_CASES = [
    ("awk '/x/ { print $2 }' f | sort -u && resize=1 uniq", ["awk", "sort", "uniq"]),
    ('echo "$(stat -c %s "$f") `id -u`"; x=$(cut -d, -f1 <<<"$y") || tail -n 1 >/dev/null 2>&1', ["stat", "id", "cut", "tail"]),
    ("timeout 5 env -u DISPLAY A=1 nice -n 3 xargs -n 1 sha256sum", ["timeout", "env", "nice", "xargs", "sha256sum"]),
    ("exec {fd}<> <(:); exec {fd}>&-; exec 3>&1 cat", ["cat"]),
    ("f() { local n=$1; shift; \"$@\"; }\nf name grep -q x; f", ["grep"]),
    ("[ -n \"$x\" ] || { kill \"$p\"; wc -l; }; for word in print resize; do head; done", ["wc", "head"]),
    ("case $o in --a) sed ;; *) tr ;; esac; im=${IM:-convert-im6.q16}; \"$im\" a b; w=(openbox -x); \"${w[@]}\" &",
     ["sed", "tr", "convert-im6.q16", "openbox"]),
    ("trap 'rm -rf \"$w\"' EXIT; bash -c 'comm a b'; find . -exec cp {} d \\; ; /usr/bin/time -v ls", ["rm", "bash", "comm", "find", "cp", "time", "ls"]),
    ("cmake -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER_LAUNCHER=ccache; f=$(command -v git)", ["cmake", "clang", "ccache", "git"]),
    ("import subprocess\nCMD = ['xwd', '-root']\nsubprocess.run(['xdotool', 'resize', 'print'])\n"
     "subprocess.Popen(CMD + ['-id', w])\nsubprocess.run(['bash', '-c', 'xprop -root | grep x'])\nprint('resize')",
     ["xdotool", "xwd", "bash", "xprop", "grep"]),
]


def readingFailures(builtins):
    failures = []
    for code, expected in READING_CASES:
        programs = Programs()
        if code.startswith("import"):
            found = programs.pythonPrograms(code)
        else:
            programs.addShell("case.sh", shellCode(code))
            programs.learnRunners()
            found = [name for name in programs.shellPrograms("case.sh") if name not in programs.functions]
        found = [name for name in found if name not in builtins or name in programs.byPath]
        if sorted(found) != sorted(expected):
            failures.append("reading %r: found %s, not %s" % (code, found, expected))
    return failures


def main():
    top = os.path.abspath(sys.argv[1])
    here = os.path.join(top, "tests", "packaging")
    run, notRun = readList(os.path.join(here, "commands.txt"))
    builtins = set(subprocess.run(["bash", "-c", "compgen -b; compgen -k"], capture_output=True, text=True).stdout.split())
    failures = readingFailures(builtins)
    programs, texts = Programs(), {}
    for path in scannedFiles(top):
        with open(path, encoding="utf-8") as f:
            texts[path] = f.read()
        if not path.endswith(".py"):
            programs.addShell(path, shellCode(texts[path]))
    programs.learnRunners()

    runBy = {}
    for path, text in texts.items():
        found = programs.pythonPrograms(text) if path.endswith(".py") else programs.shellPrograms(path)
        for name in found:
            if (name not in builtins or name in programs.byPath) and name not in programs.functions:
                runBy.setdefault(name, os.path.relpath(path, top))

    for name, path in sorted(runBy.items()):
        if shutil.which(name, path=SYSTEM_PATH) and name not in run and name not in notRun:
            failures.append("%s (run in %s) is a program, but commands.txt lists it neither as run nor as not run" % (name, path))

    for program in sorted(run | notRun):
        if program not in runBy:
            failures.append("%s is in commands.txt, but no scanned file runs it any more" % program)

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

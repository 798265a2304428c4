#!/usr/bin/env python3
"""Reads a valgrind memcheck log and fails if any block lost for certain (definitely or indirectly
lost) was allocated on a path through the program's own code:
  own_leaks.py <valgrind log> <the program's own static libraries, e.g. build/test/libquillmoor_catalogue.a
               build/test/libquillmoor_view.a>... [--verbose]

The program's own functions are the ones the library defines itself (strong text symbols, as nm
names them), so the framework's templates instantiated there do not count as the program's.
Losses whose every frame is the framework's or a system library's are counted (listed with
--verbose), but do not fail; so are those allocated inside a library's one-time set-up that the
program only started (LIBRARY_SET_UP), which the library keeps or loses by itself.
"""

import re
import subprocess
import sys


# fontconfig 2.14 loses a few hundred bytes while it parses the system's configuration, once per
# process, whoever asks for the first font.
LIBRARY_SET_UP = ("FcInitLoadConfigAndFonts",)


def ownFunctions(library):
    output = subprocess.run(["nm", "-C", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    names = set()
    for line in output.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in ("T", "t"):
            names.add(parts[2].strip())
    return names


def lossRecords(log):
    """Yields (header, frames) for each loss record of the log."""
    record = None
    for line in open(log, encoding="utf-8", errors="replace"):
        text = re.sub(r"^==\d+==\s?", "", line.rstrip("\n"))
        if re.search(r"bytes in [\d,]+ blocks are (definitely|indirectly|possibly) lost", text):
            record = (text, [])
        elif record is not None and re.match(r"\s+(at|by) 0x", text):
            record[1].append(re.sub(r"^\s+(at|by) 0x[0-9A-Fa-f]+: ", "", text))
        elif record is not None:
            yield record
            record = None
    if record is not None:
        yield record


def main():
    log = sys.argv[1]
    own = set()
    for library in [a for a in sys.argv[2:] if not a.startswith("--")]:
        own |= set(ownFunctions(library))
    ownLosses, otherLosses = [], []

    for header, frames in lossRecords(log):
        functions = [re.sub(r" \((in |[^()]*:\d+\)).*$", "", frame) for frame in frames]
        mine = [f for f in functions if f in own]
        certain = "definitely" in header or "indirectly" in header
        # The frames from the allocation up to the program's first own one.
        inside = functions[:functions.index(mine[0])] if mine else functions
        librarySetUp = any(f in LIBRARY_SET_UP for f in inside)
        (ownLosses if mine and certain and not librarySetUp else otherLosses).append((header, frames, mine))

    if "--verbose" in sys.argv:
        for header, frames, mine in otherLosses:
            print("not the program's: %s (allocated in %s)" % (header, frames[1] if len(frames) > 1 else frames[0]))

    for header, frames, mine in ownLosses:
        print("LOST BY THE PROGRAM: %s" % header)
        for frame in frames:
            print("    " + frame)

    print("%d loss records through the program's own code, %d others" % (len(ownLosses), len(otherLosses)))
    return 1 if ownLosses else 0


if __name__ == "__main__":
    sys.exit(main())

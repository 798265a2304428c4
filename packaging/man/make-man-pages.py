#!/usr/bin/env python3
"""Writes the two manual pages, gzipped as Debian keeps them, into a folder:
  - quillmoor-installer.1.gz from quillmoor-installer.1 beside this script;
  - quillmoor-catalogue-check.1.gz from the checker's --help text, read from its source, so the page
    and --help say the same.

  make-man-pages.py <output folder> <version> <home page> <catalogue address> <CatalogueCheckMain.cpp>
"""

import gzip
import os
import re
import sys


def escape(text):
    """Text as roff reads it: backslashes and hyphens escaped, addresses never hyphenated (\\%), no
    line taken for a request."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    text = re.sub(r"(?<!\S)(?=https?://)", lambda _: "\\%", text)
    return "\\&" + text if text[:1] in (".", "'") else text


def helpToRoff(manual, version):
    """The checker's --help layout: headings at the margin, paragraphs indented by 4, examples by 8,
    and in OPTIONS and EXIT STATUS one term and its meaning per line."""
    out = ['.TH QUILLMOOR\\-CATALOGUE\\-CHECK 1 "" "Quillmoor Installer %s" "User Commands"' % version]
    section, needParagraph, inExample = None, False, False
    for line in manual.splitlines():
        indent = len(line) - len(line.lstrip(" "))
        example = indent >= 8 and section not in ("OPTIONS", "EXIT STATUS")
        if inExample and not example:
            out += [".fi", ".RE"]
            inExample = False
        if not line.strip():
            needParagraph = section is not None
        elif indent == 0:
            section, needParagraph = line.strip(), False
            out.append('.SH "%s"' % line.strip())
        elif example:
            if not inExample:
                out += [".PP", ".RS", ".nf"]
                inExample, needParagraph = True, False
            out.append(escape(line.strip()))
        elif section in ("OPTIONS", "EXIT STATUS"):
            term = re.match(r"((?:-[\w-]+,? ?)+|\S+)\s+(.*)", line.strip())
            out += [".TP", ".B " + escape(term.group(1).strip()), escape(term.group(2))]
        else:
            if needParagraph:
                out.append(".PP")
                needParagraph = False
            out.append(escape(line.strip()))
    if inExample:
        out += [".fi", ".RE"]
    out += ['.SH "SEE ALSO"', ".BR quillmoor\\-installer (1)"]
    return "\n".join(out) + "\n"


def writeGzipped(path, text):
    # No name and no time stamp in the header: the same page makes the same bytes.
    with open(path, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as f:
        f.write(text.encode("utf-8"))


def main():
    out, version, homePage, catalogueAddress, checkerSource = sys.argv[1:6]
    os.makedirs(out, exist_ok=True)

    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "quillmoor-installer.1"), encoding="utf-8") as f:
        installer = f.read()
    for name, value in (("VERSION", version), ("HOME_URL", homePage), ("CATALOGUE_URL", catalogueAddress)):
        installer = installer.replace("@%s@" % name, escape(value))
    writeGzipped(os.path.join(out, "quillmoor-installer.1.gz"), installer)

    with open(checkerSource, encoding="utf-8") as f:
        manual = re.search(r'manual = R"\((.*?)\)";', f.read(), re.S).group(1)
    # --help prints the compiled-in catalogue address in place of its one %s.
    writeGzipped(os.path.join(out, "quillmoor-catalogue-check.1.gz"), helpToRoff(manual.replace("%s", catalogueAddress), version))


if __name__ == "__main__":
    main()

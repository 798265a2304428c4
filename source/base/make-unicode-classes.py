#!/usr/bin/env python3
"""Writes UnicodeClasses.h beside this script from the Unicode Character Database.

    make-unicode-classes.py [folder of the database, default /usr/share/unicode (Debian's unicode-data)]

The characters that show nothing or act on what is shown, as Unicode's own properties say: every
Default_Ignorable_Code_Point (DerivedCoreProperties.txt), every character of the general categories
Cc, Cf, Co, Cs and Cn (UnicodeData.txt; Cn is what it does not list), every Bidi_Control
(PropList.txt), and the line and paragraph separators (Zl, Zp), which break a line where none shows.
"""
import os
import re
import sys

folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
here = os.path.dirname(os.path.abspath(__file__))
LAST = 0x10FFFF


def read(name):
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        return f.read()


def withProperty(text, wanted):
    """The code points a property file gives the property (a line "XXXX..YYYY ; Name # ...")."""
    points = set()
    for line in text.splitlines():
        match = re.match(r"^([0-9A-F]+)(?:\.\.([0-9A-F]+))?\s*;\s*(\w+)", line)
        if match and match.group(3) == wanted:
            first = int(match.group(1), 16)
            points.update(range(first, int(match.group(2) or match.group(1), 16) + 1))
    return points


def byCategory(text, categories):
    """The code points of the general categories, Cn (unassigned) among them."""
    points, assigned, rangeStart = set(), set(), None
    for line in text.splitlines():
        fields = line.split(";")
        if len(fields) < 3:
            continue
        code, name, category = int(fields[0], 16), fields[1], fields[2]
        if name.endswith(", First>"):
            rangeStart = code
            continue
        span = range(rangeStart, code + 1) if name.endswith(", Last>") else range(code, code + 1)
        rangeStart = None
        assigned.update(span)
        if category in categories:
            points.update(span)
    if "Cn" in categories:
        points.update(set(range(LAST + 1)) - assigned)
    return points


def ranges(points):
    result, ordered = [], sorted(points)
    for code in ordered:
        if result and result[-1][1] == code - 1:
            result[-1][1] = code
        else:
            result.append([code, code])
    return result


unseen = (withProperty(read("DerivedCoreProperties.txt"), "Default_Ignorable_Code_Point")
          | withProperty(read("PropList.txt"), "Bidi_Control")
          | byCategory(read("UnicodeData.txt"), {"Cc", "Cf", "Co", "Cs", "Cn", "Zl", "Zp"}))
version = re.search(r"DerivedCoreProperties-([0-9.]+)\.txt", read("DerivedCoreProperties.txt")).group(1)
table = ranges(unseen)

rows = ["        { 0x%04x, 0x%04x }," % (first, last) for first, last in table]

header = """#pragma once

// Written by make-unicode-classes.py from the Unicode Character Database %s; run it again for a
// later version of Unicode.

#include <cstdint>
#include <iterator>

/** The characters of Unicode that show nothing or act on what is shown, from Unicode's own
    properties: every Default_Ignorable_Code_Point, every character of the general categories Cc,
    Cf, Co, Cs and Cn (controls, format characters, private use, surrogates and code points not yet
    assigned), every Bidi_Control, and the line and paragraph separators. */
namespace UnicodeClasses
{
    struct Range
    {
        std::uint32_t first, last;
    };

    /** In order, none touching the next. */
    constexpr Range unseenRanges[] = {
%s
    };

    /** True for a character of the classes above (a value beyond U+10FFFF is in none). */
    constexpr bool isUnseen (std::uint32_t c) noexcept
    {
        std::size_t low = 0, high = std::size (unseenRanges);

        while (low < high)
        {
            const auto middle = (low + high) / 2;

            if (c < unseenRanges[middle].first)
                high = middle;
            else if (c > unseenRanges[middle].last)
                low = middle + 1;
            else
                return true;
        }

        return false;
    }
}
""" % (version, "\n".join(rows))

with open(os.path.join(here, "UnicodeClasses.h"), "w") as f:
    f.write(header)
print("UnicodeClasses.h: %d ranges, %d code points (Unicode %s)" % (len(table), len(unseen), version))

#!/usr/bin/env python3
"""Writes the catalogues that cost the reader the most, each as large as the program's bounds allow
(4 MiB, 20,000 arrays and objects, 256 members an object, 16,384 different member names, 256
levels), or, with --unbounded, shapes that once cost seconds and gigabytes:
  make-costly-catalogues.py <folder> [--unbounded]
Feed each to quillmoor_catalogue_cost under /usr/bin/time -v."""

import os
import sys

SIZE = 4 * 1024 * 1024


def fill(start, items, end, size=SIZE):
    """start, then items separated by commas as long as they fit in size, then end."""
    parts, used = [], len(start) + len(end)
    for item in items:
        if used + len(item) + 1 > size:
            break
        parts.append(item)
        used += len(item) + 1
    return start + ",".join(parts) + end


def forever(item):
    while True:
        yield item


def objects(count, members):
    """count objects, each made of the member texts that members(i) gives for object i."""
    for i in range(count):
        yield "{" + ",".join(members(i)) + "}"


def bounded():
    # 16,384 names, "Plugins" among them, inserted in falling order (the framework's name table is
    # sorted, so each lands at its front), 256 to an object; then numbers to fill the body.
    names = ['"n%05d":0' % i for i in range(16382, -1, -1)]
    nameObjects = ["{" + ",".join(names[i:i + 256]) + "}" for i in range(0, len(names), 256)]

    def rest():
        yield from nameObjects
        yield from forever("0")

    return {
        "numbers.json": fill('{"Plugins":[', forever("0"), "]}"),
        "empty-strings.json": fill('{"Plugins":[', forever('""'), "]}"),
        "records-then-numbers.json": fill('{"Plugins":[', (["{}"] * 19998 + ["0"] * SIZE), "]}"),
        "full-records.json": fill('{"Plugins":[', objects(19998, lambda i: ['"Name":"%d"' % i, '"Description":"d"', '"Image URL":"u"',
                                                                           '"Product Page URL":"p"', '"WIN URL":"w"', '"MAC URL":"m"']), "]}"),
        "names-falling-then-numbers.json": fill('{"Plugins":[', rest(), "]}"),
        # Every object full: 256 members each, the names repeating.
        "full-objects.json": fill('{"Plugins":[', objects(19998, lambda i: ['"m%d":0' % k for k in range(256)]), "]}"),
        # As many 256-level nests as the arrays allowed, then numbers.
        "deep-nests-then-numbers.json": fill('{"Plugins":[', ["[" * 254 + "]" * 254] * 78 + ["0"] * SIZE, "]}"),
    }


def unbounded():
    return {
        "empty-objects.json": fill('{"Plugins":[', forever("{}"), "]}", 8600000),
        "one-object-400000-names.json": "{" + ",".join('"k%d":0' % i for i in range(400000)) + "}",
    }


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)

    for name, text in (unbounded() if "--unbounded" in sys.argv else bounded()).items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()

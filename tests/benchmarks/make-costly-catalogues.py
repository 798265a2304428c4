#!/usr/bin/env python3
"""Writes catalogues that cost the reader the most per byte, each as large as the given size allows:
  make-costly-catalogues.py <folder> <size in bytes>
Feed them to quillmoor_catalogue_cost under /usr/bin/time -v."""

import os
import sys


def fill(start, item, end, size):
    """start + as many copies of item (comma-separated) as fit in size + end."""
    room = size - len(start) - len(end)
    count = max(0, (room + 1) // (len(item) + 1))
    return start + ",".join([item] * count) + end


def distinctKeys(prefix, count):
    return ('"%s%x":0' % (prefix, i) for i in range(count))


def fillWith(start, items, end, size):
    parts, used = [], len(start) + len(end)
    for item in items:
        if used + len(item) + 1 > size:
            break
        parts.append(item)
        used += len(item) + 1
    return start + ",".join(parts) + end


def main():
    folder, size = sys.argv[1], int(sys.argv[2])
    os.makedirs(folder, exist_ok=True)

    def manyKeysPerObject(perObject):
        def objects():
            n = 0
            while True:
                yield "{" + ",".join(distinctKeys("k%x_" % n, perObject)) + "}"
                n += 1
        return fillWith('{"Plugins":[', objects(), "]}", size)

    catalogues = {
        "empty-objects.json": fill('{"Plugins":[', "{}", "]}", size),
        "empty-arrays.json": fill('{"Plugins":[', "[]", "]}", size),
        "short-strings.json": fill('{"Plugins":[', '""', "]}", size),
        "numbers.json": fill('{"Plugins":[', "0", "]}", size),
        "one-object-distinct-keys.json": fillWith("{", distinctKeys("", 10 ** 9), "}", size),
        "objects-of-1000-distinct-keys.json": manyKeysPerObject(1000),
        "objects-of-10-distinct-keys.json": manyKeysPerObject(10),
        "repeated-key.json": fill("{", '"a":0', "}", size),
        "deep-nests.json": fill('{"Plugins":[', "[" * 255 + "]" * 255, "]}", size),
        "plugin-records.json": fill('{"Plugins":[', '{"Name":"","Description":"","Image URL":"","Product Page URL":"","WIN URL":"","MAC URL":""}', "]}", size),
    }

    for name, text in catalogues.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()

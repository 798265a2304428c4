#!/usr/bin/env python3
"""Each layer of source/ includes only its own headers and those of the layers below it.

Reads every file of source/<layer>/ and source/native/: each quoted include must name a header of
the file's own layer or of a lower one (a platform file belongs to the layer whose header it
implements), and none may climb out of its folder with "..". The build enforces the same through
each layer's include folders; this says which file broke it, also for a header no build compiles.

  layers_test.py <source folder>
"""

import os
import re
import sys

LAYERS = ["base", "layout", "catalogue", "view", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def headersOf(top):
    return {layer: set(f for f in os.listdir(os.path.join(top, layer)) if f.endswith(".h")) for layer in LAYERS}


def layerOfHeader(headers, name):
    return next((layer for layer in LAYERS if name in headers[layer]), None)


def main(top):
    headers = headersOf(top)
    native = os.path.join(top, "native")
    nativeHeaders = set(f for f in os.listdir(native) if f.endswith(".h"))
    problems = []

    files = [(layer, os.path.join(top, layer, f)) for layer in LAYERS for f in sorted(os.listdir(os.path.join(top, layer)))
             if f.endswith((".h", ".cpp"))]

    for f in sorted(os.listdir(native)):
        if f.endswith((".h", ".cpp")):
            # PlatformWindow_x11.cpp implements PlatformWindow.h: it belongs to that header's layer.
            implemented = f.split("_")[0] + ".h"
            files.append((layerOfHeader(headers, implemented), os.path.join(native, f)))

    for layer, path in files:
        name = os.path.relpath(path, top)
        if layer is None:
            problems.append(f"{name}: implements no header of a layer")
            continue
        allowed = LAYERS[: LAYERS.index(layer) + 1]
        with open(path, encoding="utf-8") as source:
            for included in INCLUDE.findall(source.read()):
                if "/" in included or "\\" in included:
                    problems.append(f"{name}: includes \"{included}\" by a path; a layer's headers are included by name")
                    continue
                owner = layerOfHeader(headers, included)
                if owner is None and os.path.dirname(path) == native and included in nativeHeaders:
                    continue
                if owner is None:
                    problems.append(f"{name}: includes \"{included}\", a header of no layer")
                elif owner not in allowed:
                    problems.append(f"{name} ({layer}): includes \"{included}\" of the higher layer {owner}")

    for problem in problems:
        print(problem)
    print(f"{len(files)} files read, {len(problems)} includes out of place")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

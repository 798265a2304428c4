"""Names and descriptions in every script the customers read, in the real window: the script table
(tests/fixtures/scripts/scripts.json) served as a catalogue, six cells at a time (what the window
shows at its opening size), and each cell's text read back from the window's pixels with tesseract
in the row's language (tests/tools/read_cell_text.py): boxes, letters in the wrong order, unjoined
or lost letters and blank emoji all fail.

  script_cells_test.py <app> <send-close-message> <server script> <fixtures folder>

Needs an X display (scripts/with-xvfb.sh), ImageMagick 6, xdotool and tesseract with the table's
languages; the fonts are the tests' own (JUCE_FONT_PATH and FONTCONFIG_FILE name tests/fonts).
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import ROOT, Session, check, summary, waitFor  # noqa: E402

TABLE = os.path.join(ROOT, "tests", "fixtures", "scripts", "scripts.json")
READER = os.path.join(ROOT, "tests", "tools", "read_cell_text.py")

# The grid at the opening size 1280 x 720: its viewport at y = 189, 441 pixels high, scales
# 1280 / 600 across and 1.8 down; each cell's text box as the grid rounds it, shrunk by 4.
SCALE_X, SCALE_Y, GRID_TOP = 1280 / 600, 1.8, 189


def textBox(index):
    left = 130 if index % 2 == 0 else 410
    rowTop = (index // 2) * 80 + 20
    x, y = round(left * SCALE_X) + 4, GRID_TOP + round(rowTop * SCALE_Y) + 4
    # The block is centred on the box and not clipped: read a little above and below it as well.
    margin = round(10 * SCALE_Y)
    return x, y - margin, round(150 * SCALE_X) - 8, round(60 * SCALE_Y) - 8 + 2 * margin


def showRows(app, closer, serverScript, fixtures, rows):
    folder = tempfile.mkdtemp(prefix="quillmoor-scripts-")
    try:
        subprocess.run([sys.executable, os.path.join(ROOT, "tests", "fixtures", "scripts", "make_scripts_catalogue.py"),
                        os.path.join(folder, "catalogue.json"), "--rows", ",".join(row["id"] for row in rows)], check=True)
        for picture in ("red.png", "blue.gif", "green.jpg"):
            shutil.copy(os.path.join(fixtures, picture), folder)

        session = Session(app, closer, serverScript, folder)
        try:
            # Shown once the first cell's text box has dark pixels.
            x, y, w, h = textBox(0)
            shown = lambda: any(sum(p) < 200 for p in session.screenshot().region(x, y, w, h))
            if not check(waitFor(shown, 30), "the catalogue of %s was never shown" % ", ".join(r["id"] for r in rows)):
                return
            path = os.path.join(session.work, "cells.png")
            subprocess.run(["bash", os.path.join(ROOT, "scripts", "capture-window.sh"), session.window, path], check=True)

            for index, row in enumerate(rows):
                rect = ",".join(str(v) for v in textBox(index))
                reading = subprocess.run([sys.executable, READER, path, row["id"], "--rect", rect, "--scale", str(SCALE_Y)],
                                         capture_output=True, text=True)
                print(reading.stdout.strip(), flush=True)
                check(reading.returncode == 0, "%s: %s" % (row["id"], (reading.stdout + reading.stderr).strip()))
            check(session.close() == 0, "closing the window did not end the program with 0")
        finally:
            session.stop()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    app, closer, serverScript, fixtures = sys.argv[1:5]
    with open(TABLE, encoding="utf-8") as f:
        rows = json.load(f)["rows"]
    for start in range(0, len(rows), 6):
        showRows(app, closer, serverScript, fixtures, rows[start:start + 6])
    return summary()


if __name__ == "__main__":
    sys.exit(main())

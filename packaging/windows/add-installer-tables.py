#!/usr/bin/env python3
"""Adds to the Windows installer what wixl (msitools 0.101) cannot write, with msitools' msibuild:

    add-installer-tables.py INSTALLER.msi

 - the pages a customer sees when the installer is opened with a double-click: what is installed
   and where, the progress while it works, and that it is done (or was cancelled, or failed);
   the same pages, worded for removal, when it is removed from the installed apps;
 - a rebuilt installer of the version that is installed replaces it (wixl ignores MajorUpgrade's
   AllowSameVersionUpgrades): the installed apps always list the program once;
 - the size the installed apps show (ARPSIZE, in KiB: the files' sizes, from the File table).

Tables wixl left empty or does not know are written whole; those it filled are read back
(msiinfo export), added to and written again. Everything is read from the installer itself (its
version, upgrade code and files), so a rebuild of the same descriptor gets the same tables."""

import os
import subprocess
import sys
import tempfile

# Dialog sizes are in installer units (about half a character wide, an eighth of a line high).
WIDTH, HEIGHT = 330, 190
BUTTON_Y, BUTTON_WIDTH, BUTTON_HEIGHT = 163, 56, 17
MARGIN = 20

VISIBLE, ENABLED = 1, 2
MODAL = 2
PROGRESS_BAR_95 = 65536

STYLES = [
    # TextStyle, FaceName, Size, Color, StyleBits (1: bold)
    ("QuillmoorNormal", "Tahoma", 8, None, None),
    ("QuillmoorTitle", "Tahoma", 12, None, 1),
]

REMOVING = 'REMOVE="ALL"'
INSTALLING = 'NOT REMOVE="ALL"'
REPLACING = "WIX_UPGRADE_DETECTED OR WIX_SAME_VERSION_UPGRADE_DETECTED"


def titleText(text):
    return "{\\QuillmoorTitle}" + text


class Dialog:
    """One page: its controls in tab order, the events their buttons publish, and which controls
    show under which condition."""

    def __init__(self, name, title, modal=True):
        self.name, self.title, self.modal = name, title, modal
        self.controls, self.events, self.conditions = [], [], []
        self.default = self.cancel = None

    def text(self, name, y, height, text, shownWhen=None):
        self.controls.append([name, "Text", MARGIN, y, WIDTH - 2 * MARGIN, height, VISIBLE | ENABLED, None, text])
        if shownWhen:
            self.conditions += [(name, "Show", shownWhen), (name, "Hide", "NOT (%s)" % shownWhen)]

    def line(self):
        self.controls.append(["Rule", "Line", 0, BUTTON_Y - 10, WIDTH, 0, VISIBLE, None, None])

    def button(self, name, slot, text, events, isDefault=False, isCancel=False):
        x = WIDTH - MARGIN // 2 - (slot + 1) * (BUTTON_WIDTH + 6)
        self.controls.append([name, "PushButton", x, BUTTON_Y, BUTTON_WIDTH, BUTTON_HEIGHT, VISIBLE | ENABLED, None, text])
        for order, (event, argument) in enumerate(events, 1):
            self.events.append((name, event, argument, "1", order))
        if isDefault:
            self.default = name
        if isCancel:
            self.cancel = name


def makeDialogs():
    dialogs = []

    welcome = Dialog("WelcomeDlg", "[ProductName] Setup")
    welcome.text("Title", 15, 24, titleText("Install [ProductName] [ProductVersion]"))
    welcome.text("Body", 48, 24,
                 "[ProductName] is installed for you alone, without administrator rights, with an entry in "
                 "the Start menu that opens it. Its folder:")
    welcome.text("Folder", 74, 20, "[INSTALLDIR]")
    welcome.text("Replaces", 104, 30, "The version of [ProductName] installed now is replaced by this one.",
                 shownWhen=REPLACING)
    welcome.line()
    welcome.button("Install", 1, "&Install", [("EndDialog", "Return")], isDefault=True)
    welcome.button("Cancel", 0, "Cancel", [("EndDialog", "Exit")], isCancel=True)
    dialogs.append(welcome)

    # Opening the installer of the version that is installed: it can only be removed (nothing in it
    # can be changed or repaired). Shown before costing, which then plans the removal from REMOVE,
    # as when the installed apps remove it.
    maintenance = Dialog("MaintenanceDlg", "[ProductName] Setup")
    maintenance.text("Title", 15, 24, titleText("[ProductName] [ProductVersion] is installed"))
    maintenance.text("Body", 48, 48,
                     "Remove takes it away: its files, its Start-menu entry and its entry in the installed apps.")
    maintenance.line()
    maintenance.button("Remove", 1, "&Remove", [("[REMOVE]", "ALL"), ("EndDialog", "Return")])
    maintenance.button("Cancel", 0, "Cancel", [("EndDialog", "Exit")], isDefault=True, isCancel=True)
    dialogs.append(maintenance)

    # Shown while the installation runs, without waiting for the customer: the action under way
    # and the progress bar follow the installer's messages.
    progress = Dialog("ProgressDlg", "[ProductName] Setup: in progress", modal=False)
    progress.text("Title", 15, 24, titleText("Installing [ProductName]"), shownWhen=INSTALLING)
    progress.text("TitleRemoving", 15, 24, titleText("Removing [ProductName]"), shownWhen=REMOVING)
    progress.text("ActionText", 52, 12, "Starting")
    progress.controls.append(["ProgressBar", "ProgressBar", MARGIN, 70, WIDTH - 2 * MARGIN, 12,
                              VISIBLE | PROGRESS_BAR_95, None, "Progress"])
    progress.line()
    dialogs.append(progress)

    done = Dialog("ExitDialog", "[ProductName] Setup: done")
    done.text("Title", 15, 24, titleText("[ProductName] is installed"), shownWhen=INSTALLING)
    done.text("Body", 48, 48, "Open it from the Start menu: [ProductName].", shownWhen=INSTALLING)
    done.text("TitleRemoved", 15, 24, titleText("[ProductName] is removed"), shownWhen=REMOVING)
    done.text("BodyRemoved", 48, 48, "Its files and its Start-menu entry are gone.", shownWhen=REMOVING)
    done.line()
    done.button("Finish", 0, "&Finish", [("EndDialog", "Return")], isDefault=True, isCancel=True)
    dialogs.append(done)

    cancelled = Dialog("UserExit", "[ProductName] Setup: cancelled")
    cancelled.text("Title", 15, 24, titleText("Setup was cancelled"))
    cancelled.text("Body", 48, 48, "Nothing was changed: [ProductName] is as it was before.")
    cancelled.line()
    cancelled.button("Close", 0, "&Close", [("EndDialog", "Exit")], isDefault=True, isCancel=True)
    dialogs.append(cancelled)

    failed = Dialog("FatalError", "[ProductName] Setup: failed")
    failed.text("Title", 15, 24, titleText("Setup could not finish"))
    failed.text("Body", 48, 48,
                "What it had done was undone: [ProductName] is as it was before. The message shown before "
                "this page says why.")
    failed.line()
    failed.button("Close", 0, "&Close", [("EndDialog", "Exit")], isDefault=True, isCancel=True)
    dialogs.append(failed)

    return dialogs


# Where the pages come in the interactive sequence: wixl puts CostInitialize at 800, CostFinalize
# (which resolves the folders and plans what is installed or removed) at 1000 and ExecuteAction at
# 1300. The negative numbers are the pages shown at the end: done, cancelled, failed.
UI_SEQUENCE = [
    ("MaintenanceDlg", "Installed AND NOT REMOVE", 750),
    ("WelcomeDlg", "NOT Installed", 1230),
    ("ProgressDlg", None, 1280),
    ("ExitDialog", None, -1),
    ("UserExit", None, -2),
    ("FatalError", None, -3),
]

# What the progress page says of each step.
ACTION_TEXTS = [
    ("InstallValidate", "Checking what is needed"),
    ("RemoveExistingProducts", "Removing the version installed before"),
    ("InstallFiles", "Copying the program's files"),
    ("RemoveFiles", "Removing the program's files"),
    ("WriteRegistryValues", "Writing its settings"),
    ("RemoveRegistryValues", "Removing its settings"),
    ("CreateShortcuts", "Making its Start-menu entry"),
    ("RemoveShortcuts", "Removing its Start-menu entry"),
    ("RegisterProduct", "Adding it to the installed apps"),
    ("PublishProduct", "Adding it to the installed apps"),
    ("UnpublishFeatures", "Removing it from the installed apps"),
    ("InstallFinalize", "Finishing"),
]


def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("add-installer-tables: %s failed: %s" % (" ".join(command), result.stderr.strip()))
    return result.stdout


def exportTable(msi, table):
    """A table as msiinfo exports it: its three header lines and its rows (lists of fields)."""
    lines = run(["msiinfo", "export", msi, table]).replace("\r\n", "\n").rstrip("\n").split("\n")
    return lines[:3], [line.split("\t") for line in lines[3:]]


def field(value):
    if value is None:
        return ""
    text = str(value)
    if any(c in text for c in "\t\r\n"):
        raise ValueError("a field of an installer table holds a tab or a line break: %r" % text)
    return text


def writeTable(folder, header, rows):
    """An .idt file of the table (msibuild's import format: tab-separated, CR LF lines)."""
    path = os.path.join(folder, header[2].split("\t")[0] + ".idt")
    with open(path, "w", encoding="ascii", newline="") as out:
        for line in header:
            out.write(line + "\r\n")
        for row in rows:
            out.write("\t".join(field(value) for value in row) + "\r\n")
    return path


NEW_TABLES = {
    "Dialog": ["Dialog\tHCentering\tVCentering\tWidth\tHeight\tAttributes\tTitle\tControl_First\tControl_Default\tControl_Cancel",
               "s72\ti2\ti2\ti2\ti2\tI4\tL128\ts50\tS50\tS50",
               "Dialog\tDialog"],
    "Control": ["Dialog_\tControl\tType\tX\tY\tWidth\tHeight\tAttributes\tProperty\tText\tControl_Next\tHelp",
                "s72\ts50\ts20\ti2\ti2\ti2\ti2\tI4\tS72\tL0\tS50\tL50",
                "Control\tDialog_\tControl"],
    "ControlEvent": ["Dialog_\tControl_\tEvent\tArgument\tCondition\tOrdering",
                     "s72\ts50\ts50\ts255\tS255\tI2",
                     "ControlEvent\tDialog_\tControl_\tEvent\tArgument\tCondition"],
    "ControlCondition": ["Dialog_\tControl_\tAction\tCondition",
                         "s72\ts50\ts50\ts255",
                         "ControlCondition\tDialog_\tControl_\tAction\tCondition"],
    "EventMapping": ["Dialog_\tControl_\tEvent\tAttribute",
                     "s72\ts50\ts50\ts50",
                     "EventMapping\tDialog_\tControl_\tEvent"],
    "TextStyle": ["TextStyle\tFaceName\tSize\tColor\tStyleBits",
                  "s72\ts32\ti2\tI4\tI2",
                  "TextStyle\tTextStyle"],
    "ActionText": ["Action\tDescription\tTemplate",
                   "s72\tL0\tL0",
                   "ActionText\tAction"],
}


def userInterfaceTables():
    tables = {name: [] for name in NEW_TABLES}
    for dialog in makeDialogs():
        names = [control[0] for control in dialog.controls]
        focusable = [control[0] for control in dialog.controls if control[1] == "PushButton"] or names
        attributes = VISIBLE | (MODAL if dialog.modal else 0)
        tables["Dialog"].append([dialog.name, 50, 50, WIDTH, HEIGHT, attributes, dialog.title,
                                 dialog.default or focusable[0], dialog.default, dialog.cancel])
        for control in dialog.controls:
            # Buttons take the focus in turn with Tab, in the order they were added.
            following = None
            if control[0] in focusable and len(focusable) > 1:
                following = focusable[(focusable.index(control[0]) + 1) % len(focusable)]
            tables["Control"].append([dialog.name] + control + [following, None])
        for control, event, argument, condition, order in dialog.events:
            tables["ControlEvent"].append([dialog.name, control, event, argument, condition, order])
        for control, action, condition in dialog.conditions:
            tables["ControlCondition"].append([dialog.name, control, action, condition])
        if "ProgressBar" in names:
            tables["EventMapping"].append([dialog.name, "ActionText", "ActionText", "Text"])
            tables["EventMapping"].append([dialog.name, "ProgressBar", "SetProgress", "Progress"])
    tables["TextStyle"] = [list(style) for style in STYLES]
    tables["ActionText"] = [[action, text, None] for action, text in ACTION_TEXTS]
    return tables


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    msi = sys.argv[1]

    propertyHeader, properties = exportTable(msi, "Property")
    values = {row[0]: row[1] for row in properties}
    version, upgradeCode = values["ProductVersion"], values["UpgradeCode"]

    # The installed apps show the program's size: that of its files, in KiB.
    _, files = exportTable(msi, "File")
    sizeKiB = (sum(int(row[3]) for row in files) + 1023) // 1024

    # A rebuilt installer of the installed version (a new product code) replaces it; an older
    # version stays refused by the downgrade row wixl wrote.
    upgradeHeader, upgrades = exportTable(msi, "Upgrade")
    sameVersion = "WIX_SAME_VERSION_UPGRADE_DETECTED"
    migrateFeatures, minInclusive, maxInclusive = 1, 256, 512
    if not any(row[6] == sameVersion for row in upgrades):
        upgrades.append([upgradeCode, version, version, "", migrateFeatures | minInclusive | maxInclusive, "", sameVersion])

    additions = [["DefaultUIFont", "QuillmoorNormal"], ["ARPSIZE", str(sizeKiB)]]
    properties = [row for row in properties if row[0] not in (name for name, _ in additions)] + additions
    for row in properties:
        if row[0] == "SecureCustomProperties" and sameVersion not in row[1].split(";"):
            row[1] = ";".join(sorted(row[1].split(";") + [sameVersion]))

    sequenceHeader, sequence = exportTable(msi, "InstallUISequence")
    pages = {name for name, _, _ in UI_SEQUENCE}
    sequence = [row for row in sequence if row[0] not in pages] + [list(row) for row in UI_SEQUENCE]

    with tempfile.TemporaryDirectory() as folder:
        tables = [writeTable(folder, propertyHeader, properties), writeTable(folder, upgradeHeader, upgrades),
                  writeTable(folder, sequenceHeader, sequence)]
        for name, rows in userInterfaceTables().items():
            tables.append(writeTable(folder, NEW_TABLES[name], rows))
        command = ["msibuild", msi]
        for table in tables:
            command += ["-i", table]
        run(command)


if __name__ == "__main__":
    main()

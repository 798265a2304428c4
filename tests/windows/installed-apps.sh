# What the installed apps list of a product, in the test's Wine prefix. Sourced, not run:
#   source tests/windows/installed-apps.sh
# Windows Installer registers each installed product under the Uninstall key by its product code;
# Wine's (and Windows') list of installed apps is read from there. Both roots are read: Wine puts a
# per-user product under HKLM, and a program of this user's may be under HKCU.

# installedEntries PRODUCT: one line for each entry that shows PRODUCT, its fields separated by |:
#   product code|DisplayVersion|InstallLocation|Size|EstimatedSize|UninstallString
installedEntries()
{
    local root
    for root in HKLM HKCU; do
        # A root without the key answers with an error: it lists nothing.
        wine reg query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null | tr -d '\r' || true
    done | awk -v product="$1" '
        function flush()
        {
            if (name == product)
                print code "|" values["DisplayVersion"] "|" values["InstallLocation"] "|" values["Size"] "|" \
                      values["EstimatedSize"] "|" values["UninstallString"]
        }
        /^HKEY_/ { flush(); name = ""; split("", values); n = split($0, parts, "\\"); code = parts[n]; next }
        match($0, /^    [^ ]+    REG_[A-Z_]+    /) {
            field = $1; value = substr($0, RLENGTH + 1)
            if (field == "DisplayName") name = value; else values[field] = value
            next
        }
        match($0, /^    [^ ]+    REG_[A-Z_]+$/) { values[$1] = "" }
        END { flush() }'
}

# installedSizeKiB FOLDER: what the files in FOLDER take, in KiB (rounded up), as the installed
# apps should show it.
installedSizeKiB()
{
    local bytes
    bytes=$(find "$1" -type f -printf '%s\n' | awk '{ total += $1 } END { print total + 0 }')
    echo $(((bytes + 1023) / 1024))
}

# Running the Windows programs under Wine for the tests. Sourced, not run:
#   source tests/windows/wine.sh
#
# Every test runs in a Wine prefix of its own, made from a template prefix that is built once per
# machine (QUILLMOOR_WINE_TEMPLATE, a folder; CI keeps it between runs): the template's Windows
# folder, which nothing writes to after its first start, is shared by hard links, the rest copied.
#
# Wine has a start-up race (about one start in 45 here): the program's first window finds no
# display driver yet ("nodrv_CreateWindow"), and the process ends with a page fault. A start that
# fails that way is tried once more, said on standard error, and counted in the file named by
# QUILLMOOR_WINE_RACES (one line per retry), so that a run reports how often it happened.

wineTemplate=${QUILLMOOR_WINE_TEMPLATE:?QUILLMOOR_WINE_TEMPLATE names the template Wine prefix}
wineRaces=${QUILLMOOR_WINE_RACES:-/dev/null}

# No prompts to install Mono or Gecko, which the programs do not use; Wine's own chatter off, but
# its errors kept.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=${WINEDEBUG:--all,err+module}
export WINEARCH=win64

# The tests choose their fonts under Wine as on Linux: Wine offers Windows programs the fonts
# fontconfig lists, and the tests' fontconfig file lists only tests/fonts.
export FONTCONFIG_FILE=${FONTCONFIG_FILE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../fonts" && pwd)/fonts.conf}

# makeWineTemplate: the template prefix, made once; concurrent tests wait for the one making it.
makeWineTemplate()
{
    mkdir -p "$(dirname "$wineTemplate")"
    (
        flock 9
        # A prefix remembers the fonts it was made with: one made with other fonts is made again.
        [ "$(cat "$wineTemplate/.complete" 2>/dev/null)" = "fonts: $FONTCONFIG_FILE" ] && exit 0
        rm -rf "$wineTemplate"
        echo "Making the template Wine prefix $wineTemplate (once per machine)" >&2
        env -u DISPLAY WINEPREFIX="$wineTemplate" wineboot --init >/dev/null 2>&1
        WINEPREFIX="$wineTemplate" wineserver --wait
        echo "fonts: $FONTCONFIG_FILE" >"$wineTemplate/.complete"
    ) 9>"$wineTemplate.lock"
}

# useOwnWinePrefix WORK: exports WINEPREFIX, a prefix of this test's own in WORK/prefix.
useOwnWinePrefix()
{
    makeWineTemplate
    local prefix=$1/prefix entry
    mkdir -p "$prefix/drive_c"
    for entry in "$wineTemplate"/* "$wineTemplate"/.update-timestamp; do
        case "$(basename "$entry")" in
            drive_c) ;;
            *) cp -a "$entry" "$prefix/" ;;
        esac
    done
    for entry in "$wineTemplate"/drive_c/*; do
        if [ "$(basename "$entry")" = windows ]; then
            cp -al "$entry" "$prefix/drive_c/"
        else
            cp -a "$entry" "$prefix/drive_c/"
        fi
    done
    export WINEPREFIX=$prefix
}

# endWine: stops this test's Wine server and whatever still runs in the prefix.
endWine()
{
    [ -n "${WINEPREFIX:-}" ] || return 0
    wineserver --kill 2>/dev/null || true
    wineserver --wait 2>/dev/null || true
}

# windowsPath PATH: the Windows form of an absolute Linux path (Wine's Z: drive is /).
windowsPath() { printf 'Z:%s' "${1//\//\\}"; }

# wasStartupRace STDERR_FILE: true when the program's standard error shows Wine's start-up race.
wasStartupRace() { grep -q "nodrv_CreateWindow" "$1"; }

# noteStartupRace WHAT: says that WHAT met the race and is tried again, and counts it.
noteStartupRace()
{
    echo "wine: start-up race (nodrv_CreateWindow) in $1: trying once more" >&2
    echo "$1" >>"$wineRaces"
}

# runWine STDERR_FILE PROGRAM.exe [ARGS...]: runs a program to its end and returns its exit code;
# its standard error goes to STDERR_FILE (and is shown). Retried once after the start-up race.
runWine()
{
    local errors=$1 code=0; shift
    wine "$@" 2>"$errors" || code=$?
    if [ "$code" -ne 0 ] && wasStartupRace "$errors"; then
        noteStartupRace "$(basename "$1")"
        code=0
        wine "$@" 2>"$errors" || code=$?
    fi
    cat "$errors" >&2
    return "$code"
}

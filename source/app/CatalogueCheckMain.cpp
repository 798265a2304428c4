// quillmoor-catalogue-check: the maker's side of the storefront. Reads a catalogue as the program
// does and prints one line per problem; see --help.

#include "CatalogueChecker.h"
#include "CatalogueEndpoint.h"
#include "ConsoleOutput.h"
#include "DetachedWork.h"
#include "HttpFetch.h"
#include "UnsafeCharacters.h"

#include <cstdio>
#include <cstring>

namespace
{
    // The text printed for --help; its one %s is filled in with the program's own catalogue
    // address.
    const char* const manual = R"(NAME
    quillmoor-catalogue-check - check a Quillmoor Installer catalogue before publishing it

SYNOPSIS
    quillmoor-catalogue-check [--json] [--verbose] [SOURCE]
    quillmoor-catalogue-check --version

DESCRIPTION
    Reads a catalogue exactly as Quillmoor Installer does - the same reader, the same share-link
    rewrite, the same download and the same picture decoder with the same limits - and prints
    what the storefront will make of it, one finding per line:

        LEVEL LOCATION: message

    LEVEL is "error" (something the storefront will not show, or a click that will do nothing),
    "warning" (shown, but probably not as meant) or "info". LOCATION names the list, the entry's
    index and the key, e.g. Plugins[3]."MAC URL", or "catalogue" for the document as a whole.
    A last line counts the errors and warnings.

    It reports a body the program cannot read (and where the text stops being JSON, a text in
    UTF-16 or UTF-32, a proxy that asks for a password, an HTML page that redirects led to, with
    the redirects), a catalogue read although the server answered with an error status, commas
    before a closing bracket (which stricter JSON readers refuse), keys the program does not read
    (with the known key nearest to each), lists that are missing or not arrays, entries that are
    not objects, each picture (its format, pixel size and bytes, or why it is not shown), pictures
    fetched over plain http from another machine, pictures much larger than their place at the
    largest window (4 times its pixels), banners, footers and plug-in pictures stretched to their
    place at the opening size 1280 x 720 (by more than 5 per cent), plug-in names and descriptions too
    long for their text box at that size (with how many lines fit) or with a line too wide for
    it, characters no font installed on this machine draws (customers without such a font see
    boxes), links a click will not open or opens without encryption, the memory the pictures take,
    and what every customer downloads, with the time the pictures take at 20 and 2 Mbit/s against
    the time they have (a warning when 2 Mbit/s is not enough).

    SOURCE is an http or https address, or a local catalogue file (or the folder that holds
    catalogue.json); picture addresses without a scheme in a local catalogue name files beside
    it, as scripts/run.sh serves them. Without SOURCE the program's own catalogue address is read:
    %s

OPTIONS
    --json     Print the findings as one JSON document instead of lines.
    --verbose  Also tell which installed fonts draw the text of each script.
    --version  Print the program's name and version.
    -h, --help Print this text.

EXIT STATUS
    0  no errors (warnings allowed)
    1  the catalogue was read and has errors
    2  the catalogue itself could not be read, or the command line is wrong
)";

    // Reports a bad command line on standard error, with a pointer to --help, and returns 2, the
    // exit status the manual gives for a wrong command line.
    int printUsageError (const juce::String& problem)
    {
        ConsoleOutput::write (stderr, ("quillmoor-catalogue-check: " + problem + "\nTry 'quillmoor-catalogue-check --help'.\n").toRawUTF8());
        return 2;
    }
}

// Arguments are read in order, and the first --help or --version ends the run at once with status
// 0, before any later argument is checked, so a bad option after it goes unreported.
int main (int argc, char* argv[])
{
    // Set before anything is written, so the manual and the findings reach the console as UTF-8.
    ConsoleOutput::useUtf8();

    bool asJson = false, verbose = false;
    juce::StringArray sources;

    for (int i = 1; i < argc; ++i)
    {
        // Read strictly as UTF-8: bytes that form no character become U+FFFD, and the rest of the
        // argument is not lost.
        auto argument = UnsafeCharacters::readUtf8 (argv[i], std::strlen (argv[i]));

        if (argument == "--help" || argument == "-h")
        {
            // The address is put in with replace rather than a format call, so nothing in it is
            // read as a format.
            ConsoleOutput::write (stdout, juce::String::fromUTF8 (manual).replace ("%s", getCatalogueEndpoint().toString (true)).toRawUTF8());
            return 0;
        }

        if (argument == "--version")
        {
            // Adjacent string literals: the version comes from the build's macro at compile time.
            ConsoleOutput::write (stdout, "quillmoor-catalogue-check " JUCE_APPLICATION_VERSION_STRING "\n");
            return 0;
        }

        // Anything else that starts with '-' is refused, so a source cannot begin with a dash, and
        // a lone '-' is refused too.
        if (argument == "--json")
            asJson = true;
        else if (argument == "--verbose")
            verbose = true;
        else if (argument.startsWithChar ('-'))
            return printUsageError ("unknown option " + CatalogueReading::makePrintable (argument));
        else
            sources.add (argument);
    }

    // The loop only gathers sources, so a second one is refused here, after every option has been
    // checked.
    if (sources.size() > 1)
        return printUsageError ("one catalogue at a time");

    HttpFetch::initialiseOnce();

    // With no SOURCE, the program's own endpoint is checked, the same address the manual prints
    // for --help.
    CatalogueChecker checker (sources.isEmpty() ? getCatalogueEndpoint().toString (true) : sources[0], verbose);
    // Only the chosen form is built, and it is written with one call.
    auto output = asJson ? checker.toJson() : checker.toText();
    ConsoleOutput::write (stdout, output.toRawUTF8());

    // A fetch may have left a thread of the system's behind (a proxy script or a revocation server
    // that never answered): the run then ends without tearing down what that thread still uses.
    DetachedWork::endProcessIfAnyWasStarted (checker.getExitCode());
    // Reached only when no detached work was started; otherwise the process has already ended
    // above with the same code.
    return checker.getExitCode();
}

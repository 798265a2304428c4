// quillmoor-catalogue-check: the maker's side of the storefront. Reads a catalogue as the program
// does and prints one line per problem; see --help.

#include "CatalogueChecker.h"
#include "CatalogueEndpoint.h"
#include "ConsoleOutput.h"
#include "HttpFetch.h"
#include "UnsafeCharacters.h"

#include <cstdio>
#include <cstring>

namespace
{
    const char* const manual = R"(NAME
    quillmoor-catalogue-check - check a Quillmoor Installer catalogue before publishing it

SYNOPSIS
    quillmoor-catalogue-check [--json] [SOURCE]

DESCRIPTION
    Reads a catalogue exactly as Quillmoor Installer does - the same reader, the same share-link
    rewrite, the same download and the same picture decoder with the same limits - and prints
    what the storefront will make of it, one finding per line:

        LEVEL LOCATION: message

    LEVEL is "error" (something the storefront will not show, or a click that will do nothing),
    "warning" (shown, but probably not as meant) or "info". LOCATION names the list, the entry's
    index and the key, e.g. Plugins[3]."MAC URL", or "catalogue" for the document as a whole.
    A last line counts the errors and warnings.

    It reports a body the program cannot read (and where the text stops being JSON), keys the
    program does not read (with the known key nearest to each), lists that are missing or not
    arrays, entries that are not objects, each picture (its format, pixel size and bytes, or why
    it is not shown), banners and footers stretched to their band at the opening size 1280 x 720,
    plug-in descriptions too long for their text box at that size (with how many lines fit),
    links a click will not open or opens without encryption, and the memory the pictures take.

    SOURCE is an http or https address, or a local catalogue file (or the folder that holds
    catalogue.json); picture addresses without a scheme in a local catalogue name files beside
    it, as scripts/run.sh serves them. Without SOURCE the program's own catalogue address is read:
    %s

OPTIONS
    --json     Print the findings as one JSON document instead of lines.
    -h, --help Print this text.

EXIT STATUS
    0  no errors (warnings allowed)
    1  the catalogue was read and has errors
    2  the catalogue itself could not be read, or the command line is wrong
)";

    int printUsageError (const juce::String& problem)
    {
        std::fprintf (stderr, "quillmoor-catalogue-check: %s\nTry 'quillmoor-catalogue-check --help'.\n", problem.toRawUTF8());
        return 2;
    }
}

int main (int argc, char* argv[])
{
    ConsoleOutput::useUtf8();

    bool asJson = false;
    juce::StringArray sources;

    for (int i = 1; i < argc; ++i)
    {
        auto argument = UnsafeCharacters::readUtf8 (argv[i], std::strlen (argv[i]));

        if (argument == "--help" || argument == "-h")
        {
            std::printf (manual, getCatalogueEndpoint().toString (true).toRawUTF8());
            return 0;
        }

        if (argument == "--json")
            asJson = true;
        else if (argument.startsWithChar ('-'))
            return printUsageError ("unknown option " + CatalogueReading::makePrintable (argument));
        else
            sources.add (argument);
    }

    if (sources.size() > 1)
        return printUsageError ("one catalogue at a time");

    HttpFetch::initialiseOnce();

    CatalogueChecker checker (sources.isEmpty() ? getCatalogueEndpoint().toString (true) : sources[0]);
    auto output = asJson ? checker.toJson() : checker.toText();
    std::fputs (output.toRawUTF8(), stdout);
    return checker.getExitCode();
}

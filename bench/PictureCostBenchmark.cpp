// Decodes picture files one after another against one budget, as the catalogue's run decodes the
// pictures of one catalogue, and prints what each cost in CPU time and how it ended, then the
// whole. Run it under /usr/bin/time -v for the peak memory. Not a test: cost is reported, not judged.
//   quillmoor_picture_cost [--screen <width>x<height>] <picture file>...
// With --screen, each picture is kept as a plug-in's picture is on a screen of that physical size
// (PictureReduction), and the reduction's CPU time is told apart from the decoding's.
// bench/make-costly-pictures.py writes the costliest pictures and catalogues within the bounds.
#include "CatalogueReading.h"
#include "PictureReduction.h"

#include <cstdio>
#include <ctime>

namespace
{
    double getCpuSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
        return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
    }
}

int main (int argc, char** argv)
{
    int first = 1;
    juce::Point<int> largestDrawn; // none: kept as decoded

    if (argc > 2 && juce::String (argv[1]) == "--screen")
    {
        auto size = juce::StringArray::fromTokens (argv[2], "x", {});
        largestDrawn = LargestDrawnSizes::forScreen (size[0].getIntValue(), size[1].getIntValue()).pluginPicture;
        first = 3;
    }

    if (argc <= first)
    {
        std::fprintf (stderr, "usage: quillmoor_picture_cost [--screen <width>x<height>] <picture file>...\n");
        return 2;
    }

    PictureDecoder::Budget budget;
    std::vector<juce::Image> kept; // the pictures stay, as they do in the records
    const auto started = getCpuSeconds();
    double reducing = 0.0;

    for (int i = first; i < argc; ++i)
    {
        juce::MemoryBlock body;

        if (! juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]).loadFileAsData (body))
        {
            std::fprintf (stderr, "cannot read %s\n", argv[i]);
            return 2;
        }

        const auto before = getCpuSeconds();
        auto picture = CatalogueReading::decodePicture (body, budget);
        const auto spent = getCpuSeconds() - before;
        const auto description = picture.image.isValid() ? juce::String (picture.image.getWidth()) + " x " + juce::String (picture.image.getHeight())
                                                         : picture.failure;

        const auto beforeReducing = getCpuSeconds();
        auto image = PictureReduction::keep (std::move (picture.image), largestDrawn, budget);
        const auto reduced = getCpuSeconds() - beforeReducing;
        reducing += reduced;

        std::printf ("%s: %.3f s CPU, %s, kept at %d x %d after %.4f s CPU\n", argv[i], spent, description.toRawUTF8(),
                     image.getWidth(), image.getHeight(), reduced);
        kept.push_back (image);
    }

    std::printf ("all %d pictures: %.2f s CPU, of which %.2f s reducing them\n", argc - first, getCpuSeconds() - started, reducing);
    return 0;
}

// Decodes picture files one after another against one budget, as the catalogue's run decodes the
// pictures of one catalogue, and prints what each cost in CPU time and how it ended, then the
// whole. Run it under /usr/bin/time -v for the peak memory. Not a test: cost is reported, not judged.
//   quillmoor_picture_cost <picture file>...
// bench/make-costly-pictures.py writes the costliest pictures and catalogues within the bounds.
#include "CatalogueReading.h"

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
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: quillmoor_picture_cost <picture file>...\n");
        return 2;
    }

    PictureDecoder::Budget budget;
    std::vector<juce::Image> kept; // the pictures stay, as they do in the records
    const auto started = getCpuSeconds();

    for (int i = 1; i < argc; ++i)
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

        std::printf ("%s: %.2f s CPU, %s\n", argv[i], spent,
                     (picture.image.isValid() ? juce::String (picture.image.getWidth()) + " x " + juce::String (picture.image.getHeight())
                                              : picture.failure)
                         .toRawUTF8());
        kept.push_back (picture.image);
    }

    std::printf ("all %d pictures: %.2f s CPU\n", argc - 1, getCpuSeconds() - started);
    return 0;
}

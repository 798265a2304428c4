// Times sequential GETs of one address, made the program's way (HttpFetch::get) and through the
// framework's web stream (HttpFetch::getWithFrameworkStream), and prints what each took.
//   quillmoor_http_benchmark <address> [number of requests]
#include "CatalogueReading.h"
#include "FrameworkStreamFetch.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
    // Makes count + 3 requests with the same limits, records only the last count, then prints the
    // median, mean, min and max of those times.
    void measure (const char* name, bool (*fetch) (const juce::URL&, juce::MemoryBlock&, const HttpFetch::Limits&),
                  const juce::URL& address, int count)
    {
        // As a picture is fetched.
        const HttpFetch::Limits limits { CatalogueReading::maxPictureBytes };
        std::vector<double> milliseconds;
        juce::MemoryBlock body;
        int numConnected = 0;

        // With count 50 this makes 53 requests, and the first 3 are timed but not recorded.
        for (int i = 0; i < count + 3; ++i)
        {
            auto start = juce::Time::getHighResolutionTicks();
            auto connected = fetch (address, body, limits);
            auto elapsed = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;

            if (i >= 3) // the first few warm up the connection machinery
            {
                milliseconds.push_back (elapsed);
                // A failed request still adds its time. It only goes uncounted in numConnected.
                numConnected += connected ? 1 : 0;
            }
        }

        // After sorting, front is the minimum and back the maximum. The median is at size / 2: for
        // 50 timings that is index 25, the upper of the two middle ones.
        std::sort (milliseconds.begin(), milliseconds.end());
        double total = 0;

        for (auto ms : milliseconds)
            total += ms;

        // Only the last request's body is left in body, so only its size is reported.
        std::printf ("%-18s %d requests: median %.2f ms, mean %.2f ms, min %.2f ms, max %.2f ms; "
                     "%d reported a response; last body %d bytes\n",
                     name, count, milliseconds[milliseconds.size() / 2], total / (double) count,
                     milliseconds.front(), milliseconds.back(), numConnected, (int) body.getSize());
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: quillmoor_http_benchmark <address> [number of requests]\n");
        return 2;
    }

    juce::URL address (argv[1]);
    // Any count below 1, or a count that is not a number, becomes 1, so milliseconds is never
    // empty when it is indexed.
    auto count = argc > 2 ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : 50;

    // Called once, before either measurement makes a request.
    HttpFetch::initialiseOnce();
    std::printf ("%s\n", argv[1]);
    measure ("HttpFetch::get", HttpFetch::get, address, count);
    measure ("framework stream", HttpFetch::getWithFrameworkStream, address, count);
    return 0;
}

#include "FrameworkStreamFetch.h"

namespace HttpFetch
{
    bool getWithFrameworkStream (const juce::URL& address, juce::MemoryBlock& body)
    {
        body.reset();

        juce::WebInputStream stream (address, false);
        stream.withNumRedirectsToFollow (5);

        if (! stream.connect (nullptr))
            return false;

        // One byte more than allowed tells a body that is too large from one that fits exactly.
        stream.readIntoMemoryBlock (body, (juce::pointer_sized_int) maxBodySize + 1);

        if (body.getSize() > maxBodySize)
        {
            body.reset();
            return false;
        }

        return true;
    }
}

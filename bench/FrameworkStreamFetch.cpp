#include "FrameworkStreamFetch.h"

namespace HttpFetch
{
    bool getWithFrameworkStream (const juce::URL& address, juce::MemoryBlock& body, const Limits& limits)
    {
        body.reset();

        juce::WebInputStream stream (address, false);
        stream.withNumRedirectsToFollow (5);

        if (! stream.connect (nullptr))
            return false;

        // One byte more than allowed tells a body that is too large from one that fits exactly.
        stream.readIntoMemoryBlock (body, (juce::pointer_sized_int) limits.maxBodyBytes + 1);

        if (body.getSize() > limits.maxBodyBytes)
        {
            body.reset();
            return false;
        }

        return true;
    }
}

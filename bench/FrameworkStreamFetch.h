#pragma once

#include "HttpFetch.h"

namespace HttpFetch
{
    /** One request through the framework's own web stream, with the program's redirect and size
        rules: what the program's fetch is compared with. Returns whether a response arrived. */
    bool getWithFrameworkStream (const juce::URL& address, juce::MemoryBlock& body);
}

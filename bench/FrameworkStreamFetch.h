#pragma once

#include "HttpFetch.h"

namespace HttpFetch
{
    /** One request through the framework's own web stream, with the program's redirect rule and
        the body's limit: what the program's fetch is compared with. Returns whether a response arrived. */
    bool getWithFrameworkStream (const juce::URL& address, juce::MemoryBlock& body, const Limits& limits);
}

#pragma once

#include <juce_core/juce_core.h>

/** The address the catalogue is downloaded from at start.

    Defined in CatalogueEndpoint.cpp, which each executable compiles with its own
    QUILLMOOR_CATALOGUE_URL: the installer with the maker's endpoint, its test build with a local
    test server, the unit tests with an address where nothing listens.
*/
juce::URL getCatalogueEndpoint();

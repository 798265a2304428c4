#pragma once

#include <juce_core/juce_core.h>

/** The address the catalogue is downloaded from at start.

    Defined in CatalogueEndpoint.cpp, which each executable compiles with its own
    QUILLMOOR_CATALOGUE_URL: the installer with the maker's endpoint, its test build with a local
    test server, the unit tests with an address where nothing listens. The test and demo builds
    also compile in QUILLMOOR_LOCAL_RUN: the port of their local server then
    comes from the environment variable QUILLMOOR_CATALOGUE_PORT when it is set.
*/
juce::URL getCatalogueEndpoint();

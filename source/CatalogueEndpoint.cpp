/*
 * Returns the catalogue address, built from the QUILLMOOR_CATALOGUE_URL text compiled into this
 * executable.
 */
#include "CatalogueEndpoint.h"

juce::URL getCatalogueEndpoint()
{
    return juce::URL (QUILLMOOR_CATALOGUE_URL);
}

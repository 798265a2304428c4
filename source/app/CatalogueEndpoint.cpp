#include "CatalogueEndpoint.h"

juce::URL getCatalogueEndpoint()
{
#if QUILLMOOR_LOCAL_RUN
    // Test and demo builds only: their local server takes whatever port is free and says which in
    // QUILLMOOR_CATALOGUE_PORT, so that runs side by side never fight over one. The shipped
    // program is compiled without this and reads nothing at run time.
    auto port = juce::SystemStats::getEnvironmentVariable ("QUILLMOOR_CATALOGUE_PORT", {}).trim();

    if (port.containsOnly ("0123456789") && port.getIntValue() > 0 && port.getIntValue() < 65536)
        return juce::URL ("http://127.0.0.1:" + port + "/" + juce::URL (QUILLMOOR_CATALOGUE_URL).getSubPath());
#endif

    return juce::URL (QUILLMOOR_CATALOGUE_URL);
}

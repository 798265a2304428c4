#include "SystemProxy.h"

// Here proxies are configured through the environment, which the HTTP library reads itself.
namespace SystemProxy
{
    std::optional<std::string> forAddress (const juce::String&)
    {
        return std::nullopt;
    }
}

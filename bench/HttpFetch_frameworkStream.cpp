#include "FrameworkStreamFetch.h"

// The program's fetch through the framework's web stream instead of libcurl: the benchmarks build
// one copy of the installer with this in place of the libcurl backend, to compare the two ways
// end to end.
namespace HttpFetch
{
    void initialiseOnce() {}
    bool canInitialiseOnAnyThread() { return true; }

    struct Session::Connection
    {};

    Session::Session() : connection (std::make_unique<Connection>()) {}
    Session::~Session() = default;

    Result Session::get (const juce::URL& address, juce::MemoryBlock& body, const Limits& limits)
    {
        auto requestable = juce::URL::createWithoutParsing (makeRequestable (address.toString (true)));

        if (getWithFrameworkStream (requestable, body, limits))
            return { Failure::none, 200, limits.maxBodyBytes };

        return { Failure::noResponse, 0, limits.maxBodyBytes };
    }
}

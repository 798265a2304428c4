#pragma once

#include <chrono>
#include <string>

/** What the fetch's backends read of the settings that TestSettings (HttpFetch.h) can change. */
namespace HttpFetch::Settings
{
    /** The stall window in force: stallWindow, unless a test has set another. */
    std::chrono::milliseconds getStallWindow();

    /** The file of extra certificates to trust as well as the system's; empty for none. */
    std::string getExtraTrustedCertificates();
}

#include "TlsPeerCheck.h"

// The TLS library checks the server itself (OpenSSL): the program adds nothing here.
namespace TlsPeerCheck
{
    struct Checker::Remembered
    {
    };

    Checker::Checker() = default;
    Checker::~Checker() = default;

    bool Checker::isMade()
    {
        return false;
    }

    Verdict Checker::check (void*, const juce::String&)
    {
        return {};
    }
}

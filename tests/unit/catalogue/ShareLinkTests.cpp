/*
 * Checks that ShareLink::rewrite turns each share address in rewriteCases into its direct
 * download, and an empty string into an empty one.
 */
#include "ShareLink.h"
#include "ShareLinkCases.h"

#include <gtest/gtest.h>

TEST (ShareLinkRewrite, TurnsShareAddressesIntoDirectDownloads)
{
    for (auto& c : rewriteCases)
        EXPECT_EQ (ShareLink::rewrite (juce::String ("https://") + c.address),
                   juce::String ("https://") + c.requested)
            << c.address;

    EXPECT_EQ (ShareLink::rewrite ({}), juce::String());
}

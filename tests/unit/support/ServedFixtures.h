#pragma once

#include "TestServer.h"

#include <gtest/gtest.h>

/** A test server on the fixture pictures, for tests that fetch them. */
class ServedFixtures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (server.isListening()) << server.getStartupProblem();
    }

    juce::String url (const juce::String& path) const { return server.getUrl (path); }

    TestServer server { { getFixture ({}) } };
};

#include "DetachedWork.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

// Every unit test runs with the framework initialised on this thread, which is the message
// thread. Painting into a juce::Image and building components needs no display.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    auto result = RUN_ALL_TESTS();

    // Every view starts a catalogue worker, as do tests of the catalogue's run, and a worker may
    // still be running or leaving its thread: end the run as the application does.
    DetachedWork::endProcessIfAnyWasStarted (result);
    return result;
}

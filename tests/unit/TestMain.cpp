#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

// Every unit test runs with the framework initialised on this thread, which is the message
// thread. Painting into a juce::Image and building components needs no display.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

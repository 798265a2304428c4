#include "DetachedWork.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>

// Every unit test runs with the framework initialised on this thread, which is the message
// thread. Painting into a juce::Image and building components needs no display.
int main (int argc, char** argv)
{
#if JUCE_LINUX || JUCE_BSD
    // Text is measured and drawn with the tests' own font, whatever fonts the machine has: the
    // framework lists only the fonts of JUCE_FONT_PATH (its default sans-serif is picked among
    // them), and fontconfig, which the text engine asks for the fonts, reads only the folder's
    // fonts.conf (the build's copy, which names the folder whole). Both are read at the first use
    // of a font, after this.
    const auto fonts = juce::File (QUILLMOOR_TEST_DIR).getChildFile ("fonts");
    setenv ("JUCE_FONT_PATH", fonts.getFullPathName().toRawUTF8(), 1);
    setenv ("FONTCONFIG_FILE", QUILLMOOR_TEST_FONTCONFIG, 1);
#endif

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    auto result = RUN_ALL_TESTS();

    // Every view starts a catalogue worker, as do tests of the catalogue's run, and a worker may
    // still be running or leaving its thread: end the run as the application does.
    DetachedWork::endProcessIfAnyWasStarted (result);
    return result;
}

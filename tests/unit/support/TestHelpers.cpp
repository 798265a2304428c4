#include "TestHelpers.h"
#include "DetachedWork.h"

#include <juce_events/juce_events.h>

bool pumpMessagesUntil (const std::function<bool()>& condition, int maxMilliseconds)
{
    auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) maxMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

bool waitForWorkersToFinish()
{
    auto finished = pumpMessagesUntil ([] { return DetachedWork::getNumRunning() == 0; });

    // A worker posts before it ends: its message is already queued and goes out now.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return finished;
}

juce::File getFixture (const juce::String& name)
{
    return juce::File (QUILLMOOR_FIXTURES_DIR).getChildFile (name);
}

//==============================================================================
TemporaryFolder::TemporaryFolder()
    // A name no other test process can pick at the same moment: tests run side by side.
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("quillmoor-test-" + juce::Uuid().toString()))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}

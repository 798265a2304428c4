#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Runs the message loop until the condition holds, for at most the given time (a bound that only
    guards against a hang, never a measure of speed). Returns the condition's last value. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int maxMilliseconds = 60000);

/** Runs the message loop until no detached worker is left, then a little longer, so that whatever
    a worker posted before it ended has been delivered. False if a worker is still running. */
bool waitForWorkersToFinish();

/** The folder of pictures made by tests/fixtures/make-fixtures.sh. */
juce::File getFixture (const juce::String& name);

/** A folder that is deleted with this object. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    const juce::File& getFolder() const noexcept { return folder; }
    juce::File getChildFile (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TemporaryFolder)
};

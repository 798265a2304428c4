#include "LaunchRecorder.h"
#include "LinkOpener.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
    int countZombieChildren()
    {
        int zombies = 0;

        for (auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        {
            // /proc/<pid>/stat: "pid (name) state ppid ...", where the name may hold spaces.
            auto stat = entry.getChildFile ("stat").loadFileAsString();
            auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});

            if (fields.size() > 1 && fields[0] == "Z" && fields[1].getIntValue() == (int) getpid())
                ++zombies;
        }

        return zombies;
    }
}

TEST (LinkOpener, OpensOnlyAbsoluteWebAddresses)
{
    const std::pair<const char*, bool> cases[] =
    {
        { "https://www.quillmoor.example",          true },
        { "http://127.0.0.1:8080/page?a=1&b=%20#x", true },
        { "HTTPS://EXAMPLE.ORG/",                   true },
        { "",                                       false },
        { "https://",                               false },
        { "https:///path-without-host",             false },
        { "file:///etc/passwd",                     false },
        { "javascript:alert(1)",                    false },
        { "/usr/bin/xterm",                         false },
        { "www.example.org",                        false },
        { "-e https://example.org",                 false },
        { "mailto:someone@example.org",             false },
        { "https://example.org/\nsecond line",      false },
    };

    for (auto& [text, openable] : cases)
        EXPECT_EQ (LinkOpener::isOpenableAddress (text), openable) << text;
}

TEST (LinkOpener, HandsTheAddressOverAsOneArgumentWithoutAShell)
{
    LaunchRecorder recorder;
    auto marker = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quillmoor-ran", {});

    // Texts that a shell would have run commands from, exactly as a catalogue could give them.
    const juce::String hostile[] =
    {
        "https://evil.example/$(touch " + marker.getFullPathName() + ")",
        "https://evil.example/`touch " + marker.getFullPathName() + "`",
        "https://evil.example/\"; touch " + marker.getFullPathName() + "; echo \"",
        "https://evil.example/a b?q=%22x%22&r='y'",
    };

    for (auto& text : hostile)
        EXPECT_TRUE (LinkOpener::openInDefaultBrowser (juce::URL::createWithoutParsing (text)));

    auto launches = recorder.waitForLaunches (4);
    ASSERT_EQ (launches.size(), 4);

    for (auto& text : hostile)
        EXPECT_TRUE (launches.contains (text)) << text;

    EXPECT_FALSE (marker.exists());

    // The launcher's intermediate process has been reaped and the launcher itself belongs to init:
    // no child of this process is left a zombie (other tests may have children of their own).
    EXPECT_EQ (countZombieChildren(), 0);
}

TEST (LinkOpener, RunsNothingForAddressesItRefuses)
{
    LaunchRecorder recorder;
    auto script = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quillmoor-exec", ".sh");
    auto marker = script.withFileExtension ("ran");
    script.replaceWithText ("#!/bin/sh\ntouch '" + marker.getFullPathName() + "'\n", false, false, "\n");
    script.setExecutePermission (true);

    auto launches = recorder.getLaunchesAfterSentinel ([&]
    {
        for (auto text : { script.getFullPathName(), "file://" + script.getFullPathName(), juce::String ("-h"), juce::String() })
            EXPECT_FALSE (LinkOpener::openInDefaultBrowser (juce::URL::createWithoutParsing (text))) << text;
    });

    EXPECT_TRUE (launches.isEmpty()) << launches.joinIntoString (", ");
    juce::Thread::sleep (100);
    EXPECT_FALSE (marker.exists());
    script.deleteFile();
}

#pragma once

#include "LinkOpener.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

/** Puts the tests' stand-in xdg-open (tests/app/stand-in-browser, the window tests' too) first on
    PATH for as long as it exists. The stand-in records how many arguments it was given and its
    first argument, one line per launch, so a test sees exactly what a click would have handed to
    the browser. */
class LaunchRecorder
{
public:
    /** With listDescriptors, each launch also lists the descriptors it inherited, in
        getDescriptorList(). */
    explicit LaunchRecorder (bool listDescriptors = false)
    {
        folder.createDirectory();
        previousPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        auto standIn = juce::File (QUILLMOOR_TEST_DIR).getChildFile ("app/stand-in-browser");
        ::setenv ("PATH", (standIn.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
        ::setenv ("QUILLMOOR_LAUNCH_LOG", getLog().getFullPathName().toRawUTF8(), 1);

        if (listDescriptors)
            ::setenv ("QUILLMOOR_LAUNCH_DESCRIPTORS", getDescriptorList().getFullPathName().toRawUTF8(), 1);
    }

    ~LaunchRecorder()
    {
        ::setenv ("PATH", previousPath.toRawUTF8(), 1);
        ::unsetenv ("QUILLMOOR_LAUNCH_LOG");
        ::unsetenv ("QUILLMOOR_LAUNCH_DESCRIPTORS");
        folder.deleteRecursively();
    }

    juce::File getDescriptorList() const { return folder.getChildFile ("descriptors.txt"); }

    juce::File getLog() const { return folder.getChildFile ("launches.log"); }

    /** The addresses launched so far, each checked to have come as the launcher's only argument. */
    juce::StringArray getLaunches() const
    {
        juce::StringArray launches;

        for (auto& line : juce::StringArray::fromLines (getLog().loadFileAsString().trimEnd()))
            if (line.isNotEmpty())
                launches.add (line.startsWith ("1\t") ? line.substring (2) : "unexpected arguments: " + line);

        return launches;
    }

    /** Waits until at least @p count launches have been recorded (the launcher runs detached). */
    juce::StringArray waitForLaunches (int count) const
    {
        for (int i = 0; i < 500 && getLaunches().size() < count; ++i)
            juce::Thread::sleep (10);

        return getLaunches();
    }

    /** Runs the actions, then launches a sentinel address and waits for it: every launch the
        actions started has had the same chance to arrive, so what else is recorded is all they launched. */
    juce::StringArray getLaunchesAfterSentinel (const std::function<void()>& actions)
    {
        const juce::String sentinel ("https://sentinel.example/");
        actions();
        LinkOpener::openInDefaultBrowser (juce::URL (sentinel));

        for (int i = 0; i < 500 && ! getLaunches().contains (sentinel); ++i)
            juce::Thread::sleep (10);

        juce::Thread::sleep (100);
        auto launches = getLaunches();
        launches.removeString (sentinel);
        return launches;
    }

private:
    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quillmoor-launches-" + juce::Uuid().toString()) };
    juce::String previousPath;
};

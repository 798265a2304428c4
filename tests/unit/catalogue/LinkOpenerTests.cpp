#include "LaunchRecorder.h"
#include "TestHelpers.h"
#include "LinkOpener.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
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
    const std::pair<const char*, bool> cases[] = {
        { "https://www.quillmoor.example", true },
        { "http://127.0.0.1:8080/page?a=1&b=%20#x", true },
        { "HTTPS://EXAMPLE.ORG/", true },
        { "", false },
        { "https://", false },
        { "https:///path-without-host", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "/usr/bin/xterm", false },
        { "www.example.org", false },
        { "-e https://example.org", false },
        { "mailto:someone@example.org", false },
        { "https://example.org/\nsecond line", false },
        // C1 controls (NEL, CSI, ST, OSC), DEL, direction and invisible characters, separators.
        { "https://example.org/\u0085", false },
        { "https://example.org/\u009b31m", false },
        { "https://example.org/\u009c\u009d", false },
        { "https://example.org/\x7f", false },
        { "https://example.org/\u202egpj.exe", false },
        { "https://\u202eexample.org/", false },
        { "https://example.org/\u2066x\u2069", false },
        { "https://exam\u200bple.org/", false },
        { "https://example.org/\u2028", false },
        { "https://example.org/\ufeff", false },
        // White space anywhere, the host made of it, or no host at all.
        { "https://example.org/a b", false },
        { "https://\u00a0/", false },
        { "https://\u3000/", false },
        { "http:// ", false },
        { "http:// /x", false },
        { "https://:8080/", false },
        { "https://user@/x", false },
        { "https://example..org/", false },
        { "https://./", false },
        { "https://example.org:80a/", false },
        { "https://[::1/", false },
        { "https://exa%6dple.org/", false },
        // Not UTF-8: an encoded surrogate, a stray byte.
        { "https://example.org/\xed\xa0\x80", false },
        { "https://example.org/\xff", false },
        // User information before the host, a disguise of the host after it; an "@" after the
        // authority is only text.
        { "https://www.quillmoor.example@evil.example/login", false },
        { "https://user:secret@example.org/", false },
        { "https://@example.org/", false },
        { "HTTP://a@b@example.org:80/", false },
        { "https://example.org/@evil.example", true },
        { "https://example.org?to=a@evil.example", true },
        { "https://example.org#@evil.example", true },
        { "https://example.org\\@evil.example/", true },
        // Hosts that are names: with a port, a last dot, an IP address, and an internationalised
        // name in Unicode or in its ASCII form.
        { "https://example.org:8443/a?b#c", true },
        { "https://example.org./", true },
        { "https://[::1]:8080/", true },
        { "https://b\u00fccher.example/", true },
        { "https://xn--bcher-kva.example/", true },
        { "https://\u4f8b\u3048.\u30c6\u30b9\u30c8/", true },
        // Names in Unicode that are no valid IDNA names, or whose dots and slashes IDNA reads as
        // other labels than a reader sees.
        { "https://exa\U000e0061mple.com/", false },
        { "https://ex\u3164ample.com/", false },
        { "https://exa\u3002mple.com/", false },
        { "https://exa\uff0emple.com/", false },
        { "https://exa\u2024mple.com/", false },
        { "https://exa\uff0fmple.com/", false },
        { "https://exa\u2044mple.com/", false },
        // No IDNA 2008 name, as the fetch refuses it: a snowman is no letter of a name.
        { "https://\u2603.example/", false },
    };

    for (auto& [text, openable] : cases)
        EXPECT_EQ (LinkOpener::isOpenableAddress (juce::String (juce::CharPointer_UTF8 (text))), openable) << text;

    // Up to the bound, counted in bytes of UTF-8.
    const juce::String start ("https://example.org/");
    auto longest = start + juce::String::repeatedString ("a", LinkOpener::maxAddressBytes - start.length());
    EXPECT_TRUE (LinkOpener::isOpenableAddress (longest));
    EXPECT_FALSE (LinkOpener::isOpenableAddress (longest + "a"));
    EXPECT_FALSE (LinkOpener::isOpenableAddress (longest.dropLastCharacters (1) + juce::String::fromUTF8 ("\xc3\xa9")));
}

TEST (LinkOpener, HandsTheAddressOverAsOneArgumentWithoutAShell)
{
    LaunchRecorder recorder;
    auto marker = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quillmoor-ran", {});

    // Texts that a shell would have run commands from, exactly as a catalogue could give them
    // (without white space, which is refused: a shell's ${IFS} is one).
    const juce::String hostile[] = {
        "https://evil.example/$(touch${IFS}" + marker.getFullPathName() + ")",
        "https://evil.example/`touch${IFS}" + marker.getFullPathName() + "`",
        "https://evil.example/\";touch${IFS}" + marker.getFullPathName() + ";echo${IFS}\"",
        "https://evil.example/a%20b?q=%22x%22&r='y'",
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

    auto launches = recorder.getLaunchesAfterSentinel ([&] {
        // The last is too long for the launcher's argument (about 128 KiB): refused up front.
        for (auto text : { script.getFullPathName(), "file://" + script.getFullPathName(), juce::String ("-h"), juce::String(),
                           juce::String ("https://evil.example/a b"), juce::String (juce::CharPointer_UTF8 ("https://evil.example/\u009b6n")),
                           "https://example.org/" + juce::String::repeatedString ("a", 200 * 1024) })
            EXPECT_FALSE (LinkOpener::openInDefaultBrowser (juce::URL::createWithoutParsing (text))) << text;
    });

    EXPECT_TRUE (launches.isEmpty()) << launches.joinIntoString (", ");
    juce::Thread::sleep (100);
    EXPECT_FALSE (marker.exists());
    script.deleteFile();
}

// The browser gets none of the program's descriptors: neither the framework's sockets nor a
// download's connection stay open in it after the program has ended.
TEST (LinkOpener, TheLauncherInheritsNoDescriptorBeyondTheStandardOnes)
{
    // A socket as the program's are: not close-on-exec.
    auto socketDescriptor = socket (AF_INET, SOCK_STREAM, 0);
    ASSERT_GE (socketDescriptor, 0);
    struct stat info
    {};
    ASSERT_EQ (fstat (socketDescriptor, &info), 0);
    auto socketName = "socket:[" + juce::String ((juce::int64) info.st_ino) + "]";

    // ls lists its own descriptors: what the stand-in was given, less what the shell keeps close-on-exec.
    LaunchRecorder recorder (true);
    auto listing = recorder.getDescriptorList();

    ASSERT_TRUE (LinkOpener::openInDefaultBrowser (juce::URL ("https://example.org/")));
    ASSERT_EQ (recorder.waitForLaunches (1).size(), 1);

    for (int i = 0; i < 500 && ! listing.existsAsFile(); ++i)
        juce::Thread::sleep (10);

    // Lines of "... <descriptor> -> <what it is>".
    juce::StringArray descriptors;

    for (auto& line : juce::StringArray::fromLines (listing.loadFileAsString()))
        if (line.contains (" -> "))
            descriptors.add (line.upToFirstOccurrenceOf (" -> ", false, false).fromLastOccurrenceOf (" ", false, false)
                             + " " + line.fromFirstOccurrenceOf (" -> ", false, false));

    close (socketDescriptor);

    // The listing worked: it shows at least the standard descriptors. Above them the shell running
    // ls holds the folder it lists open, but nothing of the program's is there.
    EXPECT_GE (descriptors.size(), 3);
    EXPECT_FALSE (descriptors.joinIntoString ("\n").contains (socketName)) << descriptors.joinIntoString (", ");

    for (auto& line : descriptors)
    {
        auto target = line.fromFirstOccurrenceOf (" ", false, false);

        if (line.getIntValue() > 2)
        {
            EXPECT_FALSE (target.startsWith ("socket:") || target.startsWith ("pipe:") || target.startsWith ("anon_inode:")) << line;
        }
    }
}

// A launcher that cannot be run is a failed launch, not a success.
TEST (LinkOpener, ReportsALaunchThatDidNotStart)
{
    TemporaryFolder folder;
    auto standIn = folder.getChildFile ("xdg-open");
    ASSERT_TRUE (standIn.replaceWithText ("#!/bin/sh\n"));
    auto previousPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});

    // Only the stand-in's folder on the path, and the stand-in not executable: nothing to run.
    ::setenv ("PATH", folder.getFolder().getFullPathName().toRawUTF8(), 1);
    ASSERT_TRUE (standIn.setExecutePermission (false));
    EXPECT_FALSE (LinkOpener::openInDefaultBrowser (juce::URL ("https://example.org/")));

    ASSERT_TRUE (standIn.deleteFile());
    EXPECT_FALSE (LinkOpener::openInDefaultBrowser (juce::URL ("https://example.org/")));

    ::setenv ("PATH", previousPath.toRawUTF8(), 1);
    EXPECT_EQ (countZombieChildren(), 0);
}

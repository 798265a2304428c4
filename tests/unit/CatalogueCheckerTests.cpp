/*
 * Each case's catalogue is written into a fresh served folder in SetUp and served over http, then
 * checked in one of two ways: by a CatalogueChecker built in process, or by running the installed
 * checker executable twice, as text and with --json, with the JSON findings turned back into lines
 * so that both forms meet the same expected text. The second test loads the same sources through
 * MainComponent, captures standard error until its workers finish, and expects both the exact
 * lines and that each line's reason appears word for word among the checker's findings. The
 * installed executable is made once per process, in a static temporary folder that every later
 * call reuses.
 */
#include "CatalogueChecker.h"
#include "MainComponent.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    /** One catalogue and everything said about it: the checker's exact output and exit code, and
        the lines the program itself writes on its standard error when it reads the same source.
        In the texts, {server} stands for the test server's address. */
    struct CheckCase
    {
        // Also the served file's base name and the trace label: two inline cases of one name would
        // share one file, the later text overwriting the earlier in SetUp.
        const char* name;
        const char* catalogue;  // served as <name>.json; nullptr when the source is a behaviour of the server
        const char* sourcePath; // what is checked, on the test server; nullptr: /<name>.json
        // The whole expected output, closing count line included, compared as one string after
        // {server} is filled in.
        const char* findings;
        // In these cases 1 when the catalogue was read but has errors, 2 when it could not be read
        // at all.
        int exitCode;
        const char* programSays = nullptr; // nullptr: not run through the program
        // An installed case runs twice, once as text and once with --json, and both outputs must
        // equal findings.
        bool installed = false;            // run the installed executable instead of the class in process
    };

    // Picture names are found in the served folders: the test pictures, and the demo's banners.
    const CheckCase checkCases[] = {
        { "typos",
          R"({ "Main Banner": [ { "Image URL": "banner-winter-sale.png", "Link URL": "https://www.quillmoor.example/sale" } ],
               "Footers": [ { "Image Url": "footer-newsletter.png", "Link URL": "https://www.quillmoor.example/news" } ],
               "Plugins": [ { "Name": "Fernwave", "Description": "Delay", "Image URL": "red.png",
                              "Product Page URL": "https://www.quillmoor.example/fernwave",
                              "Mac URL": "https://www.quillmoor.example/fernwave.dmg" } ] })",
          nullptr,
          "info catalogue: 0 main banners, 1 footer, 1 plug-in\n"
          "warning \"Main Banner\": not a key the program reads; did you mean \"Main Banners\"?\n"
          "error Main Banners: missing: the banner band shows a turning spinner for good\n"
          "warning Footers[0].\"Image Url\": not a key the program reads; did you mean \"Image URL\"?\n"
          "error Footers[0].\"Image URL\": missing: no picture is shown\n"
          "warning Plugins[0].\"Mac URL\": not a key the program reads; did you mean \"MAC URL\"?\n"
          "info Plugins[0].\"Image URL\": PNG, 40 x 30 pixels, 98 bytes\n"
          "error Plugins[0].\"MAC URL\": missing: a click on the download icon does nothing\n"
          "info catalogue: 1 of 2 pictures shown, 3.5 KiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "3 errors, 3 warnings\n",
          1, nullptr, true },

        { "pictures",
          R"({ "Main Banners": [ { "Image URL": "banner-winter-sale.png", "Link URL": "https://www.quillmoor.example/a" },
                                 { "Image URL": "red.png", "Link URL": "https://www.quillmoor.example/b" },
                                 { "Image URL": "missing.png", "Link URL": "https://www.quillmoor.example/c" } ],
               "Footers": [ { "Image URL": "truncated.png", "Link URL": "https://www.quillmoor.example/d" },
                            { "Image URL": "huge.png", "Link URL": "https://www.quillmoor.example/e" } ],
               "Plugins": [ { "Name": "Tidecomb", "Image URL": "http://127.0.0.1:9/refused.png",
                              "Product Page URL": "https://www.quillmoor.example/f", "MAC URL": "https://www.quillmoor.example/g" } ] })",
          nullptr,
          "info catalogue: 3 main banners, 2 footers, 1 plug-in\n"
          "info Main Banners[0].\"Image URL\": PNG, 1280 x 135 pixels, 31837 bytes\n"
          "info Main Banners[1].\"Image URL\": PNG, 40 x 30 pixels, 98 bytes\n"
          "warning Main Banners[1].\"Image URL\": stretched: 40 x 30 pixels fill the banner band's 1280 x 135 at the opening size 1280 x 720 (proportions 86 % apart)\n"
          "error Main Banners[2].\"Image URL\": not shown: not a PNG, JPEG or GIF picture (128 bytes beginning \"<!DOCTYPE html>.\"); the server answered HTTP 404\n"
          "error Footers[0].\"Image URL\": not shown: damaged PNG data\n"
          "error Footers[1].\"Image URL\": not shown: too large: 60000 x 60000 pixels (the limit is 16384 pixels a side and 64 megapixels)\n"
          "error Plugins[0].\"Image URL\": not shown: no answer: connection refused or host unreachable\n"
          "info catalogue: 2 of 6 pictures shown, 678.5 KiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "4 errors, 1 warning\n",
          1,
          "quillmoor-installer: picture {server}/missing.png: not a PNG, JPEG or GIF picture (128 bytes beginning \"<!DOCTYPE html>.\"); the server answered HTTP 404\n"
          "quillmoor-installer: picture {server}/truncated.png: damaged PNG data\n"
          "quillmoor-installer: picture {server}/huge.png: too large: 60000 x 60000 pixels (the limit is 16384 pixels a side and 64 megapixels)\n"
          "quillmoor-installer: picture http://127.0.0.1:9/refused.png: no answer: connection refused or host unreachable\n" },

        { "links",
          R"({ "Main Banners": [ { "Image URL": "banner-winter-sale.png", "Link URL": "" } ],
               "Footers": [ { "Image URL": "footer-newsletter.png", "Link URL": "mailto:news@quillmoor.example" } ],
               "Plugins": [ { "Name": "", "Image URL": "green.jpg", "Product Page URL": "file:///etc/passwd",
                              "MAC URL": "http://www.quillmoor.example/peat-drive.dmg" } ] })",
          nullptr,
          "info catalogue: 1 main banner, 1 footer, 1 plug-in\n"
          "info Main Banners[0].\"Image URL\": PNG, 1280 x 135 pixels, 31837 bytes\n"
          "error Main Banners[0].\"Link URL\": empty: a click on the banner does nothing\n"
          "info Footers[0].\"Image URL\": PNG, 1280 x 90 pixels, 7892 bytes\n"
          "error Footers[0].\"Link URL\": \"mailto:news@quillmoor.example\" is not an http or https address with a host: a click on the footer does nothing\n"
          "warning Plugins[0].\"Name\": no name: the grid cell shows none\n"
          "info Plugins[0].\"Image URL\": JPEG, 36 x 20 pixels, 298 bytes\n"
          "error Plugins[0].\"Product Page URL\": \"file:///etc/passwd\" is not an http or https address with a host: a click on the plug-in's picture does nothing\n"
          "warning Plugins[0].\"MAC URL\": http, not https: the download icon opens a page without encryption\n"
          "info catalogue: 3 of 3 pictures shown, 1.1 MiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "3 errors, 2 warnings\n",
          1 },

        { "lists",
          R"({ "Main Banners": "none", "Footers": [], "Plugins": [ 7, [ "x" ], null, { "Name": "Heathclip",
               "Image URL": "blue.gif", "Product Page URL": "https://www.quillmoor.example/h", "MAC URL": "https://www.quillmoor.example/i" } ],
               "plugins": [] })",
          nullptr,
          "info catalogue: 0 main banners, 0 footers, 1 plug-in\n"
          "warning \"plugins\": not a key the program reads; did you mean \"Plugins\"?\n"
          "error Main Banners: is a text, not an array: the banner band shows a turning spinner for good\n"
          "warning Footers: empty: the footer band shows a turning spinner for good\n"
          "error Plugins[0]: is a number, not an object: skipped\n"
          "error Plugins[1]: is an array, not an object: skipped\n"
          "error Plugins[2]: is null, not an object: skipped\n"
          "info Plugins[3].\"Image URL\": GIF, 24 x 12 pixels, 56 bytes\n"
          "info catalogue: 1 of 1 pictures shown, 0.8 KiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "4 errors, 2 warnings\n",
          1 },

        { "syntax-error",
          "{\n  \"Plugins\": [\n    { \"Name\": \"A\" }\n    { \"Name\": \"B\" }\n  ]\n}\n",
          nullptr,
          "error catalogue: unreadable, the storefront stays empty: not JSON: line 4, column 5: expected ',' or ']'\n"
          "1 error, 0 warnings\n",
          2,
          "quillmoor-installer: catalogue {server}/syntax-error.json: not JSON: line 4, column 5: expected ',' or ']'\n" },

        { "html-body", nullptr, "/status/404/none",
          "error catalogue: unreadable, the storefront stays empty: not JSON: line 1, column 1: expected '{' or '[' (the body looks like an HTML page); the server answered HTTP 404\n"
          "1 error, 0 warnings\n",
          2,
          "quillmoor-installer: catalogue {server}/status/404/none: not JSON: line 1, column 1: expected '{' or '[' (the body looks like an HTML page); the server answered HTTP 404\n" },

        { "empty-body", nullptr, "/empty/",
          "error catalogue: unreadable, the storefront stays empty: empty body\n"
          "1 error, 0 warnings\n",
          2,
          "quillmoor-installer: catalogue {server}/empty/: empty body\n" },

        { "nul-first", nullptr, "/nul/typos.json",
          "error catalogue: unreadable, the storefront stays empty: the body begins with a NUL byte\n"
          "1 error, 0 warnings\n",
          2 },

        { "array-root", "[ { \"Plugins\": [] } ]", nullptr,
          "error catalogue: unreadable, the storefront stays empty: the document is an array, not an object\n"
          "1 error, 0 warnings\n",
          2 },
    };

    // Every {server} is replaced by the address getUrl gives for an empty path, so
    // "{server}/missing.png" becomes that address followed by /missing.png.
    juce::String fillIn (const juce::String& text, const TestServer& server)
    {
        return text.replace ("{server}", server.getUrl ({}));
    }

    /** The findings of a --json document, back in the checker's line form. */
    juce::String jsonToLines (const juce::String& json)
    {
        // Output that is no JSON parses to a void var: each lookup below gives void, so there are
        // no lines and both counts are 0, and the comparison fails instead of the test crashing.
        auto document = juce::JSON::parse (json);
        juce::String lines;

        if (auto* findings = document["findings"].getArray())
            for (auto& finding : *findings)
                lines << finding["level"].toString() << " " << finding["location"].toString() << ": "
                      << finding["message"].toString() << "\n";

        // The closing line is rebuilt with the singular only for exactly one, as the checker
        // writes it: errors 1, warnings 0 gives "1 error, 0 warnings\n", errors 4, warnings 1
        // gives "4 errors, 1 warning\n".
        int errors = document["errors"], warnings = document["warnings"];
        return lines + juce::String (errors) + (errors == 1 ? " error, " : " errors, ")
               + juce::String (warnings) + (warnings == 1 ? " warning\n" : " warnings\n");
    }

    /** The program and its checker installed as a user installs them, once for all tests. */
    juce::File getInstalledChecker()
    {
        // Static, so the first call installs and every later call finds the file and skips the
        // install; the folder lives until the process ends.
        static TemporaryFolder stage;
        // Named as executables are on this system (with ".exe" on Windows).
        auto extension = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileExtension();
        auto checker = stage.getChildFile ("bin/quillmoor-catalogue-check" + extension);

        if (! checker.existsAsFile())
        {
            // Runs the build's install step with the stage folder as prefix, so the checker lands
            // under bin/ as a user's install would put it.
            juce::ChildProcess install;
            install.start (juce::StringArray { QUILLMOOR_CMAKE_COMMAND, "--install", QUILLMOOR_BUILD_DIR,
                                               "--prefix", stage.getFolder().getFullPathName() });
            // The log is read to its end before the exit code is asked for, and is printed with
            // the expectation if the install failed; the caller's existsAsFile assertion then
            // stops the case.
            auto log = install.readAllProcessOutput();
            EXPECT_EQ (install.getExitCode(), 0u) << log;
        }

        return checker;
    }

    class CatalogueCheck : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The server's own startup problem is printed, since every case needs it listening.
            ASSERT_TRUE (server.isListening()) << server.getStartupProblem();

            for (auto& c : checkCases)
            {
                // Cases whose source is a behaviour of the server write no file and are reached
                // through sourcePath.
                if (c.catalogue != nullptr)
                {
                    ASSERT_TRUE (served.getChildFile (juce::String (c.name) + ".json").replaceWithText (c.catalogue));
                }
            }
        }

        juce::String getSource (const CheckCase& c) const
        {
            // For "typos" this is the server address with /typos.json; for "html-body" it is the
            // address with /status/404/none.
            return server.getUrl (c.sourcePath != nullptr ? juce::String (c.sourcePath) : "/" + juce::String (c.name) + ".json");
        }

        // Declared before served and server, which are built from it: members initialise in
        // declaration order, so reordering these three would hand the server a folder not yet
        // made.
        TemporaryFolder folder;
        juce::File served { folder.getFolder() };
        // Three served roots, which is how bare picture names such as red.png or
        // banner-winter-sale.png in the catalogues resolve: the written catalogues, the test
        // fixtures and the demo's pictures.
        TestServer server { { served, getFixture ({}), juce::File (QUILLMOOR_TEST_DIR).getSiblingFile ("demo/pictures") },
                            TestServer::Scheme::http,
                            { "--resolve-relative" } };
    };
}

TEST_F (CatalogueCheck, EachCatalogueGivesItsFindingsAndExitCode)
{
    for (auto& c : checkCases)
    {
        SCOPED_TRACE (c.name);
        // Filled in once and used for the in-process check and for both forms of the installed
        // run.
        auto expected = fillIn (c.findings, server);

        if (! c.installed)
        {
            CatalogueChecker checker (getSource (c));
            EXPECT_EQ (checker.toText(), expected);
            EXPECT_EQ (checker.getExitCode(), c.exitCode);
            continue;
        }

        // Only installed cases pay for the install, and only the first of them does the work.
        auto installed = getInstalledChecker();
        ASSERT_TRUE (installed.existsAsFile());

        for (bool asJson : { false, true })
        {
            juce::StringArray command { installed.getFullPathName(), getSource (c) };

            if (asJson)
                command.add ("--json");

            juce::ChildProcess process;
            // Only standard output is captured, so anything the checker writes on its standard
            // error stays out of the compared text.
            ASSERT_TRUE (process.start (command, juce::ChildProcess::wantStdOut));
            auto output = process.readAllProcessOutput();
            // The output is read first and the wait is bounded at 60 seconds, so the exit code
            // below is read from a finished process.
            ASSERT_TRUE (process.waitForProcessToFinish (60000));

            // The stream is named in the failure message, since both forms are compared with the
            // same text.
            EXPECT_EQ (asJson ? jsonToLines (output) : output, expected) << (asJson ? "--json" : "text");
            // getExitCode gives an unsigned value; the cast lets it meet the case's int.
            EXPECT_EQ ((int) process.getExitCode(), c.exitCode);
        }
    }
}

TEST_F (CatalogueCheck, TheProgramSaysWhyOnItsStandardErrorInTheCheckersWords)
{
    for (auto& c : checkCases)
    {
        if (c.programSays == nullptr)
            continue;

        SCOPED_TRACE (c.name);
        // A fresh view for each case, so no load of an earlier case can still write lines into
        // this capture.
        MainComponent view;

        // Capturing starts before the load so that lines written by its workers are caught.
        testing::internal::CaptureStderr();
        view.loadConfigFromJSON (juce::URL::createWithoutParsing (getSource (c)));
        auto finished = waitForWorkersToFinish();
        auto said = juce::StringArray::fromLines (testing::internal::GetCapturedStderr());
        // Asserted only after GetCapturedStderr has ended the capture, so a time-out never leaves
        // standard error captured for later cases.
        ASSERT_TRUE (finished);

        // The view's own worker asks for the unit tests' unreachable endpoint: not this case's lines.
        said.strings.removeIf ([] (const juce::String& line) { return line.isEmpty() || line.contains ("/quillmoor-installer-json"); });

        // Lines were split without their breaks and empty ones dropped, so they are joined with
        // "\n" and one closing "\n" to match the expected text.
        auto expected = fillIn (c.programSays, server);
        EXPECT_EQ (said.joinIntoString ("\n") + "\n", expected);

        // Each reason is worded as the checker words it.
        for (auto& line : juce::StringArray::fromLines (expected))
        {
            auto reason = line.fromFirstOccurrenceOf (": ", false, false).fromFirstOccurrenceOf (": ", false, false);
            // The empty line that may follow the last break is let through.
            EXPECT_TRUE (line.isEmpty() || fillIn (c.findings, server).contains (reason)) << line;
        }
    }
}

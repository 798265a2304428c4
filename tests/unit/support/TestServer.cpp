/*
 * Runs the test server script as a child process and reads back the logs it writes. The
 * constructor builds the command line, makes a self-signed certificate with openssl when https is
 * asked for, starts the process and waits for its port file. Any failure returns early with port
 * still 0 and a reason in startupProblem, and isListening() reports that. The log readers split
 * tab-separated lines from requests.log and sent.log. stop() removes the running folder, kills the
 * process and probes the port until connections are refused.
 */
#include "TestServer.h"

#include <juce_events/juce_events.h>

//==============================================================================
TestServer::TestServer (juce::Array<juce::File> rootFolders, Scheme schemeToUse, juce::StringArray extraArguments)
    : workFolder (work.getFolder()),
      runningFolder (workFolder.getChildFile ("running")),
      scheme (schemeToUse == Scheme::https ? "https" : "http")
{
    // The port file is written inside this folder. The folder also marks a server that has not
    // been stopped yet: stop() deletes it and returns early once it is gone.
    runningFolder.createDirectory();
    auto portFile = runningFolder.getChildFile ("port");

    juce::StringArray command { QUILLMOOR_PYTHON, QUILLMOOR_SERVER_SCRIPT,
                                "--port-file", portFile.getFullPathName(),
                                "--log", workFolder.getChildFile ("requests.log").getFullPathName(),
                                "--sent-log", workFolder.getChildFile ("sent.log").getFullPathName() };

    for (auto& root : rootFolders)
        command.addArray ({ "--root", root.getFullPathName() });

    if (schemeToUse == Scheme::https)
    {
        juce::ChildProcess openssl;
        auto key = workFolder.getChildFile ("key.pem").getFullPathName();

        if (! openssl.start ({ QUILLMOOR_OPENSSL, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                               "-nodes", "-keyout", key, "-out", getCertificate().getFullPathName(), "-days", "2",
                               "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1" })
            || ! openssl.waitForProcessToFinish (60000) || openssl.getExitCode() != 0)
        {
            startupProblem = "openssl could not make a certificate";
            return;
        }

        command.addArray ({ "--tls-cert", getCertificate().getFullPathName(), "--tls-key", key });
    }

    command.addArray (extraArguments);

    // With stream flags 0, neither output of the child is captured.
    if (! process.start (command, 0))
    {
        startupProblem = "could not start " + command.joinIntoString (" ");
        return;
    }

    // Waits until the port file appears or the process exits. The second check tells the two
    // apart, so a script that died early is not taken for one that started.
    if (! pumpMessagesUntil ([&] { return portFile.existsAsFile() || ! process.isRunning(); }, 30000)
        || ! portFile.existsAsFile())
    {
        startupProblem = "the server did not start: " + command.joinIntoString (" ");
        return;
    }

    // The port becomes nonzero only here, after every startup step has succeeded.
    port = portFile.loadFileAsString().trim().getIntValue();
}

TestServer::~TestServer()
{
    stop();
}

void TestServer::stop()
{
    if (! runningFolder.isDirectory())
        return;

    // Under Wine the process handle is no Linux child's: killing it does nothing and waiting on it
    // never ends. There, tests/windows/host-tool.sh stops the server once the folder of its port
    // file is gone. Either way the server has ended once its port refuses connections.
    runningFolder.deleteRecursively();
    process.kill();

    if (port > 0)
    {
        // Probes for up to 10 seconds, ending at the first refused connection. Each probe that
        // connects is itself logged by the server.
        for (auto deadline = juce::Time::getMillisecondCounter() + 10000; juce::Time::getMillisecondCounter() < deadline;)
        {
            juce::StreamingSocket probe;

            if (! probe.connect ("127.0.0.1", port, 200))
                break;

            probe.close();
            juce::Thread::sleep (20);
        }
    }

#if ! JUCE_WINDOWS
    // The ended child is collected, so that no zombie is left for the rest of the run.
    process.waitForProcessToFinish (1000);
#endif
}

juce::String TestServer::getUrl (const juce::String& pathAndQuery) const
{
    return scheme + "://127.0.0.1:" + juce::String (port) + pathAndQuery;
}

juce::StringArray TestServer::readLog() const
{
    juce::StringArray lines;
    lines.addLines (workFolder.getChildFile ("requests.log").loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

juce::StringArray TestServer::getRequests() const
{
    juce::StringArray targets;

    // A line reads "<in progress>\t<target>\t<client port>". For example,
    // "2\t/red.png?banner=0\t51234" gives the target "/red.png?banner=0".
    for (auto& line : readLog())
        targets.add (line.fromFirstOccurrenceOf ("\t", false, false).upToLastOccurrenceOf ("\t", false, false));

    return targets;
}

juce::Array<int> TestServer::getClientPorts() const
{
    juce::Array<int> ports;

    for (auto& line : readLog())
        ports.add (line.fromLastOccurrenceOf ("\t", false, false).getIntValue());

    return ports;
}

juce::Array<int> TestServer::getRequestsInProgress() const
{
    juce::Array<int> counts;

    for (auto& line : readLog())
        counts.add (line.upToFirstOccurrenceOf ("\t", false, false).getIntValue());

    return counts;
}

juce::int64 TestServer::getBytesSent (const juce::String& target) const
{
    juce::StringArray lines;
    lines.addLines (workFolder.getChildFile ("sent.log").loadFileAsString());

    // Scans from the end, so the most recently ended answer for the target wins. A sent.log line
    // reads "<target>\t<bytes>".
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].upToLastOccurrenceOf ("\t", false, false) == target)
            return lines[i].fromLastOccurrenceOf ("\t", false, false).getLargeIntValue();

    return -1;
}

juce::int64 TestServer::waitForBytesSent (const juce::String& target) const
{
    // If the wait times out, the value is read again here and may still be -1.
    pumpMessagesUntil ([&] { return getBytesSent (target) >= 0; });
    return getBytesSent (target);
}

bool TestServer::waitForRequests (int count) const
{
    return pumpMessagesUntil ([&] { return getRequests().size() >= count; });
}

#pragma once

#include "TestHelpers.h"

/** tests/server/catalogue_server.py on a free port of 127.0.0.1, for the life of this object.
    It serves the given folders (in order) and records every request. */
class TestServer
{
public:
    enum class Scheme
    {
        http,
        https
    };

    explicit TestServer (juce::Array<juce::File> rootFolders, Scheme = Scheme::http,
                         juce::StringArray extraArguments = {});
    ~TestServer();

    /** False if the server could not be started; the reason is in getStartupProblem(). */
    bool isListening() const noexcept { return port > 0; }
    const juce::String& getStartupProblem() const noexcept { return startupProblem; }

    int getPort() const noexcept { return port; }

    /** "<scheme>://127.0.0.1:<port>" followed by the path (and query) given. */
    juce::String getUrl (const juce::String& pathAndQuery) const;

    /** The request targets (path and query) received so far, in the order they arrived; failed
        TLS handshakes appear as "!tls-handshake-failed ...". */
    juce::StringArray getRequests() const;

    /** For each request, how many were in progress when it arrived (itself included). */
    juce::Array<int> getRequestsInProgress() const;

    /** For each request, the client port of the connection it came on: requests with the same
        port came over the same connection. */
    juce::Array<int> getClientPorts() const;

    /** The bytes (headers and body) the server handed to the connection for the last request with
        this target whose answer has ended, however it ended; -1 while there is none. */
    juce::int64 getBytesSent (const juce::String& target) const;

    /** getBytesSent, once the answer has ended (waiting, running the message loop). */
    juce::int64 waitForBytesSent (const juce::String& target) const;

    /** Waits, running the message loop, until at least this many requests have arrived. */
    bool waitForRequests (int count) const;

    /** The self-signed certificate of an https server. */
    juce::File getCertificate() const { return workFolder.getChildFile ("cert.pem"); }

    /** Ends the server and returns once its port refuses connections; its connections close.
        The log may then also hold the few connections made to see whether it had ended (for an
        https server, as failed handshakes). */
    void stop();

private:
    juce::StringArray readLog() const;

    TemporaryFolder work;
    juce::File workFolder, runningFolder;
    juce::String scheme;
    int port = 0;
    juce::String startupProblem;
    juce::ChildProcess process;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestServer)
};

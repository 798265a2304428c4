#pragma once

/** The share-link rewrite, as host-and-path texts: the pure test puts "https://" in front, the
    served test "http://", requested through the test server as the proxy, which sees the whole
    address. */
struct RewriteCase
{
    const char* address;
    const char* requested;
};

inline const RewriteCase rewriteCases[] = {
    // The www host with dl=0 moves to the download host, same path, query "?dl=1".
    { "www.dropbox.com/s/abc123/red.png?dl=0", "dl.dropboxusercontent.com/s/abc123/red.png?dl=1" },
    // Several parameters are all dropped.
    { "www.dropbox.com/scl/fi/xyz/red.png?rlkey=k3y&dl=0", "dl.dropboxusercontent.com/scl/fi/xyz/red.png?dl=1" },
    // No query: one is added.
    { "www.dropbox.com/s/abc123/red.png", "dl.dropboxusercontent.com/s/abc123/red.png?dl=1" },
    // The bare domain keeps its host.
    { "dropbox.com/s/abc123/red.png?dl=0", "dropbox.com/s/abc123/red.png?dl=1" },
    // Capitals pass the test but the host is replaced only with exact case.
    { "WWW.DROPBOX.COM/s/abc123/red.png?dl=0", "WWW.DROPBOX.COM/s/abc123/red.png?dl=1" },
    { "www.Dropbox.com/s/abc123/red.png", "www.Dropbox.com/s/abc123/red.png?dl=1" },
    // The download host does not contain the bare domain: unchanged, query included.
    { "dl.dropboxusercontent.com/s/abc123/red.png?dl=0&x=1", "dl.dropboxusercontent.com/s/abc123/red.png?dl=0&x=1" },
    // Only the host counts: an address that names the domain in its query or path, or in a host
    // that merely ends in it, is someone else's, fetched as written (a signed address keeps its query).
    { "cdn.example.com/pics/red.png?from=dropbox.com&v=2", "cdn.example.com/pics/red.png?from=dropbox.com&v=2" },
    { "cdn.example.com/fernwave.png?X-Amz-Signature=abc&note=moved-from-dropbox.com",
      "cdn.example.com/fernwave.png?X-Amz-Signature=abc&note=moved-from-dropbox.com" },
    { "cdn.example.com/www.dropbox.com/red.png?v=2", "cdn.example.com/www.dropbox.com/red.png?v=2" },
    { "notdropbox.com/red.png?v=2", "notdropbox.com/red.png?v=2" },
    { "dropbox.com.example.net/red.png?v=2", "dropbox.com.example.net/red.png?v=2" },
    { "user:dropbox.com@cdn.example.com/red.png?v=2", "user:dropbox.com@cdn.example.com/red.png?v=2" },
    // Any name under the domain, with a port, a user or a final dot, is the service's.
    { "photos.dropbox.com/red.png?v=2", "photos.dropbox.com/red.png?dl=1" },
    { "www.dropbox.com:443/s/a/red.png?dl=0", "dl.dropboxusercontent.com:443/s/a/red.png?dl=1" },
    { "me@www.dropbox.com/s/a/red.png", "me@dl.dropboxusercontent.com/s/a/red.png?dl=1" },
    { "DropBox.Com./s/a/red.png?dl=0", "DropBox.Com./s/a/red.png?dl=1" },
    // Everything from the first "?" goes; every www host is replaced.
    { "www.dropbox.com/s/a/red.png?dl=0?again", "dl.dropboxusercontent.com/s/a/red.png?dl=1" },
    { "www.dropbox.com/www.dropbox.com/red.png", "dl.dropboxusercontent.com/dl.dropboxusercontent.com/red.png?dl=1" },
    // Other addresses pass untouched.
    { "cdn.example.com/pics/red.png?v=2&w=1", "cdn.example.com/pics/red.png?v=2&w=1" },
};

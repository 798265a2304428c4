#pragma once

#include "Catalogue.h"
#include "HttpFetch.h"
#include "PictureDecoder.h"

#include <chrono>

/** How the program fetches and reads a catalogue and its pictures, with the reason for each
    failure in words. The program's worker and quillmoor-catalogue-check both go through here, so
    the checker reports exactly what the storefront will do, and the program's standard error and
    the checker word a failure alike.

    Every reason a fetch, a catalogue's reading or a picture's decoding fails for is worded here and
    nowhere else, from what the fetch, the reader and the decoder report as values.
*/
namespace CatalogueReading
{
    /** The most bytes a picture's body may have: the decoded pixels of the largest picture the
        decoder accepts (PictureDecoder::maxPixels at 4 bytes a pixel), 256 MiB. Every format it
        reads compresses, so a body larger than its own picture decoded holds something other than
        pixels, and the budget could never take a picture bigger than that. The transfer stops at
        the next byte. */
    constexpr size_t maxPictureBytes = (size_t) (PictureDecoder::maxPixels * PictureDecoder::bytesChargedPerPixel);

    /** How long a catalogue's pictures may take in all, counted from the catalogue's arrival: 2
        minutes. Over a 1 Mbit/s link with a 100 ms round trip the demo's 12 pictures (606 KB) took
        7.7 s and 45 pictures (2.9 MB) 35 s, so this holds about 10 MB of pictures at that rate.
        When the time passes, the picture on its way and those not yet asked for fail, and the
        storefront shows what arrived, instead of whatever a slow server makes of it (13 pictures
        behind silent redirects once held it empty for about 80 minutes). */
    constexpr std::chrono::seconds picturesTimeLimit { 120 };

    /** picturesTimeLimit, unless a test has set another (TestSettings below). */
    std::chrono::milliseconds getPicturesTimeLimit();

    /** How long the catalogue may take to arrive, counted from its request: 3 minutes. The largest
        catalogue read (maxCatalogueBytes, 4 MiB) arrives within it at 190 kbit/s, a real one (tens
        of kilobytes) over any link that works at all. The minimum rate alone does not end a
        transfer that keeps just above it: a catalogue sent at 1,100 bytes every 29 s would take
        30 hours, with the storefront and the checker waiting all along. When the time passes,
        the catalogue has failed, as it has for any other reason. */
    constexpr std::chrono::seconds catalogueTimeLimit { 180 };

    /** catalogueTimeLimit, unless a test has set another (TestSettings below). */
    std::chrono::milliseconds getCatalogueTimeLimit();

    /** Settings that only the tests change; the program itself never calls these. */
    namespace TestSettings
    {
        /** Replaces picturesTimeLimit for runs whose catalogue arrives afterwards; zero restores it. */
        void setPicturesTimeLimit (std::chrono::milliseconds limit);

        /** Replaces catalogueTimeLimit for catalogues requested afterwards; zero restores it. */
        void setCatalogueTimeLimit (std::chrono::milliseconds limit);
    }

    /** The moment a catalogue that arrives now must have its pictures by. */
    HttpFetch::Clock::time_point getPicturesDeadline();

    /** One picture fetched (or read from a file) and decoded as the program does it. */
    struct Picture
    {
        juce::Image image;            // invalid when the picture will not be shown
        juce::String failure;         // why not, when the image is invalid
        juce::String format;          // "PNG", "JPEG", "GIF", or empty when the body is none of them
        size_t numBytes = 0;          // the body's size
        long status = 0;              // the HTTP status received, 0 for none or a local file
        juce::int64 decodedBytes = 0; // the memory the decoded picture takes
    };

    /** A picture's body as its request brought it, not yet decoded. */
    struct PictureBody
    {
        juce::MemoryBlock bytes;
        long status = 0;      // the HTTP status received
        juce::String failure; // why the request brought no body; empty when it did
    };

    /** The share-link rewrite, the request and the decoder of the storefront, within the session
        and the budget of memory that the catalogue's other pictures share, and by the pictures'
        deadline (getPicturesDeadline): requestPicture, then decodeRequested. */
    Picture fetchPicture (const juce::URL& address, HttpFetch::Session& session, PictureDecoder::Budget& budget,
                          HttpFetch::Clock::time_point deadline);

    /** The first half of fetchPicture: the share-link rewrite and the request. The body that
        arrives is charged to the budget's memory, and held against it until decodeRequested has
        decoded it; a body the budget has no room for fails, and goes at once. Takes the budget
        from the thread that decodes, so that a body waiting to be decoded counts as the pictures
        do (without it, a run held its bodies beside the budget's 1 GiB). */
    PictureBody requestPicture (const juce::URL& address, HttpFetch::Session& session,
                                HttpFetch::Clock::time_point deadline, PictureDecoder::Budget& budget);

    /** The second half of fetchPicture: the decoder on what the request brought, whose memory
        goes back to the budget once it is decoded, or the request's failure. */
    Picture decodeRequested (const PictureBody& body, PictureDecoder::Budget& budget);

    /** The decoder alone, on a body already in memory, charged to the budget while it decodes. */
    Picture decodePicture (const juce::MemoryBlock& body, PictureDecoder::Budget& budget);

    /** A catalogue's body as its request brought it. */
    struct CatalogueBody
    {
        juce::MemoryBlock bytes;
        long status = 0;             // the HTTP status received
        juce::StringArray redirects; // the addresses the request was redirected to, in order
        juce::String failure;        // why the request brought no body; empty when it did
    };

    /** The catalogue's request: no more than maxCatalogueBytes of body, by getCatalogueTimeLimit
        from now. A body that came with an
        error status is a success here: its reading notes the status when the body turns out to be
        no catalogue. */
    CatalogueBody fetchCatalogue (const juce::URL& address, HttpFetch::Session& session);

    /** A catalogue body read as the storefront reads it. */
    struct ReadCatalogue
    {
        CatalogueRecords records; // its lists; empty when it could not be read
        juce::var root;           // the document as the JSON reader sees it (void on failure): the checker looks at its keys
        juce::String text;        // the body's text, made valid UTF-8; empty when it had none
        juce::String failure;     // why the storefront stays empty; empty when it was read
    };

    /** Reads a catalogue body, once: a body in UTF-16 or UTF-32 refused with its encoding named,
        then refused beyond maxCatalogueBytes, then the text up to the first NUL, then
        readCatalogueDocument and readCatalogueRecords. The failure says why, with where the
        text stops being JSON when the reader can tell, and the HTTP status it came with
        (noteStatus) when that was no success. */
    ReadCatalogue readCatalogue (const juce::MemoryBlock& body, long status = 0);

    /** The same for a body as its request brought it: an HTML page that redirects led to is said to
        be one (a network's login page, most often) before anything else. */
    ReadCatalogue readCatalogue (const CatalogueBody& body);

    /** The redirects a request went through, for a maker to follow: "redirected: <address> -> <address>". */
    juce::String describeRedirects (const juce::URL& address, const juce::StringArray& redirects);

    /** Why an error status that came with a body the storefront reads anyway matters. */
    juce::String describeErrorStatusRead (long status);

    /** Why the request for an address brought no answer, or an answer that was refused. */
    juce::String describeFailedRequest (const juce::URL& address, const HttpFetch::Result& result);

    /** A short wording of a fetch's result: "HTTP 200", "body larger than 4 MiB (after HTTP 200)". */
    juce::String describeAnswer (const HttpFetch::Result& result);

    /** The reason, with the HTTP status added when the server answered with anything but success:
        a picture or catalogue that is an error page says so. A proxy's demand for a password (407)
        is the reason itself: what its page holds instead does not matter. */
    juce::String noteStatus (const juce::String& reason, long status);

    /** The decoded memory all of a catalogue's pictures may take together. */
    juce::int64 getDecodedMemoryBudget();

    /** An amount of memory or of bytes for people: "1 KiB", "3.5 KiB", "678.5 MiB", "1 GiB". */
    juce::String describeMemory (juce::int64 bytes);

    /** The most characters of one outside text that a line shows: more than any address a maker
        reads whole, yet a text of thousands (a 6,000-character path) stays a line or two. */
    constexpr int maxShownCharacters = 300;

    /** Outside text as it may reach a terminal: every control, direction or invisible character
        and every byte that is not UTF-8 replaced by a visible mark (UnsafeCharacters), and a text
        longer than maxCharacters shortened in its middle, its length said. */
    juce::String makePrintable (const juce::String& text, int maxCharacters = maxShownCharacters);

    /** One line on the program's standard error: "<program>: <what> <address>: <reason>". */
    void tellWhy (const char* what, const juce::URL& address, const juce::String& reason);
}

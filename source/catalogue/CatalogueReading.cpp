/*
 * Turns HTTP bodies into catalogue records and decoded pictures, and turns each failure along the
 * way into a one-line reason for standard error. A picture takes two steps that must share one
 * PictureDecoder::Budget. requestPicture fetches the body and charges its bytes to the budget.
 * decodeRequested then decodes it, gives those bytes back and explains any refusal; decodePicture
 * charges and decodes in one call. fetchCatalogue and readCatalogue do the same for the catalogue
 * text. The describe functions, noteStatus and makePrintable compose the reasons, and tellWhy
 * writes them out.
 */
#include "CatalogueReading.h"
#include "ConsoleOutput.h"
#include "HttpFetchSettings.h"
#include "ShareLink.h"
#include "UnsafeCharacters.h"

#include <atomic>
#include <cstdio>
#include <limits>
#include <vector>

namespace CatalogueReading
{
    namespace
    {
        using juce::uint8;

        // Test overrides of the two time limits, in milliseconds; zero or less means none. They
        // are atomic so a test can set them while worker threads read them.
        std::atomic<long long> picturesTimeLimitForTests { 0 }, catalogueTimeLimitForTests { 0 };

        /** Up to 16 characters of the body's start, for a maker to recognise what came instead. */
        juce::String describeStart (const uint8* bytes, size_t numBytes)
        {
            juce::String start;

            for (size_t i = 0; i < juce::jmin ((size_t) 16, numBytes); ++i)
                start << (bytes[i] >= 0x20 && bytes[i] < 0x7f && bytes[i] != '"' ? (char) bytes[i] : '.');

            return start;
        }

        /** The decoder's reason, with what a maker needs to find the cause: the body's start when it
        is no picture, the declared size when that is what stopped it, and what the picture would
        have cost when that is. */
        juce::String explainUndecodable (const PictureDecoder::Result& decoded, const juce::String& format,
                                         const uint8* bytes, size_t numBytes, const PictureDecoder::Budget& budgetBefore)
        {
            using PictureDecoder::Failure;
            // Empty when the header gives no size; the other messages then leave the size out.
            auto size = PictureDecoder::readDeclaredSize (bytes, numBytes);
            auto sizeText = size ? juce::String (size->first) + " x " + juce::String (size->second) + " pixels" : juce::String();
            auto inFormat = (size ? sizeText + " in " : juce::String()) + format;
            // Rounds to the nearest million: 1,499,999 gives "1 million" and 1,500,000 gives "2
            // million".
            auto millions = [] (juce::int64 work) { return juce::String ((work + 500000) / 1000000) + " million"; };

            switch (decoded.failure)
            {
                case Failure::notAPicture:
                    if (numBytes == 0)
                        return "empty body";

                    if (numBytes < 5)
                        return "only " + juce::String ((juce::int64) numBytes) + " bytes, too short for a picture";

                    return "not a PNG, JPEG or GIF picture (" + juce::String ((juce::int64) numBytes)
                           + " bytes beginning \"" + describeStart (bytes, numBytes) + "\")";

                case Failure::tooLarge:
                    return "too large: " + (size ? sizeText : juce::String ("its declared size"))
                           + " (the limit is " + juce::String (PictureDecoder::maxSide) + " pixels a side and "
                           + juce::String (PictureDecoder::maxPixels / (1024 * 1024)) + " megapixels)";

                // budgetBefore is a copy taken before the decode, so "left" is what was free when
                // the picture was refused, not what the failed attempt left behind.
                case Failure::overBudget:
                    return "over the budget for all pictures together: " + inFormat + " need "
                           + describeMemory (decoded.bytesAsked) + " while decoding, "
                           + describeMemory (budgetBefore.getRemainingBytes()) + " of " + describeMemory (PictureDecoder::maxBytesPerCatalogue) + " left";

                case Failure::tooMuchWork:
                    return "too much decoding work: " + inFormat + (decoded.workAsked > 0 ? " takes " + millions (decoded.workAsked) + " pixel passes" : juce::String())
                           + " (the limit is " + millions (PictureDecoder::maxDecodingWork)
                           + " pixel passes a picture, and " + juce::String (PictureDecoder::maxJpegScans) + " JPEG scans)";

                case Failure::workBudgetSpent:
                    return "not decoded, the decoding work for all pictures together is spent: " + inFormat + " takes "
                           + millions (decoded.workAsked) + " pixel passes, " + millions (budgetBefore.getRemainingWork()) + " of "
                           + millions (PictureDecoder::maxDecodingWorkPerCatalogue) + " left";

                // Damaged data, and any result without a failure, fall through to the generic
                // message below.
                case Failure::damaged:
                case Failure::none:
                    break;
            }

            // The format name is empty when the bytes were not recognised, so the message is then
            // just "damaged data".
            return "damaged " + (format.isNotEmpty() ? format + " " : juce::String()) + "data";
        }

        juce::int64 getDecodedSize (const juce::Image& image)
        {
            // The stride includes any padding at the end of each row, so this can exceed width
            // times pixel size.
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
            return (juce::int64) data.lineStride * data.height;
        }

        /** Which of the catalogue's bounds the counts pass, in words; empty when none. */
        juce::String describeBoundPassed (const JsonTextMeasure& measure)
        {
            // Checked in this order and only the first bound passed is named, even when several
            // are.
            if (measure.deepestNesting > maxCatalogueNestingDepth)
                return "arrays and objects nested more than " + juce::String (maxCatalogueNestingDepth) + " deep";

            if (measure.containers > maxCatalogueContainers)
                return "more than " + juce::String (maxCatalogueContainers) + " arrays and objects";

            if (measure.mostMembers > maxCatalogueObjectMembers)
                return "an object of more than " + juce::String (maxCatalogueObjectMembers) + " members";

            if (measure.distinctNames > maxCatalogueDistinctNames)
                return "more than " + juce::String (maxCatalogueDistinctNames) + " different member names";

            return {};
        }

        /** Why a catalogue text the reader has seen gives no records. */
        juce::String describeUnreadable (const CatalogueDocument& document, const juce::String& text)
        {
            using Outcome = CatalogueDocument::Outcome;

            switch (document.outcome)
            {
                case Outcome::tooLarge:
                    return "more than " + describeMemory ((juce::int64) maxCatalogueBytes) + " of text";

                case Outcome::beyondBounds:
                    return "beyond the catalogue's bounds: " + describeBoundPassed (document.measure);

                case Outcome::notJson:
                {
                    // The reader says "<line>:<column>: error: <message>".
                    auto error = document.readerError;
                    auto where = error.upToFirstOccurrenceOf (": error: ", false, false);
                    auto message = error.fromFirstOccurrenceOf (": error: ", false, false);

                    // Any other shape of reader error, such as one without digits before ": error:
                    // ", is kept whole.
                    if (where.containsOnly ("0123456789:") && message.isNotEmpty())
                        error = "line " + where.upToFirstOccurrenceOf (":", false, false)
                                + ", column " + where.fromFirstOccurrenceOf (":", false, false)
                                + ": " + message.substring (0, 1).toLowerCase() + message.substring (1);

                    // A body that starts with '<' after white space is most likely an error or
                    // login page, not a catalogue.
                    if (text.trimStart().startsWithChar ('<'))
                        error << " (the body looks like an HTML page)";

                    return "not JSON: " + error;
                }

                case Outcome::notAnObject:
                    // A void root means the reader found nothing but white space.
                    if (document.root.isArray())
                        return "the document is an array, not an object";

                    if (document.root.isVoid())
                        return "no JSON in the body, only white space";

                    return "the document is not a JSON object";

                case Outcome::object:
                    break;
            }

            return {};
        }

        /** The encoding a body that begins as UTF-16 or UTF-32 text is in, told by its byte-order
            mark or, without one, by where the NUL bytes of its first ASCII characters (a JSON text
            begins with two) stand; empty when it is none of them. */
        juce::String findOtherEncoding (const juce::MemoryBlock& body)
        {
            // Each expected value is checked against the next byte. A non-negative value must
            // match exactly, and -1 matches any byte but NUL. Running out of bytes fails the
            // match.
            const auto* b = static_cast<const uint8*> (body.getData());
            const auto n = body.getSize();
            auto startsWith = [&] (std::initializer_list<int> bytes) {
                size_t i = 0;

                for (auto expected : bytes)
                    if (i >= n || (expected >= 0 && b[i++] != expected) || (expected < 0 && b[i++] == 0))
                        return false;

                return true;
            };

            // -1 stands for any byte but NUL.
            if (startsWith ({ 0xff, 0xfe, 0, 0 }) || startsWith ({ -1, 0, 0, 0 })) return "UTF-32 (little-endian)";
            // UTF-32 is tried before UTF-16 because the UTF-32 little-endian mark ff fe 00 00 also
            // begins with the UTF-16 mark ff fe. For example "{\n" in UTF-32 big-endian is 00 00
            // 00 7b 00 00 00 0a, which matches the pattern without a mark.
            if (startsWith ({ 0, 0, 0xfe, 0xff }) || startsWith ({ 0, 0, 0, -1 })) return "UTF-32 (big-endian)";
            if (startsWith ({ 0xff, 0xfe }) || startsWith ({ -1, 0, -1, 0 })) return "UTF-16 (little-endian)";
            if (startsWith ({ 0xfe, 0xff }) || startsWith ({ 0, -1, 0, -1 })) return "UTF-16 (big-endian)";
            return {};
        }

        /** Why a catalogue body is read no further than its size or its first byte. */
        juce::String describeUnreadableBody (const juce::MemoryBlock& body)
        {
            if (body.getSize() > maxCatalogueBytes)
                return "a body of " + juce::String ((juce::int64) body.getSize()) + " bytes, beyond the catalogue's limit of "
                       + describeMemory ((juce::int64) maxCatalogueBytes);

            return body.isEmpty() ? "empty body" : "the body begins with a NUL byte";
        }
    }

    namespace
    {
        /** Takes a body's bytes from the budget for as long as it is held; false when they are not
            there. */
        bool chargeBody (const juce::MemoryBlock& body, PictureDecoder::Budget& budget, juce::String& failure)
        {
            // Kept for the message only; the remaining bytes as they stood before the request.
            const auto before = budget.getRemainingBytes();

            // On success the body's bytes stay charged until decodeChargedBody gives them back.
            if (budget.tryToTake ((juce::int64) body.getSize(), 0))
                return true;

            failure = "over the budget for all pictures together: its body takes " + describeMemory ((juce::int64) body.getSize())
                      + " until it is decoded, " + describeMemory (before) + " of " + describeMemory (PictureDecoder::maxBytesPerCatalogue) + " left";
            return false;
        }

        /** The decoder on a body whose bytes the budget was charged, given back once it is decoded. */
        Picture decodeChargedBody (const juce::MemoryBlock& body, PictureDecoder::Budget& budget)
        {
            Picture picture;
            const auto* bytes = static_cast<const uint8*> (body.getData());

            picture.numBytes = body.getSize();
            picture.format = PictureDecoder::getFormatName (PictureDecoder::recogniseFormat (bytes, picture.numBytes));

            // A snapshot of the remaining bytes and work, so explainUndecodable can report what
            // was free before this decode charged anything.
            const PictureDecoder::Budget budgetBefore (budget.getRemainingBytes(), budget.getRemainingWork());
            auto decoded = PictureDecoder::decode (bytes, picture.numBytes, budget);
            // Given back whatever the decode's outcome, which balances the charge made by
            // chargeBody. A body passed here uncharged would give back bytes it never took.
            budget.giveBackBytes ((juce::int64) picture.numBytes);
            picture.image = decoded.image;

            // decodedBytes is filled only for a valid image; a failure gets a reason instead.
            if (picture.image.isValid())
                picture.decodedBytes = getDecodedSize (picture.image);
            else
                picture.failure = explainUndecodable (decoded, picture.format, bytes, picture.numBytes, budgetBefore);

            return picture;
        }
    }

    //==============================================================================
    Picture decodePicture (const juce::MemoryBlock& body, PictureDecoder::Budget& budget)
    {
        Picture picture;

        // When the charge is refused the picture is not decoded, but its size and format are still
        // filled in for the caller.
        if (! chargeBody (body, budget, picture.failure))
        {
            picture.numBytes = body.getSize();
            picture.format = PictureDecoder::getFormatName (PictureDecoder::recogniseFormat (body.getData(), body.getSize()));
            return picture;
        }

        return decodeChargedBody (body, budget);
    }

    std::chrono::milliseconds getPicturesTimeLimit()
    {
        // A positive test override wins; otherwise the constant applies.
        auto forTests = std::chrono::milliseconds (picturesTimeLimitForTests.load());
        return forTests.count() > 0 ? forTests : std::chrono::milliseconds (picturesTimeLimit);
    }

    void TestSettings::setPicturesTimeLimit (std::chrono::milliseconds limit)
    {
        // Setting zero restores the constant.
        picturesTimeLimitForTests = (long long) limit.count();
    }

    std::chrono::milliseconds getCatalogueTimeLimit()
    {
        auto forTests = std::chrono::milliseconds (catalogueTimeLimitForTests.load());
        return forTests.count() > 0 ? forTests : std::chrono::milliseconds (catalogueTimeLimit);
    }

    void TestSettings::setCatalogueTimeLimit (std::chrono::milliseconds limit)
    {
        catalogueTimeLimitForTests = (long long) limit.count();
    }

    HttpFetch::Clock::time_point getPicturesDeadline()
    {
        // Measured from the moment of the call. load calls it once, right after the catalogue
        // arrives, so every picture of a run shares one deadline.
        return HttpFetch::Clock::now() + getPicturesTimeLimit();
    }

    Picture fetchPicture (const juce::URL& url, HttpFetch::Session& session, PictureDecoder::Budget& budget,
                          HttpFetch::Clock::time_point deadline)
    {
        // Both steps use the same budget, so the bytes charged by the request are the ones the
        // decode gives back.
        return decodeRequested (requestPicture (url, session, deadline, budget), budget);
    }

    PictureBody requestPicture (const juce::URL& url, HttpFetch::Session& session, HttpFetch::Clock::time_point deadline,
                                PictureDecoder::Budget& budget)
    {
        // Taken as text and requested exactly as written: parsing it again would re-encode its query.
        auto address = juce::URL::createWithoutParsing (ShareLink::rewrite (url.toString (true)));

        PictureBody body;
        // The body is capped at maxPictureBytes and the transfer at the deadline.
        auto answer = session.get (address, body.bytes, { maxPictureBytes, deadline });

        if (! answer.succeeded())
            body.failure = describeFailedRequest (address, answer);
        else if (body.status = answer.status; ! chargeBody (body.bytes, budget, body.failure))
            body.bytes.reset();

        return body;
    }

    Picture decodeRequested (const PictureBody& body, PictureDecoder::Budget& budget)
    {
        // The failure field is empty exactly when the bytes were charged. This path therefore
        // decodes nothing and gives nothing back.
        if (body.failure.isNotEmpty())
        {
            Picture picture;
            picture.failure = noteStatus (body.failure, body.status);
            picture.status = body.status;
            return picture;
        }

        auto picture = decodeChargedBody (body.bytes, budget);
        picture.status = body.status;

        // The status is added to a decoding failure too. For example, a 404 page served instead of
        // a picture reads "not a PNG, JPEG or GIF picture (...); the server answered HTTP 404".
        if (! picture.image.isValid())
            picture.failure = noteStatus (picture.failure, body.status);

        return picture;
    }

    CatalogueBody fetchCatalogue (const juce::URL& address, HttpFetch::Session& session)
    {
        CatalogueBody body;
        const auto timeLimit = getCatalogueTimeLimit();
        // The catalogue's deadline starts at its own request, apart from the pictures' deadline.
        auto answer = session.get (address, body.bytes, { maxCatalogueBytes, HttpFetch::Clock::now() + timeLimit });

        // Redirects are kept even on failure, so readCatalogue can name where an HTML page came
        // from.
        body.redirects = answer.redirects;

        // The catalogue's deadline is worded here, because describeFailedRequest words a passed
        // deadline as the pictures'. For example, 2500 ms shows as "2.5 s", and a status is added
        // when headers had already arrived.
        if (answer.succeeded())
            body.status = answer.status;
        else if (answer.failure == HttpFetch::Failure::deadlinePassed)
            body.failure = "not fetched in time: the catalogue had not arrived " + juce::String ((double) timeLimit.count() / 1000.0)
                           + " s after it was requested, the time it has"
                           + (answer.status != 0 ? " (its body was still on its way after HTTP " + juce::String (answer.status) + ")" : juce::String());
        else
            body.failure = describeFailedRequest (address, answer);

        return body;
    }

    ReadCatalogue readCatalogue (const CatalogueBody& body)
    {
        auto read = readCatalogue (body.bytes, body.status);

        // The reason is replaced only when reading failed, the request was redirected and the text
        // looks like HTML. A 407 is left out because noteStatus words it on its own. The host is
        // taken from the last hop.
        if (read.failure.isNotEmpty() && ! body.redirects.isEmpty() && read.text.trimStart().startsWithChar ('<')
            && body.status != 407)
        {
            auto host = juce::URL (body.redirects[body.redirects.size() - 1]).getDomain();
            read.failure = noteStatus ("redirected to an HTML page at " + (host.isEmpty() ? juce::String ("another address") : host)
                                           + " (a login page?)",
                                       body.status);
        }

        return read;
    }

    juce::String describeRedirects (const juce::URL& address, const juce::StringArray& redirects)
    {
        juce::String chain ("redirected: " + makePrintable (address.toString (true)));

        for (auto& hop : redirects)
            chain << " -> " << makePrintable (hop);

        return chain;
    }

    juce::String describeErrorStatusRead (long status)
    {
        return "the server answered HTTP " + juce::String ((juce::int64) status)
               + ", an error, yet the storefront reads the body it sent all the same";
    }

    ReadCatalogue readCatalogue (const juce::MemoryBlock& body, long status)
    {
        ReadCatalogue read;

        // JSON is UTF-8; the framework would take the NULs of wider text for the text's end.
        if (auto encoding = findOtherEncoding (body); encoding.isNotEmpty())
        {
            read.failure = noteStatus ("the text is in " + encoding + ", not UTF-8: save it as UTF-8", status);
            return read;
        }

        // A NUL byte ends the text, so an empty body and one that starts with NUL both give nothing.
        auto text = body.getSize() > maxCatalogueBytes ? juce::String() : body.toString();

        if (text.isEmpty())
        {
            read.failure = noteStatus (describeUnreadableBody (body), status);
            return read;
        }

        // Kept for what is looked for in it (an HTML page, trailing commas), made valid UTF-8 first:
        // the framework's string code reads past the end of a truncated sequence.
        read.text = makeValidUtf8 (text);
        // The document is read from the original text; read.text is the repaired copy used for
        // messages.
        auto document = readCatalogueDocument (text);

        // Fills the three lists in place. A false result leaves read.root empty and the failure
        // set.
        if (! readCatalogueRecords (document, read.records.mainBanners, read.records.footers, read.records.plugins))
        {
            read.failure = noteStatus (describeUnreadable (document, read.text), status);
            return read;
        }

        // The parsed root is handed over only when the records were read.
        read.root = std::move (document.root);
        return read;
    }

    juce::String describeFailedRequest (const juce::URL& address, const HttpFetch::Result& result)
    {
        // An unusable address is refined into "no address" or "not an http or https address" when
        // either applies. Otherwise it takes the general "no answer" wording below.
        if (result.failure == HttpFetch::Failure::unusableAddress)
        {
            auto text = address.toString (true);

            if (text.isEmpty())
                return "no address";

            if (! HttpFetch::isWebAddress (text))
                return "not an http or https address";
        }

        using HttpFetch::Failure;

        switch (result.failure)
        {
            // These failures happened after the server answered; the request refused what was
            // sent.
            case Failure::bodyTooLarge:
            case Failure::headersTooLarge:
            case Failure::transferCodingRefused:
                return "refused: " + describeAnswer (result);

            // Worded for pictures. fetchCatalogue checks for a passed deadline before it calls
            // here.
            case Failure::deadlinePassed:
                return "not fetched in time: the " + juce::String ((double) getPicturesTimeLimit().count() / 1000.0)
                       + " s the pictures have from the catalogue's arrival ran out";

            case Failure::stalled:
                return "given up: " + describeAnswer (result);

            case Failure::none:
            case Failure::unusableAddress:
            case Failure::hostNotFound:
            case Failure::cannotConnect:
            case Failure::secureConnectionFailed:
            case Failure::redirectRefused:
            case Failure::tooManyRedirects:
            case Failure::noResponse:
            case Failure::otherError:
                break;
        }

        return "no answer: " + describeAnswer (result);
    }

    namespace
    {
        /** Why a secure connection failed, in words. */
        juce::String describeTlsProblem (const HttpFetch::Result& result)
        {
            using HttpFetch::TlsProblem;

            switch (result.tlsProblem)
            {
                case TlsProblem::expired: return "the server's certificate has expired";
                case TlsProblem::notYetValid: return "the server's certificate is not valid yet (or this machine's clock is behind)";
                case TlsProblem::otherHost: return "the server's certificate is for another host";
                case TlsProblem::onlyCommonName: return "the server's certificate names its host only as its subject's common name, without a subject alternative name, which browsers refuse too";
                case TlsProblem::selfSigned: return "the server's certificate is self-signed: no authority this machine trusts vouches for it";
                case TlsProblem::untrustedIssuer: return "the server's certificate is from an authority this machine does not trust";
                case TlsProblem::revoked: return "the server's certificate has been revoked";
                case TlsProblem::weakKey: return "the server's certificate has a key too weak to be trusted";
                case TlsProblem::weakSignature: return "the server's certificate is signed with a weak hash (SHA-1 or MD5)";
                case TlsProblem::outdatedProtocol: return "the server offers only an outdated TLS (version 1.0 or 1.1, or SHA-1 signatures)";
                case TlsProblem::notTls: return "the server does not speak TLS there (plain HTTP at an https address?)";
                case TlsProblem::closedInHandshake: return "the connection closed during the TLS handshake";
                case TlsProblem::none:
                case TlsProblem::other: break;
            }

            // For TLS problems with no wording of their own, the library's message is shown when
            // it gives one.
            return result.libraryMessage.isNotEmpty() ? "certificate or TLS (" + makePrintable (result.libraryMessage) + ")" : "certificate or TLS";
        }
    }

    juce::String describeAnswer (const HttpFetch::Result& result)
    {
        using HttpFetch::Failure;
        // Computed before the switch, though only the stalled case uses it.
        auto seconds = juce::String ((double) HttpFetch::Settings::getStallWindow().count() / 1000.0);
        juce::String text;

        switch (result.failure)
        {
            case Failure::none: return "HTTP " + juce::String (result.status);
            case Failure::unusableAddress: text = "unusable address"; break;
            case Failure::hostNotFound: text = "host not found"; break;
            case Failure::cannotConnect: text = "connection refused or host unreachable"; break;
            case Failure::secureConnectionFailed: text = "secure connection failed: " + describeTlsProblem (result); break;
            case Failure::redirectRefused: text = "redirect to an address other than http or https refused"; break;
            case Failure::tooManyRedirects: text = "more than 5 redirects"; break;
            case Failure::noResponse: text = "connection closed without a response"; break;
            case Failure::stalled: text = "stalled: fewer than " + describeMemory (HttpFetch::minBytesPerStallWindow) + " received in " + seconds + " s"; break;
            case Failure::bodyTooLarge: text = "body larger than " + describeMemory ((juce::int64) result.maxBodyBytes); break;
            case Failure::headersTooLarge: text = "response headers larger than " + describeMemory ((juce::int64) HttpFetch::maxHeaderBytes); break;
            case Failure::transferCodingRefused: text = "a compressed transfer coding, which was not asked for"; break;
            case Failure::deadlinePassed: text = "deadline passed"; break;
            case Failure::otherError: text = "transfer failed"; break;
        }

        // A status that arrived before the failure is added. For example, a stall after headers
        // reads "stalled: ... (after HTTP 200)".
        return result.status != 0 ? text + " (after HTTP " + juce::String (result.status) + ")" : text;
    }


    juce::String noteStatus (const juce::String& reason, long status)
    {
        // No status, and any 2xx, leave the reason as it is.
        if (status == 0 || (status >= 200 && status < 300))
            return reason;

        // A 407 replaces the reason entirely, since the proxy, not the server, stopped the
        // request.
        if (status == 407)
            return "the proxy asks for a password (HTTP 407)";

        return reason + "; the server answered HTTP " + juce::String ((juce::int64) status);
    }

    juce::int64 getDecodedMemoryBudget()
    {
        return PictureDecoder::maxBytesPerCatalogue;
    }

    juce::String describeMemory (juce::int64 bytes)
    {
        constexpr juce::int64 kib = 1024, mib = kib * 1024, gib = mib * 1024;

        // Whole units are printed without decimals. For example, 2147483648 gives "2 GiB" and 1536
        // gives "1.5 KiB". Values under 1 KiB also use KiB, so 512 gives "0.5 KiB". Anything at or
        // above 1 MiB that is not whole gives MiB with one decimal, even past 1 GiB.
        if (bytes >= gib && bytes % gib == 0)
            return juce::String (bytes / gib) + " GiB";

        if (bytes >= mib && bytes % mib == 0)
            return juce::String (bytes / mib) + " MiB";

        if (bytes < mib)
            return bytes >= kib && bytes % kib == 0 ? juce::String (bytes / kib) + " KiB"
                                                    : juce::String ((double) bytes / (double) kib, 1) + " KiB";

        return juce::String ((double) bytes / (double) mib, 1) + " MiB";
    }

    juce::String makePrintable (const juce::String& text, int maxCharacters)
    {
        std::vector<juce::juce_wchar> characters;
        // The byte count is at least the character count, so the vector never grows while filling.
        characters.reserve (text.getNumBytesAsUTF8());

        UnsafeCharacters::forEachCharacter (text.toRawUTF8(), text.getNumBytesAsUTF8(), [&] (juce::juce_wchar c) {
            // Control, invisible and directional characters become the replacement mark, so a
            // reason cannot reorder or hide text in the line it is printed on.
            const auto unsafe = UnsafeCharacters::isControl (c) || UnsafeCharacters::isInvisibleOrDirectional (c);
            characters.push_back (unsafe ? UnsafeCharacters::replacementMark : c);
        });

        auto toString = [&] (size_t start, size_t count) {
            return juce::String (juce::CharPointer_UTF32 (characters.data() + start), count);
        };

        const auto total = characters.size();

        if (total <= (size_t) juce::jmax (0, maxCharacters))
            return toString (0, total);

        // The start says where it is, the end what it is (a file's name): both stay.
        const auto kept = (size_t) juce::jmax (0, maxCharacters), head = kept * 2 / 3, tail = kept - head;
        return toString (0, head) + juce::String::charToString (0x2026) + toString (total - tail, tail)
               + " (" + juce::String ((juce::int64) total) + " characters, shortened)";
    }

    void tellWhy (const char* what, const juce::URL& address, const juce::String& reason)
    {
        // An empty address is printed as "" so the line keeps its shape.
        auto text = address.toString (true);
        // The reason is the program's words, but may quote what a server said.
        auto line = "quillmoor-installer: " + juce::String (what) + " " + (text.isEmpty() ? "\"\"" : makePrintable (text))
                    + ": " + makePrintable (reason, std::numeric_limits<int>::max()) + "\n";

        ConsoleOutput::write (stderr, line.toRawUTF8());
    }
}

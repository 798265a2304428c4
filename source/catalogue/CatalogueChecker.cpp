#include "CatalogueChecker.h"
#include "LinkOpener.h"
#include "LocalFile.h"
#include "MainViewGeometry.h"
#include "PictureReduction.h"
#include "PluginCell.h"
#include "TextEngine.h"
#include "StorefrontSizes.h"
#include "WindowSizeRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
    using StorefrontSizes::openingHeight;
    using StorefrontSizes::openingWidth;

    /** How far a picture's proportions may differ from its place's before the stretch shows. The
        same for plug-in pictures as for banners: the knobs and round logos they show turn into
        ovals visibly beyond that. */
    constexpr double stretchTolerance = 0.05;

    /** A picture with more than this many times the pixels of its place at the largest window is
        "much larger" than it needs to be. That place is already larger than any screen shows it
        (about 1000 x 1000 for a plug-in at 9999 x 6666), so twice its width and height leave room
        for a display scale of 2, and beyond them every customer downloads pixels no one sees. */
    constexpr double oversizeFactor = 4.0;

    /** The line speeds the catalogue's download is timed at: a slow line (a congested mobile or
        rural line, a hotel's Wi-Fi) and an ordinary one. The slow one is held against the
        pictures' deadline: a catalogue whose pictures take longer there loses some of them. */
    constexpr double slowLineMbits = 2.0, ordinaryLineMbits = 20.0;

    /** The screen whose storefront the checker tells of: 3840 x 2160 physical pixels, a 4K screen
        at any scale or a 1920 x 1080 one at scale 2. The storefront keeps each picture at most at
        the size its screens draw it (PictureReduction), so what the pictures take, and how many
        fit the budget, depends on the screen; the checker has none, and tells of this one on every
        system. */
    constexpr int toldScreenWidth = 3840, toldScreenHeight = 2160;

    /** The largest screen a customer may have (8K), where the pictures are kept largest: the
        checker warns when they would not all fit the budget there. */
    constexpr int largestScreenWidth = 7680, largestScreenHeight = 4320;

    juce::String describeScreen (int width, int height)
    {
        return juce::String (width) + " x " + juce::String (height) + " screen";
    }

    /** The memory a picture's pixels take as the framework holds them. */
    juce::int64 getHeldBytes (const juce::Image& image)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        return (juce::int64) data.lineStride * data.height;
    }

    juce::String quoted (const juce::String& key)
    {
        return "\"" + CatalogueReading::makePrintable (key) + "\"";
    }

    /** An outside value, shortened for a one-line finding. */
    juce::String shown (const juce::String& value)
    {
        auto text = CatalogueReading::makePrintable (value);
        return quoted (text.length() > 60 ? text.substring (0, 57) + "..." : text);
    }

    /** A finding's words as they are written out: whatever outside text they hold was made
        printable where it was quoted, and this makes sure of it for the whole line. */
    juce::String asWritten (const juce::String& text)
    {
        return CatalogueReading::makePrintable (text, std::numeric_limits<int>::max());
    }

    /** A JSON string (RFC 8259) of printable text: quotes and backslashes escaped, any control left
        as \u00XX, every other character as the UTF-8 that asWritten made valid. */
    juce::String toJsonString (const juce::String& text)
    {
        juce::String json ("\"");
        auto written = asWritten (text);

        for (auto p = written.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (c == '"' || c == '\\')
                json << '\\' << c;
            else if (c < 0x20)
                json << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
            else
                json << c;
        }

        return json + "\"";
    }

    /** Why the link opener will not open a link, in a maker's words. */
    juce::String describeRefusal (LinkOpener::Refusal refusal)
    {
        switch (refusal)
        {
            case LinkOpener::Refusal::tooLong: return "is longer than the " + juce::String (LinkOpener::maxAddressBytes / 1024) + " KiB a link may have";
            case LinkOpener::Refusal::unseenCharacter: return "holds white space, a control or an invisible character, or bytes that are not UTF-8";
            case LinkOpener::Refusal::noHostName: return "has no host name";
            case LinkOpener::Refusal::userInformation: return "names a user before its host (\"user@\"), which browsers warn of as a disguise of the host after it";
            case LinkOpener::Refusal::notWeb:
            case LinkOpener::Refusal::none: break;
        }

        return "is not an http or https address with a host";
    }

    /** The text's characters, decoded once: indexing a String by position walks its UTF-8 from
        the start each time. */
    std::u32string toCharacters (const juce::String& text)
    {
        std::u32string characters;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            characters.push_back ((char32_t) p.getAndAdvance());

        return characters;
    }

    int editDistance (const std::u32string& a, const std::u32string& b)
    {
        std::vector<int> previous (b.size() + 1), current (previous.size());

        for (size_t j = 0; j < previous.size(); ++j)
            previous[j] = (int) j;

        for (size_t i = 1; i <= a.size(); ++i)
        {
            current[0] = (int) i;

            for (size_t j = 1; j <= b.size(); ++j)
                current[j] = juce::jmin (previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1));

            std::swap (previous, current);
        }

        return previous.back();
    }

    /** The known key a misspelt one was probably meant to be; empty when none is near. A key is
        near a known one within a third of the known one's length in edits (at least 2), or when the
        two differ in letter case alone: a key longer than that by more characters than that is
        near none, and is not compared at all. */
    juce::String findClosestKey (const juce::String& key, const juce::StringArray& knownKeys)
    {
        juce::String closest;
        int closestDistance = std::numeric_limits<int>::max();
        const auto keyLength = key.length();
        std::u32string keyCharacters;

        for (auto& known : knownKeys)
        {
            const auto reach = juce::jmax (2, known.length() / 3);

            if (std::abs (keyLength - known.length()) > reach)
                continue;

            if (keyCharacters.empty())
                keyCharacters = toCharacters (key);

            auto distance = editDistance (keyCharacters, toCharacters (known));
            auto isNear = key.equalsIgnoreCase (known) || distance <= reach;

            if (isNear && distance < closestDistance)
            {
                closest = known;
                closestDistance = distance;
            }
        }

        return closest;
    }

    const char* describeType (const juce::var& value)
    {
        if (value.isVoid()) return "null"; // the JSON reader reads null as void
        if (value.isString()) return "a text";
        if (value.isBool()) return "a boolean";
        if (value.isInt() || value.isInt64() || value.isDouble()) return "a number";
        if (value.isArray()) return "an array";
        if (value.getDynamicObject() != nullptr) return "an object";
        return "null";
    }

    juce::String countOf (int n, const char* noun)
    {
        return juce::String (n) + " " + noun + (n == 1 ? "" : "s");
    }

    /** A proportion for people: "1.33 : 1", "9.48 : 1", "1 : 1". */
    juce::String describeShape (int width, int height)
    {
        auto ratio = juce::String ((double) width / juce::jmax (1, height), 2);

        if (ratio.containsChar ('.'))
            ratio = ratio.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

        return ratio + " : 1";
    }

    juce::String describeSize (juce::Rectangle<int> area)
    {
        return juce::String (area.getWidth()) + " x " + juce::String (area.getHeight());
    }

    /** A host on the maker's own machine: nothing lies between it and the program. */
    bool isLoopbackHost (const juce::String& host)
    {
        return host.equalsIgnoreCase ("localhost") || host.endsWithIgnoreCase (".localhost") || host.startsWith ("127.")
               || host == "[::1]" || host == "::1";
    }

    /** Seconds a number of bytes takes at a line speed, for people. */
    juce::String describeTransferTime (juce::int64 bytes, double megabitsPerSecond)
    {
        auto seconds = (double) bytes * 8.0 / (megabitsPerSecond * 1.0e6);
        return (seconds < 10.0 ? juce::String (seconds, 1) : juce::String (juce::roundToInt (seconds))) + " s";
    }

    /** A picture address without a scheme ("pictures/a.png"). */
    bool isRelativeAddress (const juce::String& address)
    {
        auto scheme = address.upToFirstOccurrenceOf (":", false, false);
        return ! address.containsChar (':')
               || scheme.isEmpty()
               || ! juce::CharacterFunctions::isLetter (scheme[0])
               || ! scheme.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-");
    }
}

//==============================================================================
CatalogueChecker::CatalogueChecker (const juce::String& sourceToCheck, bool shouldListFonts)
    : source (sourceToCheck),
      largestWindow (WindowSizeRules::forStorefront().getNearestSizeWithinRules (StorefrontSizes::maxWidth, StorefrontSizes::maxHeight)),
      listFonts (shouldListFonts)
{
    if (! readCatalogue())
    {
        catalogueUnreadable = true;
        return;
    }

    add (Level::info, "catalogue", countOf (records.mainBanners.size(), "main banner") + ", " + countOf (records.footers.size(), "footer") + ", " + countOf (records.plugins.size(), "plug-in"));
    checkDocument();
    checkTopLevel();
    checkEntries();

    auto memory = juce::String (numPicturesShown) + " of " + juce::String (numPictures) + " pictures shown, "
                  + CatalogueReading::describeMemory (decodedBytes) + " of memory decoded"
                  + (numPicturesReduced > 0 ? " on a " + describeScreen (toldScreenWidth, toldScreenHeight) : juce::String())
                  + " (the budget for all pictures together is " + CatalogueReading::describeMemory (CatalogueReading::getDecodedMemoryBudget()) + ")";

    if (numPicturesReduced > 0)
        memory << "; " << countOf (numPicturesReduced, "picture") << (numPicturesReduced == 1 ? " is" : " are")
               << " at least twice as wide or as high as that screen draws " << (numPicturesReduced == 1 ? "it, and is" : "them, and are")
               << " kept at that size (" << CatalogueReading::describeMemory (wholeBytes) << " as decoded)";

    add (Level::info, "catalogue", memory);

    if (numPicturesReduced > 0 && numRefusedOnLargestScreen > 0)
    {
        const auto largest = LargestDrawnSizes::forScreen (largestScreenWidth, largestScreenHeight).pluginPicture;
        add (Level::warning, "catalogue",
             "on a " + describeScreen (largestScreenWidth, largestScreenHeight) + " the pictures are kept larger (a plug-in's up to "
                 + juce::String (largest.x) + " x " + juce::String (largest.y) + "): about " + juce::String (numRefusedOnLargestScreen)
                 + " of them would be beyond the budget there, and not shown");
    }
    addDownload();

    if (listFonts)
        addFonts();
}

void CatalogueChecker::addDownload()
{
    // What every customer downloads at each start: the catalogue's body and every picture's body
    // that arrived, shown or not (a picture that is no picture was downloaded all the same). The
    // deadline counts from the catalogue's arrival, so only the pictures are held against it.
    const auto total = catalogueBytes + pictureBytes;
    const auto deadline = (double) CatalogueReading::getPicturesTimeLimit().count() / 1000.0;
    const auto slowSeconds = (double) pictureBytes * 8.0 / (slowLineMbits * 1.0e6);

    auto message = "every customer downloads " + juce::String (total) + " bytes (" + CatalogueReading::describeMemory (total)
                   + "): the catalogue's " + juce::String (catalogueBytes) + " and the pictures' " + juce::String (pictureBytes)
                   + "; the pictures take " + describeTransferTime (pictureBytes, ordinaryLineMbits) + " at "
                   + juce::String (ordinaryLineMbits, 0) + " Mbit/s and " + describeTransferTime (pictureBytes, slowLineMbits) + " at "
                   + juce::String (slowLineMbits, 0) + " Mbit/s, of the " + juce::String (deadline) + " s they have";

    if (slowSeconds > deadline)
        add (Level::warning, "catalogue", message + ": on a slow line the pictures still on their way then are never shown");
    else
        add (Level::info, "catalogue", message);
}

bool CatalogueChecker::readCatalogue()
{
    CatalogueReading::CatalogueBody fetched;
    auto& body = fetched.bytes;
    const auto address = juce::URL::createWithoutParsing (source);

    // Where redirects led, for a maker to follow when what came back is not the catalogue.
    auto withRedirects = [&] (const juce::String& message) {
        return fetched.redirects.isEmpty() ? message : message + "; " + CatalogueReading::describeRedirects (address, fetched.redirects);
    };

    if (HttpFetch::isWebAddress (source))
    {
        fetched = CatalogueReading::fetchCatalogue (address, session);

        if (fetched.failure.isNotEmpty())
        {
            add (Level::error, "catalogue", withRedirects ("not fetched: " + fetched.failure));
            return false;
        }

        status = fetched.status;
    }
    else
    {
        auto file = juce::File::getCurrentWorkingDirectory().getChildFile (source);

        if (file.isDirectory())
            file = file.getChildFile ("catalogue.json");

        auto whyNot = LocalFile::readWithin (file.getParentDirectory(), file.getFileName(), maxCatalogueBytes, body);

        if (whyNot.isNotEmpty())
        {
            add (Level::error, "catalogue", "unreadable, the storefront stays empty: the file " + shown (file.getFullPathName()) + " " + whyNot);
            return false;
        }

        localFolder = file.getParentDirectory();
    }

    picturesDeadline = CatalogueReading::getPicturesDeadline();
    catalogueBytes = (juce::int64) body.getSize();
    auto read = CatalogueReading::readCatalogue (fetched);

    if (read.failure.isNotEmpty())
    {
        add (Level::error, "catalogue", withRedirects ("unreadable, the storefront stays empty: " + read.failure));
        return false;
    }

    catalogueText = read.text;
    records = std::move (read.records);
    root = std::move (read.root);
    return true;
}

void CatalogueChecker::checkDocument()
{
    if (status != 0 && (status < 200 || status >= 300))
        add (Level::warning, "catalogue", CatalogueReading::describeErrorStatusRead (status) + ": while the server errs, customers may get another body, or none");

    if (auto commas = findTrailingCommas (makeReadableJson (catalogueText)); ! commas.empty())
        add (Level::warning, "catalogue",
             "line " + juce::String (commas[0].line) + ", column " + juce::String (commas[0].column) + ": a comma before a closing bracket"
                 + (commas.size() > 1 ? " (" + juce::String ((int) commas.size()) + " in all)" : juce::String())
                 + ": the storefront reads past it, but stricter JSON readers, a maker's own tools among them, refuse the whole file");
}

void CatalogueChecker::add (Level level, const juce::String& location, const juce::String& message)
{
    findings.push_back ({ level, location, message });
}

//==============================================================================
void CatalogueChecker::checkUnknownKeys (const juce::var& object, const juce::StringArray& knownKeys,
                                         const juce::String& prefix)
{
    if (auto* properties = object.getDynamicObject())
    {
        for (auto& property : properties->getProperties())
        {
            auto key = property.name.toString();

            if (knownKeys.contains (key))
                continue;

            auto message = juce::String ("not a key the program reads");

            if (auto closest = findClosestKey (key, knownKeys); closest.isNotEmpty())
                message << "; did you mean " << quoted (closest) << "?";

            add (Level::warning, prefix + quoted (key), message);
        }
    }
}

void CatalogueChecker::checkTopLevel()
{
    checkUnknownKeys (root, CatalogueKeys::topLevel, {});

    const char* whatStaysEmpty[] = { "the banner band shows a turning spinner for good",
                                     "the footer band shows a turning spinner for good",
                                     "the grid stays empty" };

    for (int i = 0; i < CatalogueKeys::topLevel.size(); ++i)
    {
        auto& key = CatalogueKeys::topLevel[i];
        auto list = root.getProperty (juce::Identifier (key), juce::var());

        if (list.isVoid())
            add (Level::error, key, juce::String ("missing: ") + whatStaysEmpty[i]);
        else if (! list.isArray())
            add (Level::error, key, juce::String ("is ") + describeType (list) + ", not an array: " + whatStaysEmpty[i]);
        else if (list.getArray()->isEmpty())
            add (Level::warning, key, juce::String ("empty: ") + whatStaysEmpty[i]);
    }
}

void CatalogueChecker::checkEntries()
{
    const auto bands = MainViewGeometry::forSize (openingWidth, openingHeight);
    const auto largest = MainViewGeometry::forSize (largestWindow.x, largestWindow.y);

    // The first cell's picture: every cell's is the same size.
    auto getPictureSlot = [numPlugins = records.plugins.size()] (const MainViewGeometry& geometry) {
        auto grid = geometry.getGridBand();
        return PluginCell::getLayout (0, numPlugins, grid.getWidth(), MainViewGeometry::getGridHeightFor (numPlugins, grid.getHeight())).pictureDrawArea;
    };

    for (auto& key : CatalogueKeys::topLevel)
    {
        auto* elements = root.getProperty (juce::Identifier (key), juce::var()).getArray();

        if (elements == nullptr)
            continue;

        // parseCatalogue skips what is not an object, so the n-th record is the n-th object.
        int recordIndex = 0;

        for (int i = 0; i < elements->size(); ++i)
        {
            auto& entry = elements->getReference (i);
            auto location = key + "[" + juce::String (i) + "]";

            if (entry.getDynamicObject() == nullptr)
            {
                add (Level::error, location, juce::String ("is ") + describeType (entry) + ", not an object: skipped");
                continue;
            }

            const auto isPlugin = key == CatalogueKeys::plugins, isMain = key == CatalogueKeys::mainBanners;

            if ((isPlugin ? records.plugins.size() : (isMain ? records.mainBanners : records.footers).size()) <= recordIndex)
            {
                add (Level::error, location, "not read: the program stops reading the list before it");
                continue;
            }

            if (isPlugin)
            {
                auto* plugin = records.plugins[recordIndex++];
                checkUnknownKeys (entry, CatalogueKeys::plugin, location + ".");

                if (plugin->name.isEmpty())
                    add (Level::warning, location + "." + quoted (CatalogueKeys::name), "no name: the grid cell shows none");

                checkPicture (entry, location, plugin->imageUrl, "picture slot", getPictureSlot (bands), getPictureSlot (largest),
                              &LargestDrawnSizes::pluginPicture);
                checkText (location, *plugin, recordIndex - 1, bands.getGridBand());
                checkLink (entry, location, CatalogueKeys::productPageUrl, plugin->productPageUrl, "the plug-in's picture");
                checkLink (entry, location, CatalogueKeys::macUrl, plugin->macUrl, "the download icon on macOS and Linux", false);
                checkLink (entry, location, CatalogueKeys::winUrl, plugin->winUrl, "the download icon on Windows");
            }
            else
            {
                auto* banner = (isMain ? records.mainBanners : records.footers)[recordIndex++];
                checkUnknownKeys (entry, CatalogueKeys::banner, location + ".");
                checkPicture (entry, location, banner->imageUrl, isMain ? "banner band" : "footer band",
                              isMain ? bands.getBannerBand() : bands.getFooterBand(),
                              isMain ? largest.getBannerBand() : largest.getFooterBand(),
                              isMain ? &LargestDrawnSizes::mainBanner : &LargestDrawnSizes::footer);
                checkLink (entry, location, CatalogueKeys::linkUrl, banner->linkUrl, isMain ? "the banner" : "the footer");
            }
        }
    }
}

CatalogueReading::Picture CatalogueChecker::loadPicture (const juce::URL& address)
{
    auto text = address.toString (true);

    // As scripts/run.sh serves a folder: a relative address names a file beside the catalogue,
    // its query ignored.
    if (localFolder != juce::File() && text.isNotEmpty() && isRelativeAddress (text))
    {
        auto path = juce::URL::removeEscapeChars (text.upToFirstOccurrenceOf ("?", false, false))
                        .trimCharactersAtStart ("/");
        CatalogueReading::Picture missing;
        juce::MemoryBlock body;

        if (HttpFetch::Clock::now() >= picturesDeadline)
        {
            missing.failure = CatalogueReading::describeFailedRequest (address, { HttpFetch::Failure::deadlinePassed });
            return missing;
        }

        if (auto whyNot = LocalFile::readWithin (localFolder, path, CatalogueReading::maxPictureBytes, body); whyNot.isNotEmpty())
        {
            missing.failure = "the file " + shown (path) + " " + whyNot;
            return missing;
        }

        return CatalogueReading::decodePicture (body, pictureBudget);
    }

    return CatalogueReading::fetchPicture (address, session, pictureBudget, picturesDeadline);
}

void CatalogueChecker::checkPicture (const juce::var& entry, const juce::String& entryLocation, const juce::URL& address,
                                     const char* slotName, juce::Rectangle<int> slot, juce::Rectangle<int> largestSlot,
                                     juce::Point<int> LargestDrawnSizes::*kind)
{
    auto location = entryLocation + "." + quoted (CatalogueKeys::imageUrl);
    ++numPictures;

    if (! entry.hasProperty (CatalogueKeys::imageUrl))
        return add (Level::error, location, "missing: no picture is shown");

    const auto text = address.toString (true);

    if (text.isEmpty())
        return add (Level::error, location, "empty: no picture is shown");

    auto picture = loadPicture (address);
    pictureBytes += (juce::int64) picture.numBytes;

    if (! picture.image.isValid())
        add (Level::error, location, "not shown: " + picture.failure);

    // A picture on the maker's own machine crosses no network; a published one does.
    if (text.startsWithIgnoreCase ("http://") && ! isLoopbackHost (juce::URL (text).getDomain()))
        add (Level::warning, location, "http, not https: any network on the way can change or replace the picture customers see");

    if (! picture.image.isValid())
        return;

    ++numPicturesShown;

    const auto width = picture.image.getWidth(), height = picture.image.getHeight();
    add (Level::info, location, picture.format + ", " + juce::String (width) + " x " + juce::String (height) + " pixels, " + juce::String ((juce::int64) picture.numBytes) + " bytes");

    if (picture.status != 0 && (picture.status < 200 || picture.status >= 300))
        add (Level::warning, location, CatalogueReading::describeErrorStatusRead (picture.status) + ": it may be an error page's picture");

    checkPictureSize (location, picture, slotName, slot, largestSlot);

    // Kept as the storefront keeps it on the screen told of, within the same budget.
    wholeBytes += picture.decodedBytes;
    auto kept = PictureReduction::keep (std::move (picture.image), LargestDrawnSizes::forScreen (toldScreenWidth, toldScreenHeight).*kind, pictureBudget);
    decodedBytes += getHeldBytes (kept);

    if (kept.getWidth() != width || kept.getHeight() != height)
        ++numPicturesReduced;

    // On the largest screen, as far as the budget's arithmetic goes: each picture decoded whole
    // beside those kept before it.
    const auto largest = PictureReduction::getKeptSize (width, height, LargestDrawnSizes::forScreen (largestScreenWidth, largestScreenHeight).*kind);

    if (largestScreenBytes + PictureDecoder::getPixelBytes (width, height) > CatalogueReading::getDecodedMemoryBudget())
        ++numRefusedOnLargestScreen;
    else
        largestScreenBytes += PictureDecoder::getPixelBytes (largest.x, largest.y);
}

void CatalogueChecker::checkPictureSize (const juce::String& location, const CatalogueReading::Picture& picture, const char* slotName,
                                         juce::Rectangle<int> slot, juce::Rectangle<int> largestSlot)
{
    const auto width = picture.image.getWidth(), height = picture.image.getHeight();
    const auto atOpening = " at the opening size " + juce::String (openingWidth) + " x " + juce::String (openingHeight);

    // Pixels beyond what the largest window shows cost every customer their download and their
    // decoding, at every start.
    const auto factor = (double) width * height / ((double) juce::jmax (1, largestSlot.getWidth()) * juce::jmax (1, largestSlot.getHeight()));

    if (factor > oversizeFactor)
        add (Level::warning, location,
             "much larger than it is ever shown: " + juce::String (width) + " x " + juce::String (height) + " pixels, "
                 + juce::String ((juce::int64) picture.numBytes) + " bytes, are " + juce::String (factor, 1) + " times the pixels of the "
                 + slotName + "'s " + describeSize (largestSlot) + " at the largest window, " + juce::String (largestWindow.x) + " x "
                 + juce::String (largestWindow.y) + ", and every customer downloads them for its " + describeSize (slot) + atOpening);

    const auto pictureRatio = (double) width / height;
    const auto slotRatio = (double) slot.getWidth() / slot.getHeight();
    const auto difference = std::abs (pictureRatio / slotRatio - 1.0);

    if (difference > stretchTolerance)
        add (Level::warning, location,
             "stretched: " + juce::String (width) + " x " + juce::String (height) + " pixels (" + describeShape (width, height)
                 + ") fill the " + slotName + "'s " + describeSize (slot) + " (" + describeShape (slot.getWidth(), slot.getHeight()) + ")"
                 + atOpening + " (proportions " + juce::String (juce::roundToInt (difference * 100.0))
                 + " % apart): draw it " + describeShape (slot.getWidth(), slot.getHeight()));
}

void CatalogueChecker::checkText (const juce::String& entryLocation, const PluginInfo& plugin, int index,
                                  juce::Rectangle<int> gridBand)
{
    // The grid as the view sizes it at the opening size, and the block as the grid lays it out.
    const auto numPlugins = records.plugins.size();
    const auto gridHeight = MainViewGeometry::getGridHeightFor (numPlugins, gridBand.getHeight());
    const auto box = PluginCell::getLayout (index, numPlugins, gridBand.getWidth(), gridHeight).textBox;
    const auto scaleY = PluginCell::getScaleY (numPlugins, gridHeight);
    const auto nameFont = PluginCell::makeNameFont (scaleY), descriptionFont = PluginCell::makeDescriptionFont (scaleY);
    const auto layout = PluginCell::layOutText (plugin.name, plugin.description, nameFont, descriptionFont, (float) box.getWidth());

    checkTextWidth (entryLocation, plugin, index, layout, (float) box.getWidth());
    checkCharacters (entryLocation, plugin, layout);

    if (listFonts)
    {
        noteFonts (plugin.name.substring (0, PluginCell::maxCharactersLaidOut));
        noteFonts (plugin.description.substring (0, PluginCell::maxCharactersLaidOut));
    }

    if (layout.getHeight() <= (float) box.getHeight())
        return;

    // The block is centred on its box: the lines beyond those the box holds spill out above and below.
    int linesThatFit = 0;
    const auto& lines = layout.getLines();

    while (linesThatFit < layout.getNumLines() && lines[(size_t) linesThatFit].bottom <= (float) box.getHeight())
        ++linesThatFit;

    const auto whose = plugin.name.isNotEmpty() ? shown (plugin.name) : juce::String ("the plug-in without a name");
    const auto descriptionLines = juce::jmax (0, linesThatFit - 1);

    add (Level::warning, entryLocation + "." + quoted (plugin.description.isNotEmpty() ? CatalogueKeys::description : CatalogueKeys::name),
         "too long for its text box at the opening size " + juce::String (openingWidth) + " x " + juce::String (openingHeight)
             + ": " + whose + " takes " + countOf (layout.getNumLines(), "line") + " where " + juce::String (linesThatFit)
             + " fit (the name and " + juce::String (descriptionLines) + " of description); the rest spills into the rows above and below");
}

void CatalogueChecker::checkTextWidth (const juce::String& entryLocation, const PluginInfo& plugin, int index,
                                       const TextBlock& layout, float boxWidth)
{
    // The text as layOutText laid it out, so that each line's character range finds its words.
    const auto name = plugin.name.substring (0, PluginCell::maxCharactersLaidOut);
    const auto text = name + "\n" + plugin.description.substring (0, PluginCell::maxCharactersLaidOut);

    for (auto& line : layout.getLines())
    {
        // Words longer than a line are broken between their letters: only a single letter (or
        // cluster) wider than the box still runs out of it.
        if (line.width <= boxWidth)
            continue;

        const auto isName = line.characters.getStart() <= name.length();
        const auto words = text.substring (line.characters.getStart(), line.characters.getEnd()).trimEnd();

        add (Level::warning, entryLocation + "." + quoted (isName ? CatalogueKeys::name : CatalogueKeys::description),
             "too wide for its text box at the opening size " + juce::String (openingWidth) + " x " + juce::String (openingHeight)
                 + ": the line " + shown (words) + " is wider than the box's " + juce::String (juce::roundToInt (boxWidth))
                 + " pixels and cannot be broken; it runs " + (index % 2 == 0 ? "across the column beside it" : "out to the window's edge"));
        return;
    }
}

void CatalogueChecker::checkCharacters (const juce::String& entryLocation, const PluginInfo& plugin, const TextBlock& layout)
{
    // Characters no font on this machine has: a customer with the same fonts sees boxes for them.
    const auto name = plugin.name.substring (0, PluginCell::maxCharactersLaidOut);

    for (auto isName : { true, false })
    {
        juce::StringArray codes, scripts;

        for (auto character : layout.getMissingCharacters())
            if (name.containsChar (character) == isName)
            {
                codes.add ("U+" + juce::String::toHexString ((juce::int64) character).toUpperCase().paddedLeft ('0', 4));
                scripts.addIfNotAlreadyThere (TextEngine::getScriptName (character));
            }

        if (codes.isEmpty())
            continue;

        scripts.removeEmptyStrings();
        const auto forWhat = scripts.isEmpty() ? juce::String ("these characters") : scripts.joinIntoString (", ");

        add (Level::warning, entryLocation + "." + quoted (isName ? CatalogueKeys::name : CatalogueKeys::description),
             "customers without a font for " + forWhat + " will see boxes: no font installed on this machine draws "
                 + codes.joinIntoString (", "));
    }
}

void CatalogueChecker::noteFonts (const juce::String& text)
{
    for (auto character : text)
    {
        auto script = TextEngine::getScriptName (character);

        if (script.isEmpty())
            continue;

        auto& families = fontsByScript[script];

        // One look per script and family is enough for a list; keep it short whatever the text.
        if (families.size() < 4)
        {
            auto family = TextEngine::getInstance().findFamilyFor (character);
            families.addIfNotAlreadyThere (family.isNotEmpty() ? family : juce::String ("no installed font"));
        }
    }
}

void CatalogueChecker::addFonts()
{
    for (auto& [script, families] : fontsByScript)
        add (Level::info, "catalogue", "text in " + script + " is drawn with " + families.joinIntoString (", "));
}

void CatalogueChecker::checkLink (const juce::var& entry, const juce::String& entryLocation, const char* key,
                                  const juce::URL& address, const char* clickTarget, bool openedOnWindows)
{
    auto location = entryLocation + "." + quoted (key);
    auto text = address.toString (true);
    auto clickDoesNothing = juce::String (": a click on ") + clickTarget + " does nothing";

    if (! entry.hasProperty (key))
        add (Level::error, location, "missing" + clickDoesNothing);
    else if (text.isEmpty())
        add (Level::error, location, "empty" + clickDoesNothing);
    else if (auto refusal = LinkOpener::checkAddress (text); refusal != LinkOpener::Refusal::none)
        add (Level::error, location, shown (text) + " " + describeRefusal (refusal) + clickDoesNothing);
    else
    {
        // Counted as the Windows shell counts, in UTF-16 units.
        const auto windowsLength = (int) (juce::CharPointer_UTF16::getBytesRequiredFor (text.getCharPointer()) / sizeof (juce::CharPointer_UTF16::CharType));

        if (openedOnWindows && windowsLength > LinkOpener::maxWindowsAddressLength)
            add (Level::warning, location, "is " + juce::String (windowsLength) + " characters long: Windows opens links of at most " + juce::String (LinkOpener::maxWindowsAddressLength) + " characters, so a click there does nothing");

        if (text.startsWithIgnoreCase ("http://"))
            add (Level::warning, location, "http, not https: " + juce::String (clickTarget) + " opens a page without encryption");
    }
}

//==============================================================================
const char* CatalogueChecker::getLevelName (Level level) noexcept
{
    switch (level)
    {
        case Level::error: return "error";
        case Level::warning: return "warning";
        case Level::info: return "info";
    }

    return "info";
}

int CatalogueChecker::getNumErrors() const noexcept
{
    return (int) std::count_if (findings.begin(), findings.end(), [] (auto& f) { return f.level == Level::error; });
}

int CatalogueChecker::getNumWarnings() const noexcept
{
    return (int) std::count_if (findings.begin(), findings.end(), [] (auto& f) { return f.level == Level::warning; });
}

int CatalogueChecker::getExitCode() const noexcept
{
    return catalogueUnreadable ? 2 : (getNumErrors() > 0 ? 1 : 0);
}

juce::String CatalogueChecker::toText() const
{
    juce::String text;

    for (auto& finding : findings)
        text << getLevelName (finding.level) << " " << asWritten (finding.location) << ": " << asWritten (finding.message) << "\n";

    return text + countOf (getNumErrors(), "error") + ", " + countOf (getNumWarnings(), "warning") + "\n";
}

juce::String CatalogueChecker::toJson() const
{
    // Written here rather than by the framework's JSON writer, which writes a BEL as "\a" and a
    // lone surrogate as its escape: neither is JSON.
    juce::StringArray lines;

    for (auto& finding : findings)
        lines.add ("    { \"level\": " + toJsonString (getLevelName (finding.level)) + ", \"location\": " + toJsonString (finding.location)
                   + ", \"message\": " + toJsonString (finding.message) + " }");

    return "{\n  \"source\": " + toJsonString (CatalogueReading::makePrintable (source)) + ",\n"
           + "  \"findings\": [" + (lines.isEmpty() ? juce::String() : "\n" + lines.joinIntoString (",\n") + "\n  ") + "],\n"
           + "  \"errors\": " + juce::String (getNumErrors()) + ",\n"
           + "  \"warnings\": " + juce::String (getNumWarnings()) + ",\n"
           + "  \"exitCode\": " + juce::String (getExitCode()) + "\n}\n";
}

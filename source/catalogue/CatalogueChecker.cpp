#include "CatalogueChecker.h"
#include "LinkOpener.h"
#include "LocalFile.h"
#include "MainViewGeometry.h"
#include "PluginCell.h"
#include "StorefrontSizes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    using StorefrontSizes::openingHeight;
    using StorefrontSizes::openingWidth;

    /** How far a banner's proportions may differ from its band's before the stretch shows. */
    constexpr double stretchTolerance = 0.05;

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
            case LinkOpener::Refusal::notWeb:
            case LinkOpener::Refusal::none: break;
        }

        return "is not an http or https address with a host";
    }

    int editDistance (const juce::String& a, const juce::String& b)
    {
        std::vector<int> previous ((size_t) b.length() + 1), current (previous.size());

        for (size_t j = 0; j < previous.size(); ++j)
            previous[j] = (int) j;

        for (int i = 1; i <= a.length(); ++i)
        {
            current[0] = i;

            for (int j = 1; j <= b.length(); ++j)
                current[(size_t) j] = juce::jmin (previous[(size_t) j] + 1, current[(size_t) j - 1] + 1,
                                                  previous[(size_t) j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1));

            std::swap (previous, current);
        }

        return previous.back();
    }

    /** The known key a misspelt one was probably meant to be; empty when none is near. */
    juce::String findClosestKey (const juce::String& key, const juce::StringArray& knownKeys)
    {
        juce::String closest;
        int closestDistance = std::numeric_limits<int>::max();

        for (auto& known : knownKeys)
        {
            auto distance = editDistance (key, known);
            auto isNear = key.equalsIgnoreCase (known) || distance <= juce::jmax (2, known.length() / 3);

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
CatalogueChecker::CatalogueChecker (const juce::String& sourceToCheck)
    : source (sourceToCheck)
{
    if (! readCatalogue())
    {
        catalogueUnreadable = true;
        return;
    }

    add (Level::info, "catalogue", countOf (records.mainBanners.size(), "main banner") + ", " + countOf (records.footers.size(), "footer") + ", " + countOf (records.plugins.size(), "plug-in"));
    checkTopLevel();
    checkEntries();

    auto memory = juce::String (numPicturesShown) + " of " + juce::String (numPictures) + " pictures shown, "
                  + CatalogueReading::describeMemory (decodedBytes) + " of memory decoded";

    add (Level::info, "catalogue", memory + " (the budget for all pictures together is " + CatalogueReading::describeMemory (CatalogueReading::getDecodedMemoryBudget()) + ")");
}

bool CatalogueChecker::readCatalogue()
{
    juce::MemoryBlock body;

    if (HttpFetch::isWebAddress (source))
    {
        auto fetched = CatalogueReading::fetchCatalogue (juce::URL::createWithoutParsing (source), session);

        if (fetched.failure.isNotEmpty())
        {
            add (Level::error, "catalogue", "not fetched: " + fetched.failure);
            return false;
        }

        body = std::move (fetched.bytes);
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
    auto read = CatalogueReading::readCatalogue (body, status);

    if (read.failure.isNotEmpty())
    {
        add (Level::error, "catalogue", "unreadable, the storefront stays empty: " + read.failure);
        return false;
    }

    records = std::move (read.records);
    root = std::move (read.root);
    return true;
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

                checkPicture (entry, location, plugin->imageUrl, nullptr, {});
                checkText (location, *plugin, recordIndex - 1, bands.getGridBand());
                checkLink (entry, location, CatalogueKeys::productPageUrl, plugin->productPageUrl, "the plug-in's picture");
                checkLink (entry, location, CatalogueKeys::macUrl, plugin->macUrl, "the download icon");
            }
            else
            {
                auto* banner = (isMain ? records.mainBanners : records.footers)[recordIndex++];
                checkUnknownKeys (entry, CatalogueKeys::banner, location + ".");
                checkPicture (entry, location, banner->imageUrl, isMain ? "banner" : "footer",
                              isMain ? bands.getBannerBand() : bands.getFooterBand());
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
                                     const char* bandName, juce::Rectangle<int> band)
{
    auto location = entryLocation + "." + quoted (CatalogueKeys::imageUrl);
    ++numPictures;

    if (! entry.hasProperty (CatalogueKeys::imageUrl))
        return add (Level::error, location, "missing: no picture is shown");

    if (address.toString (true).isEmpty())
        return add (Level::error, location, "empty: no picture is shown");

    auto picture = loadPicture (address);

    if (! picture.image.isValid())
        return add (Level::error, location, "not shown: " + picture.failure);

    ++numPicturesShown;
    decodedBytes += picture.decodedBytes;

    const auto width = picture.image.getWidth(), height = picture.image.getHeight();
    add (Level::info, location, picture.format + ", " + juce::String (width) + " x " + juce::String (height) + " pixels, " + juce::String ((juce::int64) picture.numBytes) + " bytes");

    if (bandName == nullptr)
        return;

    const auto pictureRatio = (double) width / height;
    const auto bandRatio = (double) band.getWidth() / band.getHeight();
    const auto difference = std::abs (pictureRatio / bandRatio - 1.0);

    if (difference > stretchTolerance)
        add (Level::warning, location,
             "stretched: " + juce::String (width) + " x " + juce::String (height) + " pixels fill the " + bandName
                 + " band's " + juce::String (band.getWidth()) + " x " + juce::String (band.getHeight())
                 + " at the opening size " + juce::String (openingWidth) + " x " + juce::String (openingHeight)
                 + " (proportions " + juce::String (juce::roundToInt (difference * 100.0)) + " % apart)");
}

void CatalogueChecker::checkText (const juce::String& entryLocation, const PluginInfo& plugin, int index,
                                  juce::Rectangle<int> gridBand)
{
    // The grid as the view sizes it at the opening size, and the block as the grid lays it out.
    const auto numPlugins = records.plugins.size();
    const auto gridHeight = MainViewGeometry::getGridHeightFor (numPlugins, gridBand.getHeight());
    const auto box = PluginCell::getLayout (index, numPlugins, gridBand.getWidth(), gridHeight).textBox;
    const auto scaleY = PluginCell::getScaleY (numPlugins, gridHeight);
    const auto layout = PluginCell::layOutText (plugin.name, plugin.description, PluginCell::makeNameFont (scaleY),
                                                PluginCell::makeDescriptionFont (scaleY), (float) box.getWidth());

    if (layout.getHeight() <= (float) box.getHeight())
        return;

    // The block is centred on its box: the lines beyond those the box holds spill out above and below.
    int linesThatFit = 0;

    while (linesThatFit < layout.getNumLines() && layout.getLine (linesThatFit).getLineBoundsY().getEnd() <= (float) box.getHeight())
        ++linesThatFit;

    const auto whose = plugin.name.isNotEmpty() ? shown (plugin.name) : juce::String ("the plug-in without a name");
    const auto descriptionLines = juce::jmax (0, linesThatFit - 1);

    add (Level::warning, entryLocation + "." + quoted (plugin.description.isNotEmpty() ? CatalogueKeys::description : CatalogueKeys::name),
         "too long for its text box at the opening size " + juce::String (openingWidth) + " x " + juce::String (openingHeight)
             + ": " + whose + " takes " + countOf (layout.getNumLines(), "line") + " where " + juce::String (linesThatFit)
             + " fit (the name and " + juce::String (descriptionLines) + " of description); the rest spills into the rows above and below");
}

void CatalogueChecker::checkLink (const juce::var& entry, const juce::String& entryLocation, const char* key,
                                  const juce::URL& address, const char* clickTarget)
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
    else if (text.startsWithIgnoreCase ("http://"))
        add (Level::warning, location, "http, not https: " + juce::String (clickTarget) + " opens a page without encryption");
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

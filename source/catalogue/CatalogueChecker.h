#pragma once

#include "CatalogueReading.h"
#include "LargestDrawnSizes.h"

#include <map>
#include <vector>

class TextBlock;

/** Reads a catalogue as the storefront does and tells its maker what the storefront will make of
    it: one finding per problem, with where in the document it is.

    The source is an http or https address, or a local catalogue file (or the folder holding
    catalogue.json); in a local catalogue, picture addresses without a scheme name files beside it.
*/
class CatalogueChecker
{
public:
    enum class Level
    {
        error,
        warning,
        info
    };

    struct Finding
    {
        Level level;
        juce::String location; // e.g. Plugins[3]."MAC URL"
        juce::String message;
    };

    /** Reads and checks the catalogue; blocks until every picture has been fetched or has failed.
        With listFonts, also tells which installed fonts draw the text of each script. */
    explicit CatalogueChecker (const juce::String& source, bool listFonts = false);

    const std::vector<Finding>& getFindings() const noexcept { return findings; }
    int getNumErrors() const noexcept;
    int getNumWarnings() const noexcept;

    /** 0 without errors, 1 with errors, 2 when the catalogue itself could not be read. */
    int getExitCode() const noexcept;

    /** One line per finding, "<level> <location>: <message>", then "N errors, N warnings". */
    juce::String toText() const;

    /** The same findings as one JSON document. */
    juce::String toJson() const;

    static const char* getLevelName (Level) noexcept;

private:
    void add (Level, const juce::String& location, const juce::String& message);
    bool readCatalogue();
    void checkTopLevel();
    void checkUnknownKeys (const juce::var& object, const juce::StringArray& knownKeys, const juce::String& prefix);
    void checkEntries();
    void checkPicture (const juce::var& entry, const juce::String& entryLocation, const juce::URL& address,
                       const char* slotName, juce::Rectangle<int> slot, juce::Rectangle<int> largestSlot,
                       juce::Point<int> LargestDrawnSizes::*kind);
    void checkPictureSize (const juce::String& location, const CatalogueReading::Picture& picture, const char* slotName,
                           juce::Rectangle<int> slot, juce::Rectangle<int> largestSlot);
    void checkText (const juce::String& entryLocation, const PluginInfo& plugin, int index, juce::Rectangle<int> gridBand);
    void checkTextWidth (const juce::String& entryLocation, const PluginInfo& plugin, int index, const TextBlock& layout, float boxWidth);
    void checkCharacters (const juce::String& entryLocation, const PluginInfo& plugin, const TextBlock& layout);
    void noteFonts (const juce::String& text);
    void addFonts();
    void checkDocument();
    void addDownload();
    void checkLink (const juce::var& entry, const juce::String& entryLocation, const char* key,
                    const juce::URL& address, const char* clickTarget, bool openedOnWindows = true);
    CatalogueReading::Picture loadPicture (const juce::URL& address);

    juce::String source;
    const juce::Point<int> largestWindow;          // the largest size the window can take: the pictures are never shown larger than there
    HttpFetch::Session session;                    // the catalogue's requests share it, as the program's do
    PictureDecoder::Budget pictureBudget;          // and its pictures this, as the program's do
    HttpFetch::Clock::time_point picturesDeadline; // the pictures' deadline, set at the catalogue's arrival
    long status = 0;                               // the HTTP status the catalogue came with
    juce::File localFolder;                        // the folder of a local catalogue; relative picture addresses name files in it
    bool catalogueUnreadable = false;
    bool listFonts = false;
    std::map<juce::String, juce::StringArray> fontsByScript; // the families drawing each script's text
    std::vector<Finding> findings;

    CatalogueRecords records;
    juce::var root;
    juce::String catalogueText; // the catalogue's text as the reader was given it
    int numPictures = 0, numPicturesShown = 0;
    juce::int64 decodedBytes = 0;                     // what the shown pictures take as the storefront keeps them on the screen told of
    juce::int64 wholeBytes = 0;                       // and as they are decoded
    int numPicturesReduced = 0;                       // those kept smaller there
    juce::int64 largestScreenBytes = 0;               // what they would take on the largest screen, as far as they fit
    int numRefusedOnLargestScreen = 0;                // and how many would not fit there
    juce::int64 catalogueBytes = 0, pictureBytes = 0; // what a customer downloads: the bodies as they arrive

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CatalogueChecker)
};

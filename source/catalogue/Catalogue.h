#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The catalogue document's keys, exactly as a document must spell them (letter case matters):
    the reader reads these and the checker warns about any other. */
namespace CatalogueKeys
{
    constexpr const char* mainBanners = "Main Banners";
    constexpr const char* footers = "Footers";
    constexpr const char* plugins = "Plugins";

    constexpr const char* imageUrl = "Image URL";
    constexpr const char* linkUrl = "Link URL";
    constexpr const char* name = "Name";
    constexpr const char* description = "Description";
    constexpr const char* productPageUrl = "Product Page URL";
    constexpr const char* winUrl = "WIN URL";
    constexpr const char* macUrl = "MAC URL";

    /** The document's lists, and the keys of an entry of each kind, in document order. */
    inline const juce::StringArray topLevel { mainBanners, footers, plugins };
    inline const juce::StringArray banner { imageUrl, linkUrl };
    inline const juce::StringArray plugin { name, description, imageUrl, productPageUrl, winUrl, macUrl };
}

/** One main banner or footer banner of the catalogue. */
struct BannerInfo
{
    juce::URL imageUrl; // "Image URL"
    juce::URL linkUrl;  // "Link URL": opened when the banner is clicked
    juce::Image image;  // invalid until the picture has been fetched, and for good if that fails
};

/** One plug-in of the grid. */
struct PluginInfo
{
    juce::String name;        // "Name"
    juce::String description; // "Description"
    juce::URL imageUrl;       // "Image URL"
    juce::Image image;        // invalid until fetched, and for good if the fetch fails
    juce::URL productPageUrl; // "Product Page URL": opened by a click on the picture
    juce::URL winUrl;         // "WIN URL": opened by a click on the download icon on Windows
    juce::URL macUrl;         // "MAC URL": opened by a click on the download icon elsewhere
};

/** A catalogue's records: its three lists, each in document order. */
struct CatalogueRecords
{
    juce::OwnedArray<BannerInfo> mainBanners;
    juce::OwnedArray<BannerInfo> footers;
    juce::OwnedArray<PluginInfo> plugins;
};

/*  Bounds on a catalogue text, each checked before the framework's JSON reader sees the text: the
    reader's time and memory grow with what they bound, and a catalogue comes from outside. The
    costliest catalogues within them took 0.3 s and 80 MB to read here (made by
    bench/make-costly-catalogues.py). A real catalogue is a few kilobytes of tens of
    records with six member names, far inside every bound.
*/

/** The largest catalogue body read, 4 MiB: a thousand times a real catalogue, yet small enough
    that its values, up to about 20 bytes of memory for each byte of text, stay under 100 MB. */
constexpr size_t maxCatalogueBytes = (size_t) 4 * 1024 * 1024;

/** The deepest nesting of arrays and objects: the reader recurses once per level, and a hostile
    text could otherwise exhaust the thread's stack. A real catalogue needs three levels. */
constexpr int maxCatalogueNestingDepth = 256;

/** The most arrays and objects in the whole text. Every record is one, and an empty object costs
    about 450 bytes once read (an object, its record and their bookkeeping): 20,000 of them stay
    under 10 MB, where 4 MiB of "{}," would take 600 MB. */
constexpr int maxCatalogueContainers = 20000;

/** The most members of one object. The reader finds a member's name by walking the object's
    members, so an object of n members costs n squared steps; a record has six. */
constexpr int maxCatalogueObjectMembers = 256;

/** The most different member names in the whole text, counted as written. The framework keeps
    every name in one sorted table and inserts each new one by moving those after it: 65,536 names
    took 2.9 s here; 16,384 in falling order, in a body filled up to 4 MiB, take 0.3 s. */
constexpr int maxCatalogueDistinctNames = 16384;

/** What reading a JSON text would cost the framework's reader, counted without reading it. */
struct JsonTextMeasure
{
    int deepestNesting = 0; // arrays and objects within one another
    int containers = 0;     // arrays and objects in all
    int mostMembers = 0;    // members of the fullest object
    int distinctNames = 0;  // different member names, as written (escapes not decoded)
};

/** Counts, in one pass, what the framework's JSON reader would build from the text, following the
    reader's own lexical rules: strings in double or single quotes, a backslash taking the next
    character whatever it is, and a '-' taking the next character after any white space as the
    first digit of a number whatever that character is. For any text the reader accepts, each
    count is at least what the reader builds; text after the root value counts as well.

    Stops as soon as one count passes its limit, and returns the counts reached so far. */
JsonTextMeasure measureJsonText (const juce::String& jsonText,
                                 int depthLimit = maxCatalogueNestingDepth,
                                 int containerLimit = maxCatalogueContainers,
                                 int memberLimit = maxCatalogueObjectMembers,
                                 int nameLimit = maxCatalogueDistinctNames);

/** True when every count is within the catalogue bounds above. */
bool isWithinCatalogueBounds (const JsonTextMeasure& measure);

/** The deepest nesting of arrays and objects in a JSON text, as measureJsonText counts it. Stops
    counting once the depth passes the given limit. */
int findJsonNestingDepth (const juce::String& jsonText, int stopAbove = maxCatalogueNestingDepth);

/** The text as parseCatalogue hands it to the framework's JSON reader: a UTF-8 byte-order mark at
    its start dropped, made valid UTF-8, escaped NULs replaced, and a final '-' given a digit (see
    the definitions). */
juce::String makeReadableJson (const juce::String& text);

/** Where a character stands in a text: its line and column, both counted from 1, a column in
    characters. */
struct TextPosition
{
    int line = 1, column = 1;
};

/** The commas directly before a closing ']' or '}' (white space between them allowed), in text
    order, found by the framework's JSON reader's lexical rules as measureJsonText follows them. That
    reader takes such a comma for nothing; stricter JSON readers refuse the whole text. */
std::vector<TextPosition> findTrailingCommas (const juce::String& jsonText);

/** Returns a copy of the text, up to its first NUL, in which every byte that does not belong to
    a complete UTF-8 sequence is replaced by U+FFFD. The framework's string code assumes
    well-formed text and reads past the end of a truncated sequence, so outside text passes
    through here before anything walks through it. */
juce::String makeValidUtf8 (const juce::String& text);

/** Returns the JSON text with the escapes the framework's JSON reader misreads rewritten:
    - every \u0000 escape becomes \ufffd, the replacement character. The reader takes an escaped
      NUL for the end of the text and refuses the whole document, and a NUL inside a text would end
      it early anyway; an address would be cut short at it into another address;
    - a high and a low surrogate escape in a row (\ud83d\ude00) become the one character they
      stand for, in UTF-8, as RFC 8259 reads them; the reader would keep two lone surrogates. A
      lone surrogate escape stays, and is refused where a text must be UTF-8. */
juce::String replaceSpecialEscapes (const juce::String& jsonText);

/** A catalogue text as the reader sees it: its guards (size, readable text, bounds) and then the
    framework's JSON reader, each once. What a maker is told of it is worded by CatalogueReading. */
struct CatalogueDocument
{
    enum class Outcome
    {
        object,       // read, and its root value is a JSON object
        notAnObject,  // read, but its root value is something else (or there is none)
        tooLarge,     // more than maxCatalogueBytes of text, unread
        beyondBounds, // passes another catalogue bound (measure says which), unread
        notJson       // the JSON reader refused it (readerError says where)
    };

    Outcome outcome = Outcome::notJson;
    juce::var root;           // the document as the JSON reader sees it; void unless read
    JsonTextMeasure measure;  // the text's counts, once its size has passed
    juce::String readerError; // the JSON reader's "<line>:<column>: error: <message>"
};

/** Reads a catalogue text once through its guards and the JSON reader. Pure. */
CatalogueDocument readCatalogueDocument (const juce::String& catalogueText);

/** Reads a document's three lists, in document order: true when its root is a JSON object (the
    lists may still be empty); otherwise false, and the lists are left empty. */
bool readCatalogueRecords (const CatalogueDocument& document,
                           juce::OwnedArray<BannerInfo>& mainBanners,
                           juce::OwnedArray<BannerInfo>& footers,
                           juce::OwnedArray<PluginInfo>& plugins);

/** Reads a catalogue text into its three lists, in document order (readCatalogueDocument, then
    readCatalogueRecords).

    Returns true when the text's root value is a JSON object (the lists may still be empty);
    otherwise returns false and leaves the lists empty. A text of more than maxCatalogueBytes, or
    one that passes any other catalogue bound above, is refused the same way, unread. Every record has an invalid image.
    Bytes that are no UTF-8 and \u0000 escapes are read as U+FFFD.
    Pure: no network, no shared state, no logging.
*/
bool parseCatalogue (const juce::String& jsonText,
                     juce::OwnedArray<BannerInfo>& mainBanners,
                     juce::OwnedArray<BannerInfo>& footers,
                     juce::OwnedArray<PluginInfo>& plugins);

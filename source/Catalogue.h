#pragma once

#include <juce_graphics/juce_graphics.h>

/** One main banner or footer banner of the catalogue. */
struct BannerInfo
{
    juce::URL imageUrl;   // "Image URL"
    juce::URL linkUrl;    // "Link URL": opened when the banner is clicked
    juce::Image image;    // invalid until the picture has been fetched, and for good if that fails
};

/** One plug-in of the grid. */
struct PluginInfo
{
    juce::String name;          // "Name"
    juce::String description;   // "Description"
    juce::URL imageUrl;         // "Image URL"
    juce::Image image;          // invalid until fetched, and for good if the fetch fails
    juce::URL productPageUrl;   // "Product Page URL": opened by a click on the picture
    juce::URL winUrl;           // "WIN URL": kept, but nothing on this platform opens it
    juce::URL macUrl;           // "MAC URL": opened by a click on the download icon
};

/** A catalogue nested deeper than this is refused before the JSON reader sees it: the reader
    recurses once per level, and a hostile text could otherwise exhaust the thread's stack.
    A real catalogue needs three levels. */
constexpr int maxCatalogueNestingDepth = 256;

/** Returns the deepest nesting of arrays and objects in a JSON text, counting only brackets
    outside strings. Stops counting once the depth passes the given limit. */
int findJsonNestingDepth (const juce::String& jsonText, int stopAbove = maxCatalogueNestingDepth);

/** Returns a copy of the text, up to its first NUL, in which every byte that does not belong to
    a complete UTF-8 sequence is replaced by U+FFFD. The framework's string code assumes
    well-formed text and reads past the end of a truncated sequence, so outside text passes
    through here before anything walks through it. */
juce::String makeValidUtf8 (const juce::String& text);

/** Returns the JSON text with every \u0000 escape replaced by \ufffd, the replacement character.
    The framework's JSON reader takes an escaped NUL for the end of the text and refuses the whole
    document, and a NUL inside a text would end it early anyway; an address would be cut short
    at it into another address. */
juce::String replaceNulEscapes (const juce::String& jsonText);

/** Reads a catalogue text into its three lists, in document order.

    Returns true when the text's root value is a JSON object (the lists may still be empty);
    otherwise returns false and leaves the lists empty. Every record has an invalid image.
    Bytes that are no UTF-8 and \u0000 escapes are read as U+FFFD.
    Pure: no network, no shared state, no logging.
*/
bool parseCatalogue (const juce::String& jsonText,
                     juce::OwnedArray<BannerInfo>& mainBanners,
                     juce::OwnedArray<BannerInfo>& footers,
                     juce::OwnedArray<PluginInfo>& plugins);

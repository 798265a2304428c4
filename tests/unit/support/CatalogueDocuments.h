/*
 * Builds catalogue JSON text for the tests. The first makeCatalogue turns three lists of picture
 * addresses into a root object holding "Main Banners", "Footers" and "Plugins" arrays, with one
 * record per address. The server overload first makes those addresses with makePictureAddresses,
 * so every record points at the same served picture. Only plug-in records also carry a name and a
 * description.
 */
#pragma once

#include "TestServer.h"

#include <memory>

/* Catalogue documents the tests of the catalogue's run and of the view's hand-off serve. */

/** A catalogue text with one record per picture address given. */
inline juce::String makeCatalogue (const juce::StringArray& banners, const juce::StringArray& footers,
                                   const juce::StringArray& plugins)
{
    /* Numbering restarts at 0 in each list, so "banner0" and "footer0" links can both exist; the
       link is tied to the record's position in its own list. */
    auto makeList = [] (const juce::String& kind, const juce::StringArray& pictures) {
        juce::Array<juce::var> list;

        for (int i = 0; i < pictures.size(); ++i)
        {
            auto entry = std::make_unique<juce::DynamicObject>();
            entry->setProperty ("Image URL", pictures[i]);
            entry->setProperty ("Link URL", "https://example.com/" + kind + juce::String (i));

            if (kind == "plugin")
            {
                entry->setProperty ("Name", "Plug-in " + juce::String (i));
                entry->setProperty ("Description", "Description " + juce::String (i));
            }

            /* release() hands the object to the var, which then holds it by reference count; the
               unique_ptr only guards it until this point. */
            list.add (juce::var (entry.release()));
        }

        return juce::var (list);
    };

    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("Main Banners", makeList ("banner", banners));
    root->setProperty ("Footers", makeList ("footer", footers));
    root->setProperty ("Plugins", makeList ("plugin", plugins));
    return juce::JSON::toString (juce::var (root.release()));
}

/** Addresses of one picture on the server, told apart by a query that the server ignores:
    <path>?<kind>=0, <path>?<kind>=1, ... */
inline juce::StringArray makePictureAddresses (const TestServer& server, const juce::String& path,
                                               const juce::String& kind, int count)
{
    juce::StringArray addresses;

    /* For example, count 2 with kind "banner" and path "/red.png" gives "/red.png?banner=0" and
       "/red.png?banner=1": two distinct addresses for one file. */
    for (int i = 0; i < count; ++i)
        addresses.add (server.getUrl (path + "?" + kind + "=" + juce::String (i)));

    return addresses;
}

inline juce::String makeCatalogue (const TestServer& server, int numBanners, int numFooters, int numPlugins,
                                   const juce::String& picturePath)
{
    return makeCatalogue (makePictureAddresses (server, picturePath, "banner", numBanners),
                          makePictureAddresses (server, picturePath, "footer", numFooters),
                          makePictureAddresses (server, picturePath, "plugin", numPlugins));
}

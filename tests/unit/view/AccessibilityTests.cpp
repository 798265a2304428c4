#include "LaunchRecorder.h"
#include "MainComponentTestSeam.h"

#include <gtest/gtest.h>

namespace
{
    using Role = juce::AccessibilityRole;

    /** One thing a screen reader is told of: its role, name and description. */
    struct Told
    {
        Role role;
        juce::String name, description;

        bool operator== (const Told& other) const
        {
            return role == other.role && name == other.name && description == other.description;
        }
    };

    std::ostream& operator<< (std::ostream& out, const Told& told)
    {
        return out << "{" << (int) told.role << ", \"" << told.name << "\", \"" << told.description << "\"}";
    }

    /** The framework makes a component's handler only once the component is in a window (which
        needs a window manager's atoms): each component is asked for the handler it gives, in the
        order the framework walks them for a reader (its focus traverser, into each container). */
    void collect (juce::Component& container, std::vector<juce::Component*>& found)
    {
        for (auto* child : juce::FocusTraverser().getAllComponents (&container))
        {
            found.push_back (child);

            if (child->isFocusContainer())
                collect (*child, found);
        }
    }

    std::vector<std::unique_ptr<juce::AccessibilityHandler>> walk (MainComponent& view)
    {
        std::vector<juce::Component*> found;
        collect (view, found);

        std::vector<std::unique_ptr<juce::AccessibilityHandler>> handlers;

        // The framework's own parts between them (the viewport, its scroll bars) are passed over.
        for (auto* component : found)
        {
            if (auto* link = dynamic_cast<AccessibleLink*> (component))
                handlers.push_back (link->createAccessibilityHandler());
            else if (auto* grid = dynamic_cast<PluginListComponent*> (component))
                handlers.push_back (grid->createAccessibilityHandler());
        }

        return handlers;
    }

    /** What the reader is told of the links, buttons and lists, in its order. */
    std::vector<Told> tellLinks (MainComponent& view)
    {
        std::vector<Told> told;

        for (auto& handler : walk (view))
            if (handler->getRole() == Role::button || handler->getRole() == Role::hyperlink || handler->getRole() == Role::list)
                told.push_back ({ handler->getRole(), handler->getTitle(), handler->getDescription() });

        return told;
    }

    bool isNamed (MainComponent& view, const juce::String& name)
    {
        for (auto& handler : walk (view))
            if (handler->getTitle() == name)
                return true;

        return false;
    }

    BannerInfo* makeEntry (const juce::String& link)
    {
        auto* entry = new BannerInfo();
        entry->linkUrl = juce::URL (link);
        return entry;
    }

    PluginInfo* makePlugin (const juce::String& name, const juce::String& description, const juce::String& page, const juce::String& download)
    {
        auto* plugin = new PluginInfo();
        plugin->name = name;
        plugin->description = description;
        plugin->productPageUrl = juce::URL (page);
        plugin->macUrl = juce::URL (download);
        plugin->winUrl = juce::URL (download);
        return plugin;
    }

    /** Two banners, a footer whose link is refused, and two plug-ins, the second without a download. */
    void showSmallCatalogue (MainComponent& view)
    {
        CatalogueRecords records;
        records.mainBanners.add (makeEntry ("https://quillmoor.example/sale"));
        records.mainBanners.add (makeEntry ("https://quillmoor.example/bundle?from=banner"));
        records.footers.add (makeEntry ("javascript:alert(1)"));
        records.plugins.add (makePlugin ("Fernwave", "A delay.", "https://quillmoor.example/fernwave", "https://quillmoor.example/fernwave.zip"));
        records.plugins.add (makePlugin ("Tidecomb", "A comb filter.", "https://quillmoor.example/tidecomb", {}));
        seam (view).applyCatalogue (records);
    }

    const juce::String home = juce::URL (QUILLMOOR_HOME_URL).getDomain();
}

TEST (StorefrontAccessibility, WaitingViewSaysItIsLoadingAndOffersTheHomePage)
{
    MainComponent view { unreachableRun() };
    view.stopTimer();

    auto handler = view.createAccessibilityHandler();
    EXPECT_EQ (handler->getTitle(), JUCE_APPLICATION_NAME_STRING);
    EXPECT_EQ (handler->getDescription(), "Loading the catalogue");
    EXPECT_EQ (tellLinks (view), (std::vector<Told> { { Role::button, "Home page, " + home, {} }, { Role::list, "Plug-ins", {} } }));

    showSmallCatalogue (view);
    EXPECT_EQ (handler->getDescription(), "");
}

TEST (StorefrontAccessibility, EveryLinkIsToldInReadingOrderWithItsRoleNameAndDescription)
{
    MainComponent view { unreachableRun() };
    view.stopTimer();
    showSmallCatalogue (view);

    const std::vector<Told> expected {
        { Role::button, "Home page, " + home, {} },
        { Role::hyperlink, "Banner, quillmoor.example/sale", {} },
        { Role::list, "Plug-ins", {} },
        { Role::hyperlink, "Fernwave: product page", "A delay." },
        { Role::button, "Download Fernwave", "A delay." },
        { Role::hyperlink, "Tidecomb: product page", "A comb filter." },
        { Role::button, "Download Tidecomb", "A comb filter." },
        { Role::hyperlink, "Footer", {} },
    };
    EXPECT_EQ (tellLinks (view), expected);

    // A band is named by the entry it shows when asked: the rotation renames it.
    seam (view).currentBannerIndex() = 1;
    EXPECT_TRUE (isNamed (view, "Banner, quillmoor.example/bundle"));
}

TEST (StorefrontAccessibility, EveryActionOpensThroughTheLinkOpenerWithItsRefusals)
{
    MainComponent view { unreachableRun() };
    view.stopTimer();
    LaunchRecorder recorder;
    showSmallCatalogue (view);

    auto launches = recorder.getLaunchesAfterSentinel ([&] {
        for (auto& handler : walk (view))
            if (handler->getActions().contains (juce::AccessibilityActionType::press))
                handler->getActions().invoke (juce::AccessibilityActionType::press);
    });

    // The footer's "javascript:" link and Tidecomb's empty download open nothing, as clicks there do.
    launches.sort (false);
    juce::StringArray expected { QUILLMOOR_HOME_URL, "https://quillmoor.example/sale", "https://quillmoor.example/fernwave",
                                 "https://quillmoor.example/fernwave.zip", "https://quillmoor.example/tidecomb" };
    expected.sort (false);
    EXPECT_EQ (launches, expected) << launches.joinIntoString (", ");
}

TEST (StorefrontAccessibility, CatalogueTextReachesTheReaderOnlyAsPrintableText)
{
    MainComponent view { unreachableRun() };
    view.stopTimer();

    // A right-to-left override that would show "exe.gpj" reversed, a terminal's escape, a zero-width
    // space and a bell, each replaced by U+FFFD; what is printable stays.
    const auto rlo = juce::String::charToString (0x202e), zeroWidth = juce::String::charToString (0x200b);
    const auto mark = juce::String::charToString (0xfffd);
    CatalogueRecords records;
    records.plugins.add (makePlugin ("Free" + rlo + "exe.gpj", "Ring\a" + zeroWidth + "s \x1b[31mred", "https://quillmoor.example/a", {}));
    seam (view).applyCatalogue (records);

    EXPECT_EQ (tellLinks (view), (std::vector<Told> {
                                     { Role::button, "Home page, " + home, {} },
                                     { Role::list, "Plug-ins", {} },
                                     { Role::hyperlink, "Free" + mark + "exe.gpj: product page", "Ring" + mark + mark + "s " + mark + "[31mred" },
                                     { Role::button, "Download Free" + mark + "exe.gpj", "Ring" + mark + mark + "s " + mark + "[31mred" },
                                 }));
}

TEST (StorefrontAccessibility, TheGridListsTheCellsInViewAsItScrolls)
{
    MainComponent view { unreachableRun() };
    view.stopTimer();

    CatalogueRecords records;

    for (int i = 0; i < 40; ++i)
        records.plugins.add (makePlugin ("Plug-in " + juce::String (i), {}, "https://quillmoor.example/" + juce::String (i), {}));

    seam (view).applyCatalogue (records);

    auto listed = [&] (int index) { return isNamed (view, "Download Plug-in " + juce::String (index)); };

    // Twenty rows in a band that shows about three: the first rows' cells are there, the last not.
    EXPECT_TRUE (listed (0) && listed (5));
    EXPECT_FALSE (listed (39));

    seam (view).viewport().setViewPosition (0, seam (view).grid().getHeight());
    EXPECT_TRUE (listed (39) && listed (38));
    EXPECT_FALSE (listed (0));
}

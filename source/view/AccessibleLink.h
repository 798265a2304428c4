#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What a screen reader is told of one thing the storefront opens (the logo, a band, a plug-in's
    picture or download icon): an invisible component laid over it, which neither paints nor takes
    the pointer, with a role, a name and a description asked for afresh each time (a band's entry
    rotates), and one action, which opens what a click there opens. Names and descriptions come
    from the catalogue, so they reach the reader only as printable text (no controls, direction
    overrides or invisible characters). */
class AccessibleLink : public juce::Component
{
public:
    struct Details
    {
        juce::AccessibilityRole role = juce::AccessibilityRole::hyperlink;
        std::function<juce::String()> getName;
        std::function<juce::String()> getDescription;
        std::function<void()> open;
    };

    explicit AccessibleLink (Details);

    /** The name and description as a reader is given them. */
    juce::String getAccessibleName() const;
    juce::String getAccessibleDescription() const;

    /** A link's name for a screen reader, from its address alone (a catalogue gives its banners no
        other text): the host and path, as in "www.example.com/sale"; empty for an address the link
        opener refuses. */
    static juce::String describeAddress (const juce::URL&);

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    Details details;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccessibleLink)
};

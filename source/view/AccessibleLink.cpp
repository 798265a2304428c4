/*
 * Gives each AccessibleLink an accessibility handler that asks the component for its title and
 * description on every query and whose one action, press, calls the link's open function. The
 * texts pass through CatalogueReading::makePrintable, and a missing getter gives empty text.
 * describeAddress builds a reader's name from an address's host and path.
 */
#include "AccessibleLink.h"
#include "CatalogueReading.h"
#include "LinkOpener.h"

namespace
{
    // Title and description are overridden to forward to the owner rather than being fixed when
    // the handler is made, so a changing entry is read fresh.
    struct LinkHandler : public juce::AccessibilityHandler
    {
        LinkHandler (AccessibleLink& link, juce::AccessibilityRole linkRole, std::function<void()> open)
            : juce::AccessibilityHandler (link, linkRole,
                                          juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [open] {
                                              // A Details without an open function still gets a
                                              // press action, which then does nothing.
                                              if (open != nullptr)
                                                  open();
                                          })),
              owner (link)
        {
        }

        juce::String getTitle() const override { return owner.getAccessibleName(); }
        juce::String getDescription() const override { return owner.getAccessibleDescription(); }

        AccessibleLink& owner;
    };
}

AccessibleLink::AccessibleLink (Details d)
    : details (std::move (d))
{
    setInterceptsMouseClicks (false, false);
}

juce::String AccessibleLink::getAccessibleName() const
{
    return details.getName != nullptr ? CatalogueReading::makePrintable (details.getName()) : juce::String();
}

juce::String AccessibleLink::getAccessibleDescription() const
{
    return details.getDescription != nullptr ? CatalogueReading::makePrintable (details.getDescription()) : juce::String();
}

juce::String AccessibleLink::describeAddress (const juce::URL& address)
{
    // An address that is never opened names nothing.
    if (! LinkOpener::isOpenableAddress (address.toString (true)))
        return {};

    auto path = address.getSubPath();
    return address.getDomain() + (path.isEmpty() ? juce::String() : "/" + path);
}

std::unique_ptr<juce::AccessibilityHandler> AccessibleLink::createAccessibilityHandler()
{
    return std::make_unique<LinkHandler> (*this, details.role, details.open);
}

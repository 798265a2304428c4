#pragma once

#include "AccessibleLink.h"
#include "BrightScrollbarLookAndFeel.h"
#include "Catalogue.h"
#include "FocusPath.h"
#include "KeptPaint.h"
#include "PluginListComponent.h"
#include "ResampledPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The window's content: a black header with the logo, the rotating main banner, the scrollable
    plug-in grid and the rotating footer, stacked as four bands that follow the window's size. */
class MainComponent : public juce::Component,
                      public juce::Timer
{
public:
    /** What the program gives the view: where its catalogue is, and whom to tell how the run went. */
    struct RunSetup
    {
        juce::URL catalogueEndpoint;

        /** Called on the message thread once the catalogue has been handed over and painted. */
        std::function<void()> onCatalogueShown;

        /** Called on the catalogue's worker when the catalogue could not be fetched or read. */
        std::function<void()> onCatalogueFailed;
    };

    /** Builds the view and, last, starts the catalogue's run from the setup's endpoint. */
    explicit MainComponent (RunSetup);
    ~MainComponent() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void resized() override;
    void timerCallback() override;

    /** Draws the small turning arc shown where a banner or footer picture is not (yet) there. */
    void paintLoadingSpinner (juce::Graphics&, int centreX, int centreY);

    /** Downloads one picture named by the catalogue and decodes it, as the catalogue's run does
        (CatalogueLoader::loadPicture). An invalid image on any failure, and a line on standard
        error saying why. Blocks until done. */
    static juce::Image loadImageFromURL (const juce::URL& url);

    /** The share-link rewrite applied to every picture address (ShareLink::rewrite). */
    static juce::String rewriteShareLink (const juce::String& address);

    /** Starts the catalogue's run in the background (CatalogueLoader::loadInBackground): it
        downloads the catalogue at url, reads it, fetches every picture it names and hands the
        records to this view in one piece on the message thread, if the view is still there.
        Each picture is kept at most at the size the view draws it on the largest of the screens
        there are now (LargestDrawnSizes): on a larger screen connected later, a picture reduced
        so is drawn enlarged. Returns at once. */
    void loadConfigFromJSON (const juce::URL& url);

    /** On (the default): each picture is resampled once per place and size in pixels and copied
        at later paints; off: resampled at every paint. The frames are the same either way. */
    void setKeepsResampledPictures (bool shouldKeep);

    /** Bytes held by the view's and the grid's copies of resampled pictures. */
    size_t getBytesOfResampledPictures() const noexcept;

    /** Gives the keyboard focus to the grid, whose keys scroll it. */
    void focusGrid();

private:
    /** The hand-off, on the message thread: the view's content is replaced by the new records. */
    void applyCatalogue (CatalogueRecords& records);

    /** Opens one of a plug-in's addresses; an index outside the grid or an empty address opens nothing. */
    void openPluginAddress (int index, juce::URL PluginInfo::*address) const;

    /** Opens a banner's or footer's link, if it has one. */
    static void openBannerLink (const BannerInfo* entry);

    /** The keyboard's path through what the view shows now. */
    FocusPath getFocusPath() const noexcept;

    /** Where the focus ring lies, in the view's pixels, at this moment (a cell's ring moves with
        the grid's scrolling); empty when the ring is not shown. */
    juce::Rectangle<int> getFocusRingArea() const;

    /** Tab and Shift+Tab: the focus moves one stop along the path, and a cell it reaches is
        scrolled wholly into view. */
    void moveFocus (bool forwards);

    /** Enter and Space: opens what has the focus, exactly as a click on it does. */
    void openFocused() const;

    /** Hides the ring at a click anywhere in the view, as a browser hides its focus ring when the
        pointer is used; the focus keeps its place for the next Tab. */
    struct PointerWatcher : public juce::MouseListener
    {
        explicit PointerWatcher (MainComponent& v) noexcept : view (v) {}
        void mouseDown (const juce::MouseEvent&) override;
        MainComponent& view;
    };

    /** The current entry of a banner list when its index is within the list, else nullptr. */
    static const BannerInfo* getCurrentEntry (const juce::OwnedArray<BannerInfo>& list, int index) noexcept;

    void paintBannerBand (juce::Graphics&, ResampledPicture& drawn, const BannerInfo* entry, juce::Rectangle<int> band);

    /** The bands as painted: what paint draws. */
    void paintBands (juce::Graphics&, bool intoKeptPixels);

    RunSetup run;
    float spinnerAngle = 0.0f;
    juce::OwnedArray<BannerInfo> mainBanners;
    juce::OwnedArray<BannerInfo> footers;
    int currentBannerIndex = 0;
    int currentFooterIndex = 0;
    double rotationElapsed = 0.0;
    juce::Image logoImage;
    juce::Image downloadIcon;
    juce::Viewport viewport { juce::String() };
    std::unique_ptr<PluginListComponent> pluginList;
    std::unique_ptr<BrightScrollbarLookAndFeel> scrollbarLookAndFeel;
    bool reportShownOnPaint = false;
    ResampledPicture drawnLogo, drawnBanner, drawnFooter;
    KeptPaint keptBands;
    bool keepsResampledPictures = true;

    // The place on the focus path (-1: none yet), and whether its ring is shown: only once the
    // keyboard has moved it, and until the next click.
    int focusPlace = -1;
    bool focusShown = false;
    PointerWatcher pointerWatcher { *this };

    // What a screen reader is told of the logo and the two bands; the grid tells of its cells.
    std::unique_ptr<AccessibleLink> logoLink, bannerLink, footerLink;
    bool catalogueArrived = false;

    /** The tests' window into the state above; the program itself never uses it. */
    friend class MainComponentTestSeam;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};

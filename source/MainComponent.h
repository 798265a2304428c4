#pragma once

#include "BrightScrollbarLookAndFeel.h"
#include "Catalogue.h"
#include "HttpFetch.h"
#include "PictureDecoder.h"
#include "PluginListComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The window's content: a black header with the logo, the rotating main banner, the scrollable
    plug-in grid and the rotating footer, stacked as four bands that follow the window's size. */
class MainComponent : public juce::Component,
                      public juce::Timer
{
public:
    MainComponent();
    ~MainComponent() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Draws the small turning arc shown where a banner or footer picture is not (yet) there. */
    void paintLoadingSpinner (juce::Graphics&, int centreX, int centreY);

    /** Downloads one picture named by the catalogue and decodes it: a PNG, JPEG or GIF body, after
        the share-link rewrite. An invalid image on any failure, and a line on standard error saying
        why. Blocks until done; it touches no view, so the catalogue worker calls it also after the
        view is gone. */
    static juce::Image loadImageFromURL (const juce::URL& url);

    /** The same within a catalogue worker's run: its requests share connections (the session)
        and its pictures share one budget of decoded memory; a picture that would cross the budget
        is not decoded and gives an invalid image, as any other failure does. */
    static juce::Image loadImageFromURL (const juce::URL& url, HttpFetch::Session& session,
                                         PictureDecoder::Budget& budget);

    /** The share-link rewrite: an address that mentions the file-sharing service's domain, in any
        letter case, is turned into the service's direct download, with its query replaced by
        "?dl=1"; any other address is returned unchanged. */
    static juce::String rewriteShareLink (const juce::String& address);

    /** Starts the catalogue worker: one detached thread that downloads the catalogue at url, reads
        it, fetches every picture it names and hands the records to this view in one piece on the
        message thread. Returns at once. */
    void loadConfigFromJSON (const juce::URL& url);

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

    void timerCallback() override;

private:
    /** Opens one of a plug-in's addresses; an index outside the grid or an empty address opens nothing. */
    void openPluginAddress (int index, juce::URL PluginInfo::*address) const;

    /** The current entry of a banner list when its index is within the list, else nullptr. */
    static const BannerInfo* getCurrentEntry (const juce::OwnedArray<BannerInfo>& list, int index) noexcept;

    void paintBannerBand (juce::Graphics&, const BannerInfo* entry, juce::Rectangle<int> band);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};

#pragma once

#include "MainComponent.h"

/** The tests' and benchmarks' window into a view's state, which the view keeps private; the
    program itself never uses it. seam (view).mainBanners() and so on. */
class MainComponentTestSeam
{
public:
    explicit MainComponentTestSeam (MainComponent& v) noexcept : view (v) {}

    float& spinnerAngle() const noexcept { return view.spinnerAngle; }
    double& rotationElapsed() const noexcept { return view.rotationElapsed; }
    int& currentBannerIndex() const noexcept { return view.currentBannerIndex; }
    int& currentFooterIndex() const noexcept { return view.currentFooterIndex; }
    juce::OwnedArray<BannerInfo>& mainBanners() const noexcept { return view.mainBanners; }
    juce::OwnedArray<BannerInfo>& footers() const noexcept { return view.footers; }
    juce::Viewport& viewport() const noexcept { return view.viewport; }
    PluginListComponent& grid() const noexcept { return *view.pluginList; }
    juce::Image& logoImage() const noexcept { return view.logoImage; }
    const juce::Image& downloadIcon() const noexcept { return view.downloadIcon; }
    BrightScrollbarLookAndFeel* scrollbarLookAndFeel() const noexcept { return view.scrollbarLookAndFeel.get(); }

    /** The hand-off, as the catalogue's run makes it. */
    void applyCatalogue (CatalogueRecords& records) const { view.applyCatalogue (records); }

private:
    MainComponent& view;
};

inline MainComponentTestSeam seam (MainComponent& view) noexcept { return MainComponentTestSeam (view); }

/** The setup of a view whose own catalogue run asks an address where nothing listens (the
    discard port): the tests hand it the records they want, or start runs of their own. */
inline MainComponent::RunSetup unreachableRun()
{
    return { juce::URL ("http://127.0.0.1:9/quillmoor-installer-json"), {}, {} };
}

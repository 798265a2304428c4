#pragma once

#include <juce_graphics/juce_graphics.h>

// The catalogue's library has no GUI module: the window's part is left out there.
#if JUCE_MODULE_AVAILABLE_juce_gui_basics
 #include <juce_gui_basics/juce_gui_basics.h>
#endif

/** The one place that knows which JUCE version the program is built against. */
namespace JuceCompatibility
{
    /** The framework's default sans-serif font at the given height and style, measured with the
        framework's legacy metrics (the metrics JUCE 7 always uses). */
    inline juce::Font makeLegacyFont (float height, int styleFlags)
    {
#if JUCE_MAJOR_VERSION >= 8
        return juce::Font (juce::FontOptions (height, styleFlags).withMetricsKind (juce::TypefaceMetricsKind::legacy));
#else
        return juce::Font (height, styleFlags);
#endif
    }

    /** Where an image's pixels are held, which tells two images apart: a raw pointer in JUCE 7, a
        reference-counted one in JUCE 8. */
    inline const void* getPixelDataAddress (const juce::Image& image) noexcept
    {
#if JUCE_MAJOR_VERSION >= 8
        return image.getPixelData().get();
#else
        return image.getPixelData();
#endif
    }

    /** The software renderer's clip when it is made of rectangles: a class nested in a class
        template in JUCE 7, a class template in a namespace in JUCE 8. */
#if JUCE_MAJOR_VERSION >= 8
    template <typename SavedState>
    using RectangleClipRegion = juce::RenderingHelpers::ClipRegions::RectangleListRegion<SavedState>;
#else
    template <typename SavedState>
    using RectangleClipRegion = typename juce::RenderingHelpers::ClipRegions<SavedState>::RectangleListRegion;
#endif

#if JUCE_MODULE_AVAILABLE_juce_gui_basics
    /** A top-level window's style flags with the system told that it can be resized whenever it
        is resizable and has a native title bar. JUCE 7 does this itself; JUCE 8 sets the flag only
        where it can resize a window without a title bar itself, which leaves out Linux, so there
        the window manager was told the window could not be resized (no resize handles, no resize
        drag). */
    inline int withNativeTitleBarResizable (int styleFlags, bool isResizable) noexcept
    {
        if (isResizable && (styleFlags & juce::ComponentPeer::windowHasTitleBar) != 0)
            styleFlags |= juce::ComponentPeer::windowIsResizable;

        return styleFlags;
    }
#endif
}

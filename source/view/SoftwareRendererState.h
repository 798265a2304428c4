#pragma once

#include "JuceCompatibility.h"

#include <juce_graphics/juce_graphics.h>

/** The framework's software renderer's current state: the transform from the painting code's
    coordinates to the pixels of the image it paints, its clip in those pixels, its brush, its
    resampling quality and the image itself. The renderer keeps them in its state stack, which only
    classes derived from it may name; the view reads them to keep what the renderer drew and put it
    down again exactly. */
struct SoftwareRendererState : juce::LowLevelGraphicsSoftwareRenderer
{
    using State = juce::RenderingHelpers::SoftwareRendererSavedState;
    using ClipRectangles = JuceCompatibility::RectangleClipRegion<State>;

    static State& get (juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        auto stack = &SoftwareRendererState::stack;
        return *((renderer.*stack).operator->());
    }

    /** The state of the context when it is the software renderer's, else nullptr. */
    static State* find (juce::Graphics& g)
    {
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
        return renderer != nullptr ? &get (*renderer) : nullptr;
    }

    /** The clip's rectangles, when the clip is made of rectangles (else nullptr). */
    static const juce::RectangleList<int>* findClipRectangles (const State& state)
    {
        auto* rectangles = dynamic_cast<const ClipRectangles*> (state.clip.get());
        return rectangles != nullptr ? &rectangles->clip : nullptr;
    }

    /** The largest image painted into only to keep what a paint draws: only the kept pixels in it
        are touched, the rest costs address space only. */
    static constexpr juce::int64 maxCanvasBytes = (juce::int64) 256 * 1024 * 1024;

    /** The same transform to the last bit: the renderer's results depend on every bit of it. */
    static bool isSame (const juce::AffineTransform&, const juce::AffineTransform&) noexcept;

    /** The same rectangles in the same order. */
    static bool isSame (const juce::RectangleList<int>&, const juce::RectangleList<int>&) noexcept;

    /** Copies pixels to a place of an image of the same format, as far as the clip's rectangles
        and the image reach: what the renderer's drawing of opaque pixels there comes to. The two
        images may space their pixels apart differently (a Windows window's RGB image: 4 bytes). */
    static void copyPixels (const juce::Image& pixels, juce::Point<int> at, const juce::Image& destination,
                            const juce::RectangleList<int>& clip);
};

#include "KeptPaint.h"
#include "SoftwareRendererState.h"

void KeptPaint::reset()
{
    signature.clear();
    clip.clear();
    kept.clear();
    format = juce::Image::UnknownFormat;
}

size_t KeptPaint::getBytesHeld() const noexcept
{
    size_t bytes = 0;

    for (auto& piece : kept)
    {
        juce::Image::BitmapData data (piece.first, juce::Image::BitmapData::readOnly);
        bytes += (size_t) data.pixelStride * (size_t) data.width * (size_t) data.height;
    }

    return bytes;
}

void KeptPaint::paint (juce::Graphics& g, const juce::Array<juce::int64>& contentSignature,
                       const std::function<void (juce::Graphics&, bool)>& paintContent)
{
    auto* state = g.isClipEmpty() ? nullptr : SoftwareRendererState::find (g);
    auto* rectangles = state != nullptr ? SoftwareRendererState::findClipRectangles (*state) : nullptr;

    if (rectangles == nullptr || ! state->fillType.isColour() || rectangles->getBounds().getX() < 0
        || rectangles->getBounds().getY() < 0)
    {
        reset();
        paintContent (g, false);
        return;
    }

    auto bounds = rectangles->getBounds();
    auto paintFormat = state->image.getFormat();

    if (kept.empty() || signature != contentSignature || ! SoftwareRendererState::isSame (transform, state->transform.getTransform())
        || isOnlyTranslated != state->transform.isOnlyTranslated || ! SoftwareRendererState::isSame (clip, *rectangles) || format != paintFormat
        || brush != state->fillType.colour || quality != (int) state->interpolationQuality)
    {
        reset();

        if ((juce::int64) bounds.getRight() * bounds.getBottom() * 4 > SoftwareRendererState::maxCanvasBytes)
        {
            paintContent (g, false);
            return;
        }

        // Painted with the paint's own transform, clip, brush and resampling, into pixels at the
        // paint's own coordinates, in an image of the painted image's format.
        juce::Image canvas (paintFormat, bounds.getRight(), bounds.getBottom(), false, juce::SoftwareImageType());

        {
            juce::LowLevelGraphicsSoftwareRenderer context (canvas);
            context.clipToRectangleList (*rectangles); // in pixels: the context's transform is still none

            auto& canvasState = SoftwareRendererState::get (context);
            canvasState.transform = state->transform;
            canvasState.fillType = state->fillType;
            canvasState.interpolationQuality = state->interpolationQuality;
            canvasState.font = state->font;

            juce::Graphics canvasGraphics (context);
            paintContent (canvasGraphics, true);
        }

        // A clip of one rectangle keeps the canvas itself (its pixels outside the rectangle were
        // never touched, so they take no memory); the pieces of a larger clip are copied out.
        if (rectangles->getNumRectangles() == 1)
            kept.emplace_back (canvas.getClippedImage (bounds), bounds.getPosition());
        else
            for (auto& rectangle : *rectangles)
                kept.emplace_back (canvas.getClippedImage (rectangle).createCopy(), rectangle.getPosition());
        signature = contentSignature;
        transform = state->transform.getTransform();
        isOnlyTranslated = state->transform.isOnlyTranslated;
        clip = *rectangles;
        format = paintFormat;
        brush = state->fillType.colour;
        quality = (int) state->interpolationQuality;
    }

    for (auto& piece : kept)
        SoftwareRendererState::copyPixels (piece.first, piece.second, state->image, *rectangles);
}

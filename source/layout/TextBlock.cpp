/*
 * Draws a laid-out block line by line: outlines in the caller's colour, then colour-glyph layers
 * and pictures in their own colours.
 */
#include "TextBlock.h"

#include <cmath>

void TextBlock::draw (juce::Graphics& g, juce::Point<float> topLeft) const
{
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const auto& drawing = drawings[i];
        const auto origin = juce::AffineTransform::translation (topLeft.x, std::round (topLeft.y + lines[i].baseline));

        if (! drawing.outlines.isEmpty())
            g.fillPath (drawing.outlines, origin);

        if (drawing.pictures.empty() && drawing.layers.empty())
            continue;

        // Layers change the colour, so the saved state restores the caller's colour before the
        // next line's outlines.
        juce::Graphics::ScopedSaveState state (g);

        for (const auto& layer : drawing.layers)
        {
            g.setColour (layer.colour);
            g.fillPath (layer.path, origin);
        }

        // Pictures draw at full opacity, whatever alpha the caller's or the last layer's colour
        // had.
        g.setOpacity (1.0f);

        for (const auto& picture : drawing.pictures)
            g.drawImage (picture.image, picture.area.transformedBy (origin));
    }
}

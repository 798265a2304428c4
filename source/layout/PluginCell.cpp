/*
 * Lays out one plug-in cell of the catalogue grid by scaling fixed design units to pixels. Each
 * row holds two cells, each with an icon, a picture beside it and a text box to the right.
 * Horizontal scale is the width over the grid's design width; vertical scale is the height over
 * the design height of all rows. Draw areas are truncated to whole pixels while hit areas stay
 * unrounded. The fonts follow the same vertical scale.
 */
#include "PluginCell.h"
#include "JuceCompatibility.h"
#include "StorefrontSizes.h"
#include "TextEngine.h"

#include <cmath>

namespace PluginCell
{
    namespace
    {
        constexpr float designWidth = (float) StorefrontSizes::gridDesignWidth;

        /** An empty grid is as tall as one row, so that its scale stays finite. */
        int getDesignHeight (int numPlugins) noexcept
        {
            return (int) StorefrontSizes::getGridDesignHeight (juce::jmax ((long long) 1, StorefrontSizes::getGridRows (numPlugins)));
        }

        juce::Rectangle<int> truncateToPixels (float x, float y, float w, float h, float scaleX, float scaleY) noexcept
        {
            // Casting truncates the non-negative values here, so x and width each round down and
            // the drawn area's right edge never passes the unrounded hit area's.
            return { (int) (x * scaleX), (int) (y * scaleY), (int) (w * scaleX), (int) (h * scaleY) };
        }

        juce::Rectangle<float> scaleToPixels (float x, float y, float w, float h, float scaleX, float scaleY) noexcept
        {
            return { x * scaleX, y * scaleY, w * scaleX, h * scaleY };
        }

        // Halves round away from zero here, unlike juce::roundToInt.
        int roundHalfAway (float value) noexcept
        {
            return (int) std::round (value);
        }
    }

    float getScaleY (int numPlugins, int height) noexcept
    {
        return (float) height / (float) getDesignHeight (numPlugins);
    }

    Layout getLayout (int index, int numPlugins, int width, int height) noexcept
    {
        auto scaleX = (float) width / designWidth;
        auto scaleY = getScaleY (numPlugins, height);

        // Even indices take the left column at 40 units and odd ones the right at 320; index / 2
        // is the row, so index 3 is the right cell of the second row.
        auto columnLeft = (index % 2 == 0) ? 40.0f : 320.0f;
        auto rowTop = (float) ((index / 2) * StorefrontSizes::gridUnitsPerRow + StorefrontSizes::gridMarginUnits / 2);

        Layout cell;
        cell.iconDrawArea = truncateToPixels (columnLeft, rowTop + 15.0f, 30.0f, 30.0f, scaleX, scaleY);
        cell.pictureDrawArea = truncateToPixels (columnLeft + 30.0f, rowTop, 60.0f, 60.0f, scaleX, scaleY);
        cell.iconHitArea = scaleToPixels (columnLeft, rowTop + 15.0f, 30.0f, 30.0f, scaleX, scaleY);
        cell.pictureHitArea = scaleToPixels (columnLeft + 30.0f, rowTop, 60.0f, 60.0f, scaleX, scaleY);

        auto textX = roundHalfAway ((columnLeft + 90.0f) * scaleX);
        auto textY = roundHalfAway (rowTop * scaleY);
        auto textW = roundHalfAway (150.0f * scaleX);
        auto textH = roundHalfAway (60.0f * scaleY);
        // With scaleX 0.5 the 150-unit text column is 75 pixels, inset by 4 on each side to 67; a
        // box under 8 pixels is clamped to zero.
        cell.textBox = { textX + 4, textY + 4, juce::jmax (0, textW - 8), juce::jmax (0, textH - 8) };

        return cell;
    }

    juce::Font makeNameFont (float scaleY)
    {
        return JuceCompatibility::makeLegacyFont (15.0f * scaleY, juce::Font::plain);
    }

    juce::Font makeDescriptionFont (float scaleY)
    {
        return JuceCompatibility::makeLegacyFont (12.0f * scaleY, juce::Font::plain);
    }

    TextBlock layOutText (const juce::String& name, const juce::String& description,
                          const juce::Font& nameFont, const juce::Font& descriptionFont, float width)
    {
        // The name ends in a line feed so the description starts on the next line; each part is
        // cut to maxCharactersLaidOut first and laid out at its own font's height.
        return TextEngine::getInstance().layOut ({ { name.substring (0, maxCharactersLaidOut) + "\n", nameFont.getHeight() },
                                                   { description.substring (0, maxCharactersLaidOut), descriptionFont.getHeight() } },
                                                 width);
    }
}

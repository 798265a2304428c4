/*
 * Helpers the view tests share for painting a component into an image, locating colours in it and
 * sending it synthetic mouse events. Images from paintAlone are measured with findColour and
 * findPixelsNotOfColour, which return bounding boxes. makeMouseEvent builds the events that tests,
 * and showsPointingHand, pass straight to a component's handlers.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ViewTestHelpers
{
    inline juce::Image makeSolidImage (int w, int h, juce::Colour colour, juce::Image::PixelFormat format = juce::Image::ARGB)
    {
        /* Created uninitialised, then every pixel is set to the colour, so the image is one solid
           colour. */
        juce::Image image (format, w, h, false);
        image.clear (image.getBounds(), colour);
        return image;
    }

    /** Paints a component alone (its children not included) into a new RGB picture of its size. */
    inline juce::Image paintAlone (juce::Component& component)
    {
        /* Cleared at creation, so pixels the paint leaves untouched read as black. */
        juce::Image image (juce::Image::RGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g (image);
        component.paint (g);
        return image;
    }

    /** The bounding box of every pixel in the area that differs from the given colour. */
    inline juce::Rectangle<int> findPixelsNotOfColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        /* Each pixel is tested on its own and unioned into found. With no match, found stays an
           empty rectangle; a single match at (3, 4) gives (3, 4, 1, 1). */
        juce::Rectangle<int> found;
        bool any = false;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y) != colour)
                {
                    auto pixel = juce::Rectangle<int> (x, y, 1, 1);
                    found = any ? found.getUnion (pixel) : pixel;
                    any = true;
                }

        return found;
    }

    /** The bounding box of every pixel in the area that has the given colour. */
    inline juce::Rectangle<int> findColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        juce::Rectangle<int> found;
        bool any = false;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y) == colour)
                {
                    auto pixel = juce::Rectangle<int> (x, y, 1, 1);
                    found = any ? found.getUnion (pixel) : pixel;
                    any = true;
                }

        return found;
    }

    inline juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                            juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
    {
        auto now = juce::Time::getCurrentTime();
        /* The component is both the event's component and its originator, and the press position
           and time equal the current ones with one click, as for a fresh press. */
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
    }

    inline bool showsPointingHand (juce::Component& component, juce::Point<float> position)
    {
        /* An event with no modifiers acts as hovering, so the component can set its cursor for
           that point before the cursor is read. */
        component.mouseMove (makeMouseEvent (component, position, {}));
        return component.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
    }
}

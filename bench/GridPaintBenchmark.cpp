// Times one repaint of the plug-in grid as the main view shows it (1280 x 720 window: the grid
// 1280 wide, a 441-pixel viewport onto it), for catalogues of different sizes and text lengths,
// scrolled to the top and to the middle. Not a test: speed is reported, not judged.
//   quillmoor_grid_paint_benchmark [repeats, default 5]
#include "MainViewGeometry.h"
#include "PluginListComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
    void measure (const char* name, int numPlugins, const juce::String& description, int repeats)
    {
        PluginListComponent grid ({});

        for (int i = 0; i < numPlugins; ++i)
        {
            auto* plugin = new PluginInfo();
            plugin->name = "Plug-in " + juce::String (i);
            plugin->description = description;
            grid.plugins.add (plugin);
        }

        grid.setSize (1280, MainViewGeometry::getGridHeightFor (numPlugins, 441));

        for (auto scrolledTo : { 0, grid.getHeight() / 2 })
        {
            std::vector<double> milliseconds;
            juce::Image viewport (juce::Image::RGB, 1280, 441, true);

            for (int i = 0; i < repeats; ++i)
            {
                juce::Graphics g (viewport);
                g.setOrigin ({ 0, -scrolledTo });
                g.reduceClipRegion (0, scrolledTo, 1280, 441);

                auto start = juce::Time::getHighResolutionTicks();
                grid.paint (g);
                milliseconds.push_back (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0);
            }

            std::sort (milliseconds.begin(), milliseconds.end());
            std::printf ("%-40s %-7s median %8.2f ms, max %8.2f ms\n", name, scrolledTo == 0 ? "top" : "middle",
                         milliseconds[milliseconds.size() / 2], milliseconds.back());
        }
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const int repeats = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 5;

    auto words = [] (int length) { return juce::String::repeatedString ("lorem ipsum dolor sit amet ", length / 27 + 1).substring (0, length); };

    measure ("7 plug-ins, 60-character descriptions", 7, words (60), repeats);
    measure ("200 plug-ins, 200-character descriptions", 200, words (200), repeats);
    measure ("10,000 plug-ins, 16-character descriptions", 10000, "Made for testing", repeats);
    measure ("10,000 plug-ins, 4 KB descriptions", 10000, words (4096), repeats);
    measure ("2 plug-ins, 1 MB of words", 2, words (1 << 20), repeats);
    measure ("2 plug-ins, 1 MB without a break", 2, juce::String::repeatedString ("x", 1 << 20), repeats);
    return 0;
}

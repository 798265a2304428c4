#include "QuillmoorApplication.h"
#include "DetachedWork.h"
#include "JuceCompatibility.h"
#include "MainComponent.h"
#include "X11WindowHints.h"

#include <algorithm>

#if JUCE_LINUX
 #include <QuillmoorIcons.h>

namespace
{
    /** The program's icon in each size compiled in, smallest first. */
    std::vector<juce::Image> loadIconSizes()
    {
        std::vector<juce::Image> sizes;

        for (int i = 0; i < QuillmoorIcons::namedResourceListSize; ++i)
        {
            int bytes = 0;

            if (auto* data = QuillmoorIcons::getNamedResource (QuillmoorIcons::namedResourceList[i], bytes))
            {
                auto image = juce::ImageFileFormat::loadFrom (data, (size_t) bytes);

                if (image.isValid())
                    sizes.push_back (image);
            }
        }

        std::sort (sizes.begin(), sizes.end(), [] (const juce::Image& a, const juce::Image& b) { return a.getWidth() < b.getWidth(); });
        return sizes;
    }
}
#endif

QuillmoorApplication::~QuillmoorApplication() = default;

// Both from the build's project() (CMakeLists.txt).
const juce::String QuillmoorApplication::getApplicationName() { return JUCE_APPLICATION_NAME_STRING; }
const juce::String QuillmoorApplication::getApplicationVersion() { return JUCE_APPLICATION_VERSION_STRING; }

// Every start is an instance of its own; there is nothing a second copy could hand over.
bool QuillmoorApplication::moreThanOneInstanceAllowed() { return true; }

void QuillmoorApplication::initialise (const juce::String&)
{
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void QuillmoorApplication::shutdown()
{
    mainWindow = nullptr;

    // The catalogue worker is never waited for, and may still be downloading, or still leaving its
    // thread: the process ends here, before the framework deletes the message queue it may post to
    // and before static destructors and the TLS library's exit handler could run under it.
    DetachedWork::endProcessIfAnyWasStarted (getApplicationReturnValue());
}

void QuillmoorApplication::anotherInstanceStarted (const juce::String&) {}

void QuillmoorApplication::systemRequestedQuit()
{
    quit();
}

//==============================================================================
QuillmoorApplication::MainWindow::MainWindow (juce::String name)
    : DocumentWindow (name,
                      juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new MainComponent(), false);

    setResizable (true, true);
    setResizeLimits (300, 200, 9999, 9999);
    getConstrainer()->setFixedAspectRatio (1.5);

    // Opens at 16:9; the 3:2 ratio applies only once the user resizes.
    centreWithSize (1280, 720);
    setVisible (true);

#if JUCE_LINUX
    // X11 window managers learn the rules and the icon from the window's properties, which the
    // framework writes without the ratio and with one icon size at most. The rules are of the
    // view: the window has no frame of its own.
    windowHints = std::make_unique<X11WindowHints> (*this, X11WindowHints::SizeRules { 300, 200, 9999, 9999, 3, 2 },
                                                    loadIconSizes());
#endif

    if (auto* content = dynamic_cast<MainComponent*> (getContentComponent()))
        content->viewport.grabKeyboardFocus();
}

QuillmoorApplication::MainWindow::~MainWindow() = default;

int QuillmoorApplication::MainWindow::getDesktopWindowStyleFlags() const
{
    return JuceCompatibility::withNativeTitleBarResizable (DocumentWindow::getDesktopWindowStyleFlags(), isResizable());
}

bool QuillmoorApplication::MainWindow::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0))
    {
        closeButtonPressed();
        return true;
    }

    return false;
}

void QuillmoorApplication::MainWindow::focusGained (juce::Component::FocusChangeType)
{
    if (auto* content = dynamic_cast<MainComponent*> (getContentComponent()))
        content->viewport.grabKeyboardFocus();
}

void QuillmoorApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

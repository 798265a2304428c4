#include "QuillmoorApplication.h"
#include "CatalogueEndpoint.h"
#include "ConsoleOutput.h"
#include "DetachedWork.h"
#include "JuceCompatibility.h"
#include "MainComponent.h"
#include "PlatformWindow.h"
#include "RunStatus.h"
#include "StorefrontSizes.h"

#include <cstdio>

QuillmoorApplication::~QuillmoorApplication() = default;

// Both from the build's project() (CMakeLists.txt).
const juce::String QuillmoorApplication::getApplicationName() { return JUCE_APPLICATION_NAME_STRING; }
const juce::String QuillmoorApplication::getApplicationVersion() { return JUCE_APPLICATION_VERSION_STRING; }

// Every start is an instance of its own; there is nothing a second copy could hand over.
bool QuillmoorApplication::moreThanOneInstanceAllowed() { return true; }

void QuillmoorApplication::initialise (const juce::String&)
{
    // Without a display there is nowhere to put the window: say so and end, rather than build a
    // window the framework cannot place.
    if (auto whyNot = PlatformWindow::findWhyNoDisplay(); whyNot.isNotEmpty())
    {
        auto line = "quillmoor-installer: cannot open the display: " + whyNot + "\n";
        ConsoleOutput::write (stderr, line.toRawUTF8());
        setApplicationReturnValue (1);
        quit();
        return;
    }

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
    auto view = std::make_unique<MainComponent> (MainComponent::RunSetup { getCatalogueEndpoint(), RunStatus::catalogueShown,
                                                                           RunStatus::catalogueFailed });
    view->setKeepsResampledPictures (PlatformWindow::keepsPaintedPixels());
    setContentOwned (view.release(), false);

    const auto rules = WindowSizeRules::forStorefront();
    setResizable (true, true);
    setResizeLimits (rules.minWidth, rules.minHeight, rules.maxWidth, rules.maxHeight);
    getConstrainer()->setFixedAspectRatio ((double) rules.aspectWidth / rules.aspectHeight);

    // Opens at 16:9; the 3:2 ratio applies only once the user resizes.
    centreWithSize (StorefrontSizes::openingWidth, StorefrontSizes::openingHeight);

    // The rules are of the view: with a native title bar the window has no frame of its own.
    // Attached before the window is shown, so that it can be placed for the screen first.
    platformWindow = PlatformWindow::attach (*this, rules);
    setVisible (true);

    if (auto* content = dynamic_cast<MainComponent*> (getContentComponent()))
        content->focusGrid();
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
        content->focusGrid();
}

void QuillmoorApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

#include "QuillmoorApplication.h"
#include "DetachedWork.h"
#include "MainComponent.h"

QuillmoorApplication::~QuillmoorApplication() = default;

// Both from the build's project() (CMakeLists.txt).
const juce::String QuillmoorApplication::getApplicationName()    { return JUCE_APPLICATION_NAME_STRING; }
const juce::String QuillmoorApplication::getApplicationVersion() { return JUCE_APPLICATION_VERSION_STRING; }

// Every start is an instance of its own; there is nothing a second copy could hand over.
bool QuillmoorApplication::moreThanOneInstanceAllowed()          { return true; }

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
                      juce::Desktop::getInstance().getDefaultLookAndFeel()
                          .findColour (juce::ResizableWindow::backgroundColourId),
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
}

QuillmoorApplication::MainWindow::~MainWindow() = default;

void QuillmoorApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

// The framework's floor for start-up and memory: a JUCE application that opens an empty window
// the way the installer opens its own (a document window with the native title bar, resizable
// within the same limits, centred at 1280 x 720) and does nothing else. With --repaint it repaints
// the whole window five times a second, as the installer's view does: the floor of its idle cost.
#include <juce_gui_basics/juce_gui_basics.h>

class EmptyWindowApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Empty Window"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        window = std::make_unique<Window>();

        if (commandLine.contains ("--repaint"))
            repainter.startTimer (200);
    }

    void shutdown() override
    {
        repainter.stopTimer();
        window = nullptr;
    }
    void systemRequestedQuit() override { quit(); }

private:
    struct Window : public juce::DocumentWindow
    {
        Window()
            : DocumentWindow ("Empty Window",
                              juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                              DocumentWindow::allButtons)
        {
            setUsingNativeTitleBar (true);

            auto* content = new juce::Component();
            content->setSize (1280, 720);
            setContentOwned (content, false);

            setResizable (true, true);
            setResizeLimits (300, 200, 9999, 9999);
            centreWithSize (1280, 720);
            setVisible (true);
        }

        void closeButtonPressed() override
        {
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
        }
    };

    struct Repainter : public juce::Timer
    {
        explicit Repainter (EmptyWindowApplication& a) : app (a) {}
        void timerCallback() override
        {
            app.window->repaint();

#if JUCE_WINDOWS
            // Windows' repaints wait for a vertical blank, which Wine never reports: handed over at
            // once, as the installer hands its own over under Wine, so that the floor paints too.
            if (auto* peer = app.window->getPeer())
                peer->performAnyPendingRepaintsNow();
#endif
        }
        EmptyWindowApplication& app;
    };

    std::unique_ptr<Window> window;
    Repainter repainter { *this };
};

START_JUCE_APPLICATION (EmptyWindowApplication)

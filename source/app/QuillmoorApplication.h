#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PlatformWindow;

/** The application object: one window holding the storefront. */
class QuillmoorApplication : public juce::JUCEApplication
{
public:
    QuillmoorApplication() = default;
    ~QuillmoorApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    /** The application's only window, with the storefront as its content. */
    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (juce::String name);
        ~MainWindow() override;

        void closeButtonPressed() override;
        int getDesktopWindowStyleFlags() const override;

        /** Ctrl+Q closes the window as its close button does; the view's own keys (the grid's
            scrolling) are handled before they get here. */
        bool keyPressed (const juce::KeyPress&) override;

        /** The keyboard focus the window itself is given goes on to the grid, so that its keys
            work at once. */
        void focusGained (juce::Component::FocusChangeType) override;

    private:
        std::unique_ptr<PlatformWindow> platformWindow;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillmoorApplication)
};

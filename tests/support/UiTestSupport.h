#pragma once

// Shared fixture code for the window tests: synthetic mouse gestures that call a
// component's handlers directly (JUCE's own triggerClick is asynchronous), rendering and
// pixel probes, PNG snapshots into the build folder, windows on the desktop under Xvfb,
// and access to open popup menus.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace QV::UiTest
{

//==============================================================================
// Mouse.

enum class MouseButton
{
    none,
    left,
    right,
    middle
};

/** The modifier set of an event: a mouse button plus keyboard flags
    (juce::ModifierKeys::shiftModifier, ctrlModifier, altModifier, commandModifier).
*/
juce::ModifierKeys modifiers (MouseButton button, int keyFlags = 0);

/** One mouse event for target, at a position in target's own coordinates. The mouse-down
    position defaults to the event's position.
*/
juce::MouseEvent makeMouseEvent (juce::Component& target,
                                 juce::Point<float> position,
                                 juce::ModifierKeys mods = modifiers (MouseButton::left),
                                 int clickCount = 1,
                                 bool wasDragged = false,
                                 std::optional<juce::Point<float>> mouseDownPosition = {});

/** Drives one component's mouse handlers in the order JUCE calls them, synchronously.
    It remembers the press, so drags and the release carry the press position, its
    modifiers and click count, the way the framework's events do.
*/
class MouseDriver
{
public:
    explicit MouseDriver (juce::Component& target);

    void enter (juce::Point<float> position);
    void exit (juce::Point<float> position);
    void move (juce::Point<float> position);

    void down (juce::Point<float> position,
               juce::ModifierKeys mods = modifiers (MouseButton::left),
               int clickCount = 1);

    /** A drag event; it counts as a drag once the pointer has left the press position. */
    void drag (juce::Point<float> position);

    /** The release: JUCE still reports the released button in the modifiers. */
    void up (juce::Point<float> position);

    /** down then up. */
    void click (juce::Point<float> position, juce::ModifierKeys mods = modifiers (MouseButton::left));

    /** As the framework delivers one: down, up, down (2 clicks), up, then mouseDoubleClick. */
    void doubleClick (juce::Point<float> position, juce::ModifierKeys mods = modifiers (MouseButton::left));

    /** A press, a drag in steps of the given offsets from the press, and the release. */
    void dragGesture (juce::Point<float> from, juce::Point<float> to, int steps = 4,
                      juce::ModifierKeys mods = modifiers (MouseButton::left));

    void wheel (juce::Point<float> position, float deltaY, float deltaX = 0.0f,
                juce::ModifierKeys mods = {});

    juce::Point<float> centre() const;

private:
    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods,
                            int clickCount, bool dragged) const;

    juce::Component::SafePointer<juce::Component> target;
    juce::Point<float> pressPosition;
    juce::ModifierKeys pressModifiers;
    int pressClicks = 1;
    bool dragged = false;
};

//==============================================================================
// Rendering and probes.

/** The component painted (with its children) into an ARGB image of its size. */
juce::Image render (juce::Component& component, float scale = 1.0f);

/** An image of the given size, filled with background, then painted by draw. */
juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                    juce::Colour background = juce::Colours::transparentBlack);

/** The pixel at (x, y), or transparent black outside the image. */
juce::Colour pixelAt (const juce::Image& image, int x, int y);

/** Largest difference of the four channels. */
int colourDistance (juce::Colour a, juce::Colour b);

/** A gtest check of one pixel against an expected colour, with a readable failure. */
testing::AssertionResult pixelIs (const juce::Image& image, int x, int y,
                                  juce::Colour expected, int tolerance = 3);

/** How many pixels of area lie within tolerance of a colour. */
int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area,
                     juce::Colour colour, int tolerance = 3);

/** The colour found most often in area (exact match). */
juce::Colour dominantColour (const juce::Image& image, juce::Rectangle<int> area);

//==============================================================================
// Snapshots.

/** The folder that receives the snapshots, created when missing. */
juce::File snapshotFolder();

/** Writes image as name.png into the snapshot folder; false when the write failed. */
bool saveSnapshot (const juce::Image& image, const juce::String& name);

/** render (component) saved as name.png. */
bool saveSnapshot (juce::Component& component, const juce::String& name);

//==============================================================================
// Desktop.

/** Makes JUCE usable for windows outside a JUCEApplication: our own X error handler
    (JUCE installs one only for standalone apps, and Xlib's default one exits the process),
    and the pinned font folder when none was given. Safe to call repeatedly; runs once
    before every UI test program's first case.
*/
void prepareDesktop();

/** True when a display is open and has at least one screen. */
bool hasDisplay();

/** Runs the message loop for a while, so that async callbacks, repaints and modal
    callbacks are delivered.
*/
void pumpMessages (int milliseconds = 50);

/** Keeps a component on the desktop as a window while in scope. */
class ScopedDesktopWindow
{
public:
    explicit ScopedDesktopWindow (juce::Component& component,
                                  juce::Rectangle<int> bounds = { 100, 100, 0, 0 });
    ~ScopedDesktopWindow();

    bool isOnDesktop() const;

    ScopedDesktopWindow (const ScopedDesktopWindow&) = delete;
    ScopedDesktopWindow& operator= (const ScopedDesktopWindow&) = delete;

private:
    juce::Component::SafePointer<juce::Component> component;
};

//==============================================================================
// Popup menus.

/** The top-most modal component when it is an open popup menu, else nullptr. */
juce::Component* activeMenuWindow();

/** Texts of the triggerable items of the open popup menu, in order; empty when none is open. */
juce::StringArray activeMenuItemTexts();

/** Chooses the item of the open menu with this text, as a click would; false when there is no such item. */
bool chooseActiveMenuItem (const juce::String& text);

} // namespace QV::UiTest

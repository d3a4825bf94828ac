// The window-test ground itself: pinned fonts, surviving X errors, components on the
// desktop, keyboard focus, and PNG snapshots of every control of this layer.

#include "editor/CustomLookAndFeel.h"
#include "editor/Fonts.h"
#include "editor/LockIconButton.h"
#include "editor/MidiDragComponent.h"
#include "editor/Palette.h"
#include "editor/PresetSlotButton.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{

using namespace QV::UiTest;
namespace Palette = QV::Palette;

// Tests for the UI test harness. They check that only the pinned DejaVu fonts are visible, that an
// X protocol error does not end the process, and that ScopedDesktopWindow puts a component on the
// desktop and takes it off again. They also check that a focused combo box paints its focus
// colours and that saveSnapshot writes PNGs whose size matches the component. A Gallery component
// holds one instance of each control, in various states, under CustomLookAndFeel. It is
// snapshotted whole while on the desktop, then control by control after its window closes.
// snapshotWritten reloads each file to check that it can be read and has the right dimensions.
TEST (WindowFixture, FontsComeFromThePinnedFolderOnly)
{
    const auto families = juce::Font::findAllTypefaceNames();
    ASSERT_FALSE (families.isEmpty());

    for (const auto& family : families)
        EXPECT_TRUE (family.startsWith ("DejaVu")) << family;

    // makeFont must also resolve to the pinned family, not just the font list.
    EXPECT_EQ (QV::makeFont (12.0f).getTypefacePtr()->getName(), juce::String ("DejaVu Sans"));
}

TEST (WindowFixture, AnXProtocolErrorDoesNotEndTheProgram)
{
    ASSERT_TRUE (hasDisplay());

    // A connection of our own, and a request that the server must refuse.
    auto* lib = dlopen ("libX11.so.6", RTLD_LAZY);
    ASSERT_NE (lib, nullptr);

    using OpenDisplay = void* (*) (const char*);
    using DestroyWindow = int (*) (void*, unsigned long);
    using Sync = int (*) (void*, int);
    using CloseDisplay = int (*) (void*);

    // Resolving the Xlib entry points with dlsym keeps the test free of any link-time dependency
    // on libX11.
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (lib, "XOpenDisplay"));
    auto destroyWindow = reinterpret_cast<DestroyWindow> (dlsym (lib, "XDestroyWindow"));
    auto sync = reinterpret_cast<Sync> (dlsym (lib, "XSync"));
    auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (lib, "XCloseDisplay"));
    ASSERT_TRUE (openDisplay != nullptr && destroyWindow != nullptr && sync != nullptr && closeDisplay != nullptr);

    // A null name makes XOpenDisplay use the DISPLAY environment variable, the same display
    // hasDisplay checked.
    auto* display = openDisplay (nullptr);
    ASSERT_NE (display, nullptr);

    destroyWindow (display, 0x7fffff01ul); // BadWindow
    sync (display, 0); // the error arrives here; Xlib's own handler would exit
    closeDisplay (display);
    dlclose (lib);

    // Reaching this line is the check itself: the refused request did not terminate the process.
    SUCCEED();
}

TEST (WindowFixture, ComponentGoesOnTheDesktopAndComesOff)
{
    juce::Component c;
    {
        ScopedDesktopWindow window (c, { 50, 50, 120, 80 });
        EXPECT_TRUE (window.isOnDesktop());
        EXPECT_TRUE (c.isShowing());
    }
    // Leaving the scope destroys the window wrapper, which must remove the component from the
    // desktop.
    EXPECT_FALSE (c.isOnDesktop());
}

TEST (WindowFixture, FocusedComboBoxDrawsTheFocusBodyAndCyanOutline)
{
    QV::CustomLookAndFeel laf;
    juce::Component parent;
    parent.setLookAndFeel (&laf);
    parent.setWantsKeyboardFocus (false);

    juce::ComboBox box;
    box.addItem ("Minor Pentatonic", 1);
    box.setBounds (10, 10, 160, 30);
    parent.addAndMakeVisible (box);

    {
        ScopedDesktopWindow window (parent, { 60, 60, 200, 60 });
        ASSERT_TRUE (window.isOnDesktop());

        box.grabKeyboardFocus();
        // Focus changes are delivered through the message loop, so messages are pumped before
        // focus is checked.
        pumpMessages (50);
        ASSERT_TRUE (box.hasKeyboardFocus (false));

        // Calls drawComboBox directly into a 160 x 30 image, with the arrow button in the last 30
        // pixels, so the result depends only on the box's focus state.
        const auto focused = render (160, 30, [&] (juce::Graphics& g)
                                     { laf.drawComboBox (g, 160, 30, false, 130, 0, 30, 30, box); });
        EXPECT_TRUE (pixelIs (focused, 20, 15, juce::Colour (0xff1c283a), 1));
        // Alpha is forced to 255 because the outline's edge pixel may be partly transparent; only
        // its hue is compared with cyan, within a distance of 6.
        EXPECT_LE (colourDistance (pixelAt (focused, 0, 15).withAlpha ((juce::uint8) 255), Palette::accentCyan), 6);

        saveSnapshot (parent, "combo-focused");
        box.giveAwayKeyboardFocus();
    }

    // JUCE requires a component to drop its LookAndFeel before that object is destroyed, and laf
    // is a local declared before parent.
    parent.setLookAndFeel (nullptr);
}

//==============================================================================
// A gallery of every control of this layer in its states, saved as PNGs for review.

class Gallery : public juce::Component
{
public:
    Gallery()
    {
        // laf is the first member, so it is built before the controls and destroyed after them.
        setLookAndFeel (&laf);

        plain.setButtonText ("NEW PAIR");
        toggled.setButtonText ("STEPS");
        toggled.setToggleState (true, juce::dontSendNotification);

        box.addItem ("Classic Acid", 1);
        box.addItem ("Driving Techno", 2);
        box.setSelectedId (1, juce::dontSendNotification);

        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 56, 16);
        knob.setColour (juce::Slider::rotarySliderFillColourId, Palette::accentViolet);
        knob.setValue (0.3 * knob.getMaximum());

        line.setSliderStyle (juce::Slider::LinearHorizontal);
        line.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        line.setValue (0.6 * line.getMaximum());

        lockOn.setToggleState (true, juce::dontSendNotification);

        slotEmpty.setButtonText ("A");
        slotFull.setButtonText ("B");
        slotFull.occupied = true;

        drag.exportMode = 1;

        for (auto* c : std::initializer_list<juce::Component*> { &plain, &toggled, &box, &knob, &line, &lockOn,
                                                                 &lockOff, &slotEmpty, &slotFull, &drag })
            addAndMakeVisible (c);

        // setSize triggers resized, which lays out every child.
        setSize (420, 200);
    }

    // Clears the LookAndFeel while laf is still alive, since members are destroyed after this body
    // runs.
    ~Gallery() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (Palette::windowBackground); }

    void resized() override
    {
        plain.setBounds (10, 10, 100, 28);
        toggled.setBounds (120, 10, 100, 28);
        box.setBounds (230, 10, 180, 28);
        knob.setBounds (10, 50, 80, 96);
        line.setBounds (100, 60, 200, 30);
        lockOff.setBounds (310, 60, 28, 24);
        lockOn.setBounds (344, 60, 28, 24);
        slotEmpty.setBounds (310, 100, 30, 24);
        slotFull.setBounds (346, 100, 30, 24);
        drag.setBounds (100, 150, 240, 40);
    }

    QV::CustomLookAndFeel laf;
    juce::TextButton plain, toggled;
    juce::ComboBox box;
    juce::Slider knob, line;
    QV::LockIconButton lockOn { "Lock" }, lockOff { "Lock" };
    QV::PresetSlotButton slotEmpty, slotFull;
    QV::MidiDragComponent drag;
};

// Reloads the PNG instead of trusting saveSnapshot's return value. It fails if the file cannot be
// decoded or its size differs from the expected width and height.
testing::AssertionResult snapshotWritten (const juce::String& name, int width, int height)
{
    const auto file = snapshotFolder().getChildFile (name + ".png");
    const auto image = juce::ImageFileFormat::loadFrom (file);

    if (! image.isValid())
        return testing::AssertionFailure() << file.getFullPathName() << " is missing or unreadable";

    if (image.getWidth() != width || image.getHeight() != height)
        return testing::AssertionFailure() << name << " is " << image.getWidth() << " x " << image.getHeight();

    return testing::AssertionSuccess();
}

TEST (WindowSnapshots, EveryControlIsSavedAsPng)
{
    Gallery gallery;

    {
        ScopedDesktopWindow window (gallery, { 80, 80, 420, 200 });
        ASSERT_TRUE (window.isOnDesktop());
        pumpMessages (50);

        // Taken while the window is on the desktop, at the gallery's full 420 x 200 size.
        ASSERT_TRUE (saveSnapshot (gallery, "ground-gallery"));
        EXPECT_TRUE (snapshotWritten ("ground-gallery", 420, 200));
    }

    // These are saved after the window's scope has ended, so each control is rendered off the
    // desktop at its own bounds.
    const std::pair<juce::Component*, const char*> parts[] {
        { &gallery.lockOff, "lock-unlocked" },
        { &gallery.lockOn, "lock-locked" },
        { &gallery.slotEmpty, "slot-empty" },
        { &gallery.slotFull, "slot-occupied" },
        { &gallery.drag, "midi-drag" },
        { &gallery.knob, "knob" },
        { &gallery.box, "combo" },
    };

    for (const auto& [component, name] : parts)
    {
        ASSERT_TRUE (saveSnapshot (*component, name)) << name;
        EXPECT_TRUE (snapshotWritten (name, component->getWidth(), component->getHeight()));
    }

    // The snapshot is what was painted: the drag button's idle body.
    const auto drag = juce::ImageFileFormat::loadFrom (snapshotFolder().getChildFile ("midi-drag.png"));
    // Samples near the right end of the 240 x 40 drag control at mid-height, with a tolerance of
    // 1.
    EXPECT_TRUE (pixelIs (drag, 232, 20, juce::Colour (0xff182232), 1));
}

TEST (WindowSnapshots, SnapshotOfAnEmptyImageIsRefused)
{
    // An invalid image must be refused and must leave no file behind.
    EXPECT_FALSE (saveSnapshot (juce::Image(), "nothing"));
    EXPECT_FALSE (snapshotFolder().getChildFile ("nothing.png").exists());
}

} // namespace

/*
 * Lets gtest cases drive JUCE components without a user. MouseDriver feeds synthetic events
 * straight into one component's handlers and records the press, so later drags and the release
 * repeat its position, modifiers and click count. The render functions paint a component or a
 * callback into ARGB images, which the probes compare by largest channel difference and
 * saveSnapshot writes as PNG through a temporary file. A gtest global environment runs
 * prepareDesktop once before any case, ScopedDesktopWindow keeps a component on the desktop, and
 * the menu helpers find an open popup menu among the modal components.
 */
#include "support/UiTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <map>

#ifndef QUORVEL_TEST_OUTPUT_DIR
#define QUORVEL_TEST_OUTPUT_DIR "snapshots"
#endif

namespace QV::UiTest
{

//==============================================================================
juce::ModifierKeys modifiers (MouseButton button, int keyFlags)
{
    // The keyboard flags pass through and the button bit is OR-ed in, so modifiers
    // (MouseButton::right, shiftModifier) carries both the shift and right-button bits.
    auto flags = keyFlags;

    switch (button)
    {
        case MouseButton::left:
            flags |= juce::ModifierKeys::leftButtonModifier;
            break;
        case MouseButton::right:
            flags |= juce::ModifierKeys::rightButtonModifier;
            break;
        case MouseButton::middle:
            flags |= juce::ModifierKeys::middleButtonModifier;
            break;
        case MouseButton::none:
            break;
    }

    return juce::ModifierKeys (flags);
}

juce::MouseEvent makeMouseEvent (juce::Component& target,
                                 juce::Point<float> position,
                                 juce::ModifierKeys mods,
                                 int clickCount,
                                 bool wasDragged,
                                 std::optional<juce::Point<float>> mouseDownPosition)
{
    // One timestamp serves as both the event time and the mouse-down time, so a handler measuring
    // how long the button was held sees zero.
    const auto now = juce::Time::getCurrentTime();

    // The target is both event component and originator, so the position needs no conversion; with
    // no down position given, the event reports the press at its own position.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             position,
                             mods,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &target,
                             &target,
                             now,
                             mouseDownPosition.value_or (position),
                             now,
                             clickCount,
                             wasDragged);
}

//==============================================================================
MouseDriver::MouseDriver (juce::Component& t)
    : target (&t)
{
}

// Unlike enter, exit, move and wheel, which pass no down position, this passes the recorded
// pressPosition as the event's mouse-down position.
juce::MouseEvent MouseDriver::event (juce::Point<float> position, juce::ModifierKeys mods,
                                     int clickCount, bool wasDragged) const
{
    // A driver outliving its component is a fault of the test itself.
    jassert (target != nullptr);
    return makeMouseEvent (*target, position, mods, clickCount, wasDragged, pressPosition);
}

void MouseDriver::enter (juce::Point<float> position)
{
    if (target != nullptr)
        target->mouseEnter (makeMouseEvent (*target, position, {}, 0));
}

void MouseDriver::exit (juce::Point<float> position)
{
    if (target != nullptr)
        target->mouseExit (makeMouseEvent (*target, position, {}, 0));
}

void MouseDriver::move (juce::Point<float> position)
{
    if (target != nullptr)
        target->mouseMove (makeMouseEvent (*target, position, {}, 0));
}

void MouseDriver::down (juce::Point<float> position, juce::ModifierKeys mods, int clickCount)
{
    // The press is recorded before the handler runs, so later drag and up calls reuse these
    // modifiers and this click count; dragged is reset so each press starts undragged.
    pressPosition = position;
    pressModifiers = mods;
    pressClicks = clickCount;
    dragged = false;

    if (target != nullptr)
        target->mouseDown (event (position, mods, clickCount, false));
}

void MouseDriver::drag (juce::Point<float> position)
{
    // Once set, dragged stays true for the rest of the press: moving back onto the press point
    // after leaving it still counts as dragged.
    dragged = dragged || position != pressPosition;

    if (target != nullptr)
        target->mouseDrag (event (position, pressModifiers, pressClicks, dragged));
}

void MouseDriver::up (juce::Point<float> position)
{
    if (target != nullptr)
        target->mouseUp (event (position, pressModifiers, pressClicks, dragged));
}

void MouseDriver::click (juce::Point<float> position, juce::ModifierKeys mods)
{
    down (position, mods, 1);
    up (position);
}

void MouseDriver::doubleClick (juce::Point<float> position, juce::ModifierKeys mods)
{
    // The first click runs with click count 1 and the second press with 2; the separate
    // mouseDoubleClick call comes last, after both releases.
    click (position, mods);
    down (position, mods, 2);
    up (position);

    if (target != nullptr)
        target->mouseDoubleClick (event (position, mods, 2, false));
}

void MouseDriver::dragGesture (juce::Point<float> from, juce::Point<float> to, int steps,
                               juce::ModifierKeys mods)
{
    down (from, mods, 1);

    // A step count of zero or less becomes one, a single jump straight to the end point.
    const auto count = juce::jmax (1, steps);

    // Steps are evenly spaced and the last lands exactly on the end point; with 4 steps from (0,
    // 0) to (8, 0) the drags fall at x = 2, 4, 6 and 8.
    for (int i = 1; i <= count; ++i)
        drag (from + (to - from) * ((float) i / (float) count));

    up (to);
}

void MouseDriver::wheel (juce::Point<float> position, float deltaY, float deltaX, juce::ModifierKeys mods)
{
    if (target == nullptr)
        return;

    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;

    target->mouseWheelMove (makeMouseEvent (*target, position, mods, 0), details);
}

juce::Point<float> MouseDriver::centre() const
{
    return target != nullptr ? target->getLocalBounds().toFloat().getCentre() : juce::Point<float>();
}

//==============================================================================
juce::Image render (juce::Component& component, float scale)
{
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    return image.convertedToFormat (juce::Image::ARGB);
}

juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                    juce::Colour background)
{
    // Zero or negative sizes still give a 1 by 1 image; it starts cleared and is then filled with
    // background.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);
    g.fillAll (background);

    if (draw)
        draw (g);

    return image;
}

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    // Reads outside the image, or of an invalid image, return transparent black, so a probe at x =
    // -1 compares against 0x00000000.
    if (! image.isValid() || x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
        return juce::Colours::transparentBlack;

    return image.getPixelAt (x, y);
}

int colourDistance (juce::Colour a, juce::Colour b)
{
    const auto d = [] (juce::uint8 p, juce::uint8 q)
    { return std::abs ((int) p - (int) q); };
    // The distance is the largest single channel difference, not a sum: 0xff102030 against
    // 0xff132030 differs only in red, by 3, which meets a tolerance of 3.
    return juce::jmax (juce::jmax (d (a.getAlpha(), b.getAlpha()), d (a.getRed(), b.getRed())),
                       juce::jmax (d (a.getGreen(), b.getGreen()), d (a.getBlue(), b.getBlue())));
}

testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    const auto actual = pixelAt (image, x, y);

    if (colourDistance (actual, expected) <= tolerance)
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x"
                                       << actual.toDisplayString (true) << ", expected 0x"
                                       << expected.toDisplayString (true) << " within " << tolerance;
}

int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    const auto clipped = area.getIntersection (image.getBounds());
    int count = 0;

    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (colourDistance (image.getPixelAt (x, y), colour) <= tolerance)
                ++count;

    return count;
}

juce::Colour dominantColour (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto clipped = area.getIntersection (image.getBounds());
    std::map<juce::uint32, int> counts;

    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];

    // The map visits keys in ascending ARGB order and strict > keeps the first of equal counts, so
    // a tie goes to the smaller ARGB value; an empty area returns Colour (0).
    juce::uint32 best = 0;
    int bestCount = -1;

    for (const auto& [argb, n] : counts)
    {
        if (n > bestCount)
        {
            best = argb;
            bestCount = n;
        }
    }

    return juce::Colour (best);
}

//==============================================================================
juce::File snapshotFolder()
{
    // The folder is relative to the current working directory, so where snapshots land depends on
    // where the program was started.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (QUORVEL_TEST_OUTPUT_DIR);
    folder.createDirectory();
    return folder;
}

bool saveSnapshot (const juce::Image& image, const juce::String& name)
{
    if (! image.isValid())
        return false;

    // createLegalFileName removes characters a file name cannot hold, so a test's title can serve
    // as the name.
    const auto file = snapshotFolder().getChildFile (juce::File::createLegalFileName (name) + ".png");
    // Writing into a temporary file first leaves any earlier snapshot of the same name untouched
    // when the write fails part way.
    juce::TemporaryFile temp (file);

    {
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk())
            return false;

        juce::PNGImageFormat png;

        if (! png.writeImageToStream (image, out))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // The inner block has closed the stream, so the finished file replaces the target; false when
    // that replacement fails.
    return temp.overwriteTargetFileWithTemporary();
}

bool saveSnapshot (juce::Component& component, const juce::String& name)
{
    return saveSnapshot (render (component), name);
}

//==============================================================================
namespace
{
// Xlib's default handler exits the process on any protocol error, for example a
// property read on a window that went away a moment earlier. Tests only need to
// survive such errors, not to see them. Display* and XErrorEvent* are passed as
// opaque pointers so that Xlib's macros stay out of the test code.
int ignoreXError (void*, void*) { return 0; }

void installXErrorHandler()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    // The same library instance that JUCE loads, so the handler is the one it meets.
    if (auto* lib = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (lib, "XSetErrorHandler")))
            setHandler (ignoreXError);
}

// Pinned fonts, so that snapshots do not depend on what the machine has installed.
constexpr const char* pinnedFontFolder = "/usr/share/fonts/truetype/dejavu";

class DesktopEnvironment : public testing::Environment
{
public:
    void SetUp() override { prepareDesktop(); }
};

// gtest owns the environment; registering it here makes every program that links
// this file prepare the desktop before its first case.
[[maybe_unused]] testing::Environment* const desktopEnvironment =
    testing::AddGlobalTestEnvironment (new DesktopEnvironment());
} // namespace

void prepareDesktop()
{
    // The static local's initialiser runs once, and C++ makes its first run thread-safe, so later
    // calls do nothing; setenv with overwrite 0 keeps a JUCE_FONT_PATH already set.
    static const bool prepared = []
    {
        // JUCE reads the font folders once, on the first font it creates.
        setenv ("JUCE_FONT_PATH", pinnedFontFolder, 0);
        installXErrorHandler();
        return true;
    }();

    juce::ignoreUnused (prepared);
}

bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

//==============================================================================
ScopedDesktopWindow::ScopedDesktopWindow (juce::Component& c, juce::Rectangle<int> bounds)
    : component (&c)
{
    prepareDesktop();

    // An empty rectangle keeps the component's size and only moves it: the default { 100, 100, 0,
    // 0 } puts its top-left at (100, 100).
    if (! bounds.isEmpty())
        c.setBounds (bounds);
    else
        c.setTopLeftPosition (bounds.getPosition());

    c.addToDesktop (0);
    c.setVisible (true);
    // A short pump lets the native window appear and its first messages arrive before the test
    // looks.
    pumpMessages (30);
}

ScopedDesktopWindow::~ScopedDesktopWindow()
{
    if (component != nullptr)
    {
        component->setVisible (false);
        component->removeFromDesktop();
    }

    pumpMessages (10);
}

bool ScopedDesktopWindow::isOnDesktop() const
{
    return component != nullptr && component->isOnDesktop() && component->getPeer() != nullptr;
}

//==============================================================================
namespace
{
bool isMenuWindow (juce::Component& c)
{
    if (auto* handler = c.getAccessibilityHandler())
        if (handler->getRole() == juce::AccessibilityRole::popupMenu)
            return true;

    return c.getName() == "menu";
}

// Walks depth first, visiting each menu item before its children; a false from visit ends the loop
// at the current level only, and levels above carry on.
template <typename Visit>
void forEachMenuItem (juce::Component& parent, Visit&& visit)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* handler = child->getAccessibilityHandler())
            if (handler->getRole() == juce::AccessibilityRole::menuItem)
                if (! visit (*handler))
                    return;

        forEachMenuItem (*child, visit);
    }
}
} // namespace

juce::Component* activeMenuWindow()
{
    auto& modal = *juce::ModalComponentManager::getInstance();

    // Index 0 is the most recently entered modal component, so the first visible menu found is the
    // top-most one; hidden menus are passed over.
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* c = modal.getModalComponent (i))
            if (c->isVisible() && isMenuWindow (*c))
                return c;

    return nullptr;
}

juce::StringArray activeMenuItemTexts()
{
    juce::StringArray texts;

    if (auto* menu = activeMenuWindow())
    {
        forEachMenuItem (*menu, [&texts] (juce::AccessibilityHandler& item)
                         {
                             if (item.getActions().contains (juce::AccessibilityActionType::press))
                                 texts.add (item.getTitle());

                             return true; });
    }

    return texts;
}

bool chooseActiveMenuItem (const juce::String& text)
{
    auto* menu = activeMenuWindow();

    if (menu == nullptr)
        return false;

    juce::AccessibilityHandler* found = nullptr;
    // visit returns false once a match is recorded, which ends the walk at the level where it was
    // found.
    forEachMenuItem (*menu, [&] (juce::AccessibilityHandler& item)
                     {
                         if (item.getTitle() == text)
                             found = &item;

                         return found == nullptr; });

    // The press goes through the item's accessibility action; invoke returns false when the item
    // offers no press action.
    return found != nullptr && found->getActions().invoke (juce::AccessibilityActionType::press);
}

} // namespace QV::UiTest

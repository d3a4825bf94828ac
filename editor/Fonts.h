#pragma once

#include <juce_graphics/juce_graphics.h>

namespace QV
{

/** Every font of the window goes through here: a height and a style (juce::Font::plain,
    bold, ...). This is the one place to switch to juce::FontOptions once the framework
    version in use has it; JUCE 7 builds the font directly.
*/
inline juce::Font makeFont (float height, int styleFlags = juce::Font::plain)
{
    return juce::Font (height, styleFlags);
}

} // namespace QV

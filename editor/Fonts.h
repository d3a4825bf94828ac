#pragma once

#include <juce_graphics/juce_graphics.h>

namespace QV
{

/** Every font of the window goes through here: a height and a style (juce::Font::plain,
    bold, ...). JUCE 8 builds fonts from juce::FontOptions and deprecates the constructor that
    JUCE 7 has; its legacy metrics are the ones that constructor used, so every layout and
    snapshot measures the same under both.
*/
inline juce::Font makeFont (float height, int styleFlags = juce::Font::plain)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, styleFlags).withMetricsKind (juce::TypefaceMetricsKind::legacy));
#else
    return juce::Font (height, styleFlags);
#endif
}

} // namespace QV

/*
 * Colours shared by the window's views, defined as inline variables in a header so that every file
 * including it refers to the same objects. Views mix them with their own local colours.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace QV::Palette
{

// The named colours that every view of the window shares.
inline const juce::Colour windowBackground { 0xff0d1117 };
inline const juce::Colour panelBackground { 0xff161e2b };
inline const juce::Colour panelOutline { 0xff2d3c52 };
inline const juce::Colour controlBackground { 0xff1b2636 };
inline const juce::Colour highlightBackground { 0xff223145 };
inline const juce::Colour textPrimary { 0xfff0f6fc };
inline const juce::Colour textMuted { 0xff8a9eb8 };
inline const juce::Colour accentCyan { 0xff00e5ff };
inline const juce::Colour accentOrange { 0xffff9900 };
inline const juce::Colour accentGreen { 0xff00ff88 };
inline const juce::Colour accentViolet { 0xffc084fc };

} // namespace QV::Palette

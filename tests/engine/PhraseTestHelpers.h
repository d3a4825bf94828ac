#pragma once

// Small builders and printers for the phrase tests: a phrase written as a list of degrees
// with rests, and a compact text form of a whole phrase that makes a failing comparison
// readable and pins every field of every step.

#include <engine/GeneratorEngine.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace QV::test
{

/** Marks a rest in makePhrase's list. */
constexpr int rest = -1000;

/** One step per value: a rest for `rest`, otherwise an active step of that degree, with
    MIDI notes as the pitch helpers give them for the settings.
*/
inline std::vector<Step> makePhrase (std::initializer_list<int> degrees, const GeneratorConfig& config = {})
{
    std::vector<Step> phrase;

    for (const int degree : degrees)
    {
        Step step;
        step.active = degree != rest;
        step.degree = step.active ? degree : 0;
        phrase.push_back (step);
    }

    GeneratorEngine::updateMidiNotes (phrase, config);
    return phrase;
}

/** Every field of a step: "#" active or "." rest, degree/note, gate, flags A S T, octave offset. */
inline std::string describe (const Step& step)
{
    char gate[32];
    std::snprintf (gate, sizeof (gate), "%.9g", static_cast<double> (step.gate));

    std::string text = step.active ? "#" : ".";
    text += std::to_string (step.degree) + "/" + std::to_string (step.midiNote) + " g" + gate + " ";
    text += step.accent ? "A" : "-";
    text += step.slide ? "S" : "-";
    text += step.tie ? "T" : "-";

    if (step.octaveOffset != 0)
        text += " o" + std::to_string (step.octaveOffset);

    return text;
}

inline std::string describe (const std::vector<Step>& phrase)
{
    std::string text;

    for (const auto& step : phrase)
        text += (text.empty() ? "" : " | ") + describe (step);

    return text;
}

/** A short form for pinned phrases: per step "." for a rest or the degree, then "@gate" when
    the gate is not the default, the flags A S T and "^offset" for an octave jump. A rest shows
    its flags and a non-default gate too; MIDI notes follow from the degrees and are left out.
*/
inline std::string compact (const std::vector<Step>& phrase)
{
    std::string text;

    for (const auto& step : phrase)
    {
        if (! text.empty())
            text += " ";

        text += step.active ? std::to_string (step.degree) : ".";

        if (step.gate != Step().gate)
        {
            char gate[32];
            std::snprintf (gate, sizeof (gate), "@%.9g", static_cast<double> (step.gate));
            text += gate;
        }

        text += step.accent ? "A" : "";
        text += step.slide ? "S" : "";
        text += step.tie ? "T" : "";

        if (step.octaveOffset != 0)
            text += "^" + std::to_string (step.octaveOffset);
    }

    return text;
}

/** The degrees of the active steps, rests as `rest`. */
inline std::vector<int> degreesOf (const std::vector<Step>& phrase)
{
    std::vector<int> degrees;

    for (const auto& step : phrase)
        degrees.push_back (step.active ? step.degree : rest);

    return degrees;
}

} // namespace QV::test

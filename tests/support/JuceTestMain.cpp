#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The plug-in's classes need JUCE's message manager and singletons; no display is needed.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

void installXErrorReporter();   // host/X11Support.cpp

// Starts the JUCE runtime (message manager, fonts) once for the whole suite.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    installXErrorReporter();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

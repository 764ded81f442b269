#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "host/X11Support.h"

// Starts the JUCE runtime (message manager, fonts) once for the whole suite.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    installXErrorReporter();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

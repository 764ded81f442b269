/*
 * Runs the tests within one JUCE GUI session, after replacing Xlib's error handler.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "X11Support.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    installXErrorReporter();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

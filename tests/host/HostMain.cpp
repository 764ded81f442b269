#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

void installXErrorReporter();   // X11Support.cpp

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    installXErrorReporter();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

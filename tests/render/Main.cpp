// The test runner's entry point (the shared test support provides none).
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    // JUCE's list of objects deleted at shutdown is a function-local static,
    // built the first time such an object exists. The support's message-loop
    // initialiser is itself a static shut down at exit; building the list first
    // makes it outlive that shutdown, which walks it.
    struct Amorce : juce::DeletedAtShutdown
    {
    };
    delete new Amorce();

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}

// The faceplate tests' entry point, with JUCE's message loop set up first
// (fonts, the image cache).

#include "support/Support.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    corvelle::test::assurerJuce();
    return RUN_ALL_TESTS();
}

#include "Moteur.h"
#include <gtest/gtest.h>
TEST (Moteur, placeholder_removed_soon) { corvelle::Moteur m; m.preparer (48000, 512, 2); EXPECT_EQ (m.reductionDb.load(), 0.0f); }

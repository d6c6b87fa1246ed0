#include "support/Support.h"
TEST (Processeur, nom) { auto p = corvelle::test::processeurPret(); EXPECT_EQ (p->getName(), "Corvelle"); }

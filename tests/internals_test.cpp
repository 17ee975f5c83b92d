#include <gtest/gtest.h>
#include "entry_types.h"
TEST(X,Y){EXPECT_EQ(EntryTypeFromName("Window"),7);}

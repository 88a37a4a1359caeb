#include <gtest/gtest.h>

#include "platform/c_number.h"

TEST(CNumber, FormatsWithADot) { EXPECT_EQ(vrx::cformat("%.4f", 0.002), "0.0020"); }

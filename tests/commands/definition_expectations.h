#pragma once
// Field-for-field comparisons of what was written to the instrument and what was read back.
#include <gtest/gtest.h>

#include <cmath>

#include "records/records.h"

namespace vrx::test {

// Every field the sensor line carries; the coefficients travel with six significant digits.
inline void expectSameSensor(const SensorDef& read, const SensorDef& written) {
    EXPECT_STREQ(read.id, written.id);
    EXPECT_STREQ(read.description, written.description);
    EXPECT_STREQ(read.units, written.units);
    EXPECT_EQ(read.decimals, written.decimals);
    EXPECT_DOUBLE_EQ(read.minimum, written.minimum);
    EXPECT_DOUBLE_EQ(read.maximum, written.maximum);
    EXPECT_EQ(read.mode, written.mode);
    EXPECT_DOUBLE_EQ(read.maxVolts, written.maxVolts);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(read.coef[i], written.coef[i], std::abs(written.coef[i]) * 1e-5) << i;
}

// The fields of both chamber line forms (up to the time constant).
inline void expectSameShortChamber(const ChamberDef& read, const ChamberDef& written) {
    EXPECT_STREQ(read.name, written.name);
    EXPECT_EQ(read.kind, written.kind);
    EXPECT_DOUBLE_EQ(read.square, written.square);
    EXPECT_EQ(read.tOpen, written.tOpen);
    EXPECT_EQ(read.tClose, written.tClose);
    EXPECT_DOUBLE_EQ(read.flowMin, written.flowMin);
    EXPECT_DOUBLE_EQ(read.flowMax, written.flowMax);
    EXPECT_DOUBLE_EQ(read.tau, written.tau);
}

}  // namespace vrx::test

/*
 * Pins the mapping between decibels and a 0 to 1 position in both directions, with exact tables, a
 * sweep over the whole range and the special float values. The range runs from -144 to 12 dB, and
 * input beyond it is held at the nearer end.
 */
#include "Automation/VolumeDbCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The curve is specified to the bit in single precision, so values are compared exactly.

TEST (VolumeDbCurve, DbToNormalizedTable)
{
    struct Case
    {
        float db, normalized;
    };
    // -96 lies halfway between -144 and -48 and gets half the position of -48: 0.0972 / 2 =
    // 0.0486.
    const Case cases[] = {
        {-200.0f, 0.0f},       {-144.0f, 0.0f},       {-96.0f, 0.048611112f}, {-48.0f, 0.097222224f},
        {-36.0f, 0.19444445f}, {-18.0f, 0.48611113f}, {0.0f, 0.7777778f},     {6.0f, 0.8888889f},
        {12.0f, 1.0f},         {20.0f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ (VolumeDbCurve::dbToNormalized (c.db), c.normalized) << c.db << " dB";
}

TEST (VolumeDbCurve, NormalizedToDbTable)
{
    struct Case
    {
        float normalized, db;
    };
    // 0.1 is 0.00278 above the position of -48 dB. The next 12 dB span 0.0972, so this adds 0.343
    // dB and gives -47.657.
    const Case cases[] = {
        {-0.5f, -144.0f},    {0.0f, -144.0f},    {0.097222224f, -48.0f}, {0.1f, -47.657143f}, {0.19444445f, -36.0f},
        {0.5f, -17.142859f}, {0.7777778f, 0.0f}, {0.9f, 6.5999985f},     {1.0f, 12.0f},       {1.5f, 12.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ (VolumeDbCurve::normalizedToDb (c.normalized), c.db) << c.normalized;
}

TEST (VolumeDbCurve, IsMonotonicAndRoundTripsAcrossTheRange)
{
    // Below any position, so the first result, 0, passes the strict comparison.
    float previous = -1.0f;
    // 0.25 is exact in binary, so the steps add up without error and 12 itself is tested.
    for (float db = -144.0f; db <= 12.0f; db += 0.25f)
    {
        const auto normalized = VolumeDbCurve::dbToNormalized (db);
        EXPECT_GT (normalized, previous) << db;
        previous = normalized;

        // Single-precision round trip: within a few thousandths of a dB.
        EXPECT_NEAR (VolumeDbCurve::normalizedToDb (normalized), db, 0.001f) << db;
    }
}

TEST (VolumeDbCurve, NaNMapsToSilence)
{
    // Comparisons with NaN are false, so a plain range check need not catch it; the infinities
    // simply land on the ends.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (VolumeDbCurve::dbToNormalized (nan), 0.0f);
    EXPECT_EQ (VolumeDbCurve::normalizedToDb (nan), -144.0f);
    EXPECT_EQ (VolumeDbCurve::dbToNormalized (-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ (VolumeDbCurve::dbToNormalized (std::numeric_limits<float>::infinity()), 1.0f);
}

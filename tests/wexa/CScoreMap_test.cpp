/*
 * Pins down a score correction line drawn through nine points: point 0 is the result for score 5.0
 * and each next point belongs to a score 0.5 lower, down to 1.0. A map is filled from an array or
 * from text, Check judges it, and MapScore interpolates between the two neighbouring points. The
 * expected numbers are worked out by hand, so a change in node spacing, clamping or float width
 * shows up here.
 */
#include "wexa/CScoreMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One float operation off the hand-worked value at most.
constexpr float kTol = 1e-6f;

// The values never rise from one point to the next, which Check requires; the test for a refused
// map copies this array and spoils one point.
constexpr float kBentMap[CScoreMap::kPointsCount] = {5.0f, 4.8f, 4.6f, 4.0f, 3.4f,
                                                     2.8f, 2.2f, 1.6f, 1.0f};

TEST(CScoreMap, IdentityKeepsScoresInRange) {
    const CScoreMap map;
    EXPECT_TRUE(map.Check());
    for (float s : {1.0f, 1.3f, 2.5f, 3.75f, 4.99f, 5.0f}) {
        EXPECT_NEAR(map.MapScore(s), s, kTol) << s;
    }
    EXPECT_EQ(map.MapScore(5.5f), 5.0f);
    EXPECT_EQ(map.MapScore(0.5f), 1.0f);
}

TEST(CScoreMap, BentMapByHand) {
    CScoreMap map;
    map.SetFromArray(kBentMap);
    // 4.25 lies between the nodes 4.0 (p2 = 4.6) and 4.5 (p1 = 4.8): 4.6 + 2 x 0.2 x 0.25.
    EXPECT_NEAR(map.MapScore(4.25f), 4.7f, kTol);
    // 1.25 between 1.0 (p8 = 1.0) and 1.5 (p7 = 1.6): 1.0 + 2 x 0.6 x 0.25.
    EXPECT_NEAR(map.MapScore(1.25f), 1.3f, kTol);
    EXPECT_NEAR(map.MapScore(3.5f), 4.0f, kTol);
    EXPECT_EQ(map.MapScore(0.5f), 1.0f);
    EXPECT_EQ(map.MapScore(7.0f), 5.0f);
    // A score without value (no intervals) takes the last point.
    EXPECT_EQ(map.MapScore(std::nanf("")), 1.0f);
}

TEST(CScoreMap, InterpolatesInSinglePrecision) {
    CScoreMap map;
    map.SetFromArray(kBentMap);
    // 6 poor intervals of 13: 5 - 4 x 6/13. In float the line gives 3.5846155 ("3.584616"); the
    // same line in double rounds to 3.584615.
    const float score = 5.0f - 4.0f * (6.0f / 13.0f);
    // The score, about 3.1538, lies between 3.0 (p4 = 3.4) and 3.5 (p3 = 4.0). The order of the
    // float operations matters, as the next check wants equality and not a tolerance.
    const float expected = 3.4f + 2.0f * (4.0f - 3.4f) * (score - 3.0f);
    EXPECT_EQ(map.MapScore(score), expected);
    char text[32];
    std::snprintf(text, sizeof(text), "%lf", static_cast<double>(map.MapScore(score)));
    EXPECT_STREQ(text, "3.584616");
}

TEST(CScoreMap, FarApartPointsStayBetweenThem) {
    // Neighbours whose float difference, or its doubling, overflows: the line is still drawn
    // between them.
    float points[CScoreMap::kPointsCount] = {3e38f, -3e38f, -3e38f, -3e38f, -3e38f,
                                             -3e38f, -3e38f, -3e38f, -3e38f};
    CScoreMap map;
    map.SetFromArray(points);
    EXPECT_EQ(map.MapScore(4.5f), -3e38f);
    EXPECT_TRUE(std::isfinite(map.MapScore(4.75f)));
    // Here the difference 2^127 - 4.5 still fits a float but its double, about 2^128, does not.
    // The first set of points overflows already in the difference, 6e38.
    points[0] = 0x1p127f;
    points[1] = 4.5f;
    for (int i = 2; i < CScoreMap::kPointsCount; ++i) {
        points[i] = 4.5f - 0.5f * static_cast<float>(i - 1);
    }
    map.SetFromArray(points);
    const float mapped = map.MapScore(4.75f);
    EXPECT_TRUE(std::isfinite(mapped));
    EXPECT_GE(mapped, 4.5f);
    EXPECT_LE(mapped, 0x1p127f);
}

TEST(CScoreMap, RisingMapLeavesScoresUnchanged) {
    CScoreMap map;
    float points[CScoreMap::kPointsCount];
    std::memcpy(points, kBentMap, sizeof(points));
    points[5] = 3.5f;  // above p4 = 3.4
    map.SetFromArray(points);
    EXPECT_FALSE(map.Check());
    EXPECT_EQ(map.MapScore(4.25f), 4.25f);
    // A refused map does not clamp either: 0.2 comes back as 0.2, not as 1.0.
    EXPECT_EQ(map.MapScore(0.2f), 0.2f);
    points[5] = std::nanf("");
    map.SetFromArray(points);
    EXPECT_FALSE(map.Check());
    EXPECT_EQ(map.MapScore(4.25f), 4.25f);
}

struct TTextCase {
    const char* text;
    bool accepted;
};

constexpr TTextCase kTextCases[] = {
    {"5;4.5;4;3.5;3;2.5;2;1.5;1;", true},
    {"5;4.5;4;3.5;3;2.5;2;1.5;1;rest", true},
    {"5;4.5;4;3.5;3;2.5;2;1.5;1", false},
    {"5;4.5;4;3.5;3;2.5;2;1.5;", false},
    {"5;4.5;4;", false},
    {"5;4.5,4;3.5;3;2.5;2;1.5;1;", false},
    {"5;x;4;3.5;3;2.5;2;1.5;1;", false},
    {"nan;4.5;4;3.5;3;2.5;2;1.5;1;", false},
    {"1e400;4.5;4;3.5;3;2.5;2;1.5;1;", false},
    {"1e39;4.5;4;3.5;3;2.5;2;1.5;1;", false},
    {"", false},
};

TEST(CScoreMap, ReadFromStringTable) {
    for (const TTextCase& c : kTextCases) {
        SCOPED_TRACE(c.text);
        // The copy gives the reader a writable buffer with its terminator. Each point needs its
        // own semicolon, so nine numbers without the last one are refused, while text after the
        // ninth semicolon is ignored.
        std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
        CScoreMap map;
        EXPECT_EQ(map.ReadFromString(text.data()), c.accepted);
    }
    CScoreMap map;
    EXPECT_FALSE(map.ReadFromString(nullptr));
}

TEST(CScoreMap, ReadFromStringKeepsPointsReadBeforeARefusal) {
    char text[] = "4.9;4.4;bad;";
    CScoreMap map;
    EXPECT_FALSE(map.ReadFromString(text));
    float points[CScoreMap::kPointsCount];
    map.PutToArray(points);
    EXPECT_EQ(points[0], 4.9f);
    EXPECT_EQ(points[1], 4.4f);
    // Point 3 was not reached and still holds the starting identity value, 5 - 3 x 0.5 = 3.5.
    EXPECT_EQ(points[3], 3.5f);
}

TEST(CScoreMap, WriteAndReadBack) {
    CScoreMap map;
    map.SetFromArray(kBentMap);
    char text[512];
    ASSERT_TRUE(map.WrineToString(text, sizeof(text)));
    EXPECT_STREQ(text,
                 "5.000000;4.800000;4.600000;4.000000;3.400000;2.800000;2.200000;1.600000;"
                 "1.000000;");
    CScoreMap back;
    ASSERT_TRUE(back.ReadFromString(text));
    EXPECT_NEAR(back.MapScore(4.25f), 4.7f, kTol);

    char small[20];
    // Each point takes 9 characters, so two fit in 20 bytes and the third does not. The fill holds
    // no zero byte, so the length check passes only if the refused call ended the text itself.
    std::memset(small, 'x', sizeof(small));
    EXPECT_FALSE(map.WrineToString(small, sizeof(small)));
    EXPECT_LT(std::strlen(small), sizeof(small));
}

}  // namespace

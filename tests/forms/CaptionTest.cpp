// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Caption.h"

#include <gtest/gtest.h>

#include <cmath>

using forms::int16Of;
using forms::str;
using forms::toInt16;
using forms::val;

// Pins the conversions between text and numbers: val reads the number a text begins with, toInt16
// narrows a double to sixteen bits, int16Of goes from text to sixteen bits, and str writes a
// double back as text. Each test runs a table of inputs and exact results.
TEST(CaptionNumbers, ReadsTheLeadingNumberLikeTheClassicReader) {
    // A blank between digits is skipped, so "1 2" gives 12, and d marks an exponent as e does, so
    // "3d2" is 300. An exponent without digits is dropped, and full-width digits are not read.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12", 12},       {" -3.5", -3.5}, {"12abc", 12},  {"", 0},      {"abc", 0},
        {"+7", 7},        {"1 2", 12},     {"\t 10", 10},  {".5", 0.5},  {"-", 0},
        {"1e3", 1000},    {"2E", 2},       {"3d2", 300},   {"0010", 10}, {"１２", 0},
        {"29.5秒", 29.5}, {"-0", 0},       {"1.2.3", 1.2},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(val(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(CaptionNumbers, SixteenBitReadRoundsHalvesToEvenAndSaturates) {
    const struct {
        double value;
        qint16 expected;
    } cases[] = {
        {2.5, 2},         {3.5, 4},         {-2.5, -2},        {2.4999, 2},
        {32767, 32767},   {32767.4, 32767}, {32768, 32767},    {1e300, 32767},
        {-32768, -32768}, {-40000, -32768}, {HUGE_VAL, 32767}, {-HUGE_VAL, -32768},
        {NAN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toInt16(c.value), c.expected) << c.value;
    // Wrapping to sixteen bits would give -31073 here.
    EXPECT_EQ(int16Of(u"99999"), 32767);
    // The text exceeds even the range of a double, yet must still saturate.
    EXPECT_EQ(int16Of(u"1e999"), 32767);
}

TEST(CaptionNumbers, WritesPlainDecimalText) {
    // Exponents are never written, and negative zero loses its sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {10, "10"},
        {-3, "-3"},
        {29.5, "29.5"},
        {0, "0"},
        {-0.0, "0"},
        {1e-20, "0.00000000000000000001"},
        {1e20, "100000000000000000000"},
        {0.1, "0.1"},
        {32767, "32767"},
        {-32768, "-32768"},
        {1e-7, "0.0000001"},
        // Fifteen significant digits, as the classic toolkit writes them.
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {-2.0 / 3, "-0.666666666666667"},
        {123456789.123456789, "123456789.123457"},
        {999999999999999.9, "1000000000000000"},
        {123456789012345678.0, "123456789012346000"},
        {0.000123456789012345678, "0.000123456789012346"},
        {1.005, "1.005"},
        {29.999999999999996, "30"},
        {-1e-16, "-0.0000000000000001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(str(c.value), QString::fromLatin1(c.text)) << c.value;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// libzip, loaded when a workbook is first opened instead of linked: only a library with every
// function the store calls will do.

#include "zip/LibZip.h"

#include <gtest/gtest.h>

TEST(LibZip, LoadsOnlyALibraryWithEveryFunction) {
    const struct {
        const char* file;
        bool usable;
    } cases[] = {
        {"libzip.so.4", true},                       // a build dependency, so installed
        {"libwakumoko-no-such-library.so.4", false}, // not installed
        {"libm.so.6", false},                        // loads, but reads no archive
    };
    for (const auto& c : cases) {
        QString why;
        EXPECT_EQ(store::zip::loadLibZip(c.file, &why).has_value(), c.usable) << c.file;
        EXPECT_EQ(why.isEmpty(), c.usable) << c.file;
    }
    EXPECT_NE(store::zip::libzip(), nullptr);
}

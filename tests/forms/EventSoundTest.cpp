// SPDX-License-Identifier: GPL-3.0-or-later
// The beep's sound library, loaded by the sound thread instead of linked:
// where it cannot be loaded, the beep is the X bell.

#include "forms/QtServices.h"

#include <gtest/gtest.h>

using namespace forms;

TEST(EventSound, LoadsOnlyALibraryWithEveryFunction) {
    const struct {
        const char* file;
        bool usable;
    } cases[] = {
        {"libcanberra.so.0", true},                  // a build dependency, so installed
        {"libwakumoko-no-such-library.so.0", false}, // not installed
        {"libm.so.6", false},                        // loads, but plays no sound
    };
    for (const auto& c : cases)
        EXPECT_EQ(loadEventSoundLibrary(c.file) != nullptr, c.usable) << c.file;
}

TEST(EventSound, WithoutTheLibraryTheBeepIsTheXBell) {
    QtBeeper beeper("libwakumoko-no-such-library.so.0");
    EXPECT_EQ(beeper.opened(), QtBeeper::Path::XBell);
    EXPECT_EQ(beeper.path(), QtBeeper::Path::XBell);
    beeper.beep(); // rings the X bell and returns
}

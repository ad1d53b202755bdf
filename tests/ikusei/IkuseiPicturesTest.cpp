// SPDX-License-Identifier: GPL-3.0-or-later
// Every picture of the monster corner is drawn at its own size and named after
// what it shows, as a screen reader reads it out.

#include "Harness.h"

#include <gtest/gtest.h>

// Opens the screen named in each table row and checks one picture control there for its accessible
// name and its pixmap size. Rows with an index of 0 or more are stored pictures that other
// controls display, so these must also be hidden.
TEST(IkuseiPictures, EachIsDrawnAtItsSizeAndNamedAfterWhatItShows) {
    // An index of -1 means a control that is not part of an array. The stores of the two arena
    // screens are numbered differently: ハル２２ is 2 on ikuseitute but 4 on ikuseitougi, so an index
    // can't be carried from one to the other.
    const struct {
        const char* screen;
        const char* control;
        int index;
        const char* shows;
        QSize size;
    } cases[] = {
        {"ikusei", "Image1", -1, "いくせいげーむ", {205, 186}},
        {"ikusei1", "Image1", -1, "ピ○チュウ?", {44, 35}},
        {"ikusei1", "gazou", 0, "オーガ", {80, 77}},
        {"ikusei1", "gazou", 1, "ばか", {58, 48}},
        {"ikusei1", "gazou", 2, "電脳君", {47, 72}},
        {"ikusei1", "gazou", 3, "ムドー", {61, 83}},
        {"ikusei1", "gazou", 4, "ハル２１", {56, 62}},
        {"ikusei1", "gazou", 5, "墓", {61, 83}},
        {"ikusei1", "gazou", 6, "死に顔", {60, 58}},
        {"ikuseitute", "Image2", 0, "クリボーズ", {176, 132}},
        {"ikuseitute", "Image2", 1, "あんバイキンマン", {97, 95}},
        {"ikuseitute", "Image2", 2, "ハル２２", {166, 132}},
        {"ikuseitute", "Image2", 3, "神", {66, 120}},
        {"ikuseitougi", "Image2", 0, "クリボーズ", {176, 132}},
        {"ikuseitougi", "Image2", 1, "あんバイキンマン", {97, 95}},
        {"ikuseitougi", "Image2", 4, "ハル２２", {166, 132}},
        {"ikuseitougi", "Image2", 3, "神", {66, 120}},
        {"ikuseitougi", "Image2", 5, "クリボーズ（赤）", {176, 132}},
        {"ikuseitougi", "Image2", 6, "あんバイキンマン（赤）", {97, 95}},
        {"ikuseitougi", "Image2", 7, "ハル２２（赤）", {166, 132}},
        {"ikuseitougi", "Image2", 9, "神（赤）", {66, 120}},
    };
    Harness h;
    h.rt().setOnEnd([] {});
    for (const auto& k : cases) {
        h.open(k.screen);
        const forms::Control& picture = h.c(k.screen, k.control, k.index);
        EXPECT_EQ(picture.widget()->accessibleName(), QString::fromUtf8(k.shows)) << k.shows;
        // Fatal, because the next line dereferences the picture.
        ASSERT_TRUE(picture.picture());
        EXPECT_EQ(picture.picture()->pixmap.size(), k.size) << k.shows;
        if (k.index >= 0) {
            EXPECT_FALSE(picture.visible()) << "the stores are never seen";
        }
    }
}

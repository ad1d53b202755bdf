// SPDX-License-Identifier: GPL-3.0-or-later
// Graphical buttons: captions broken between words, pictures kept inside the
// button's edge.

#include "Harness.h"

#include "forms/CaptionLines.h"
#include "forms/Fonts.h"

#include <QImage>
#include <gtest/gtest.h>

using forms::captionLines;

// Checks how captionLines breaks a caption for a given pixel width, and that pictures on the main
// screen's buttons leave the button's edge unpainted. The first test takes its widths from the
// default font's own metrics, so no pixel width is tied to a particular face. The second paints
// real buttons through the harness and compares their pixels.
TEST(CaptionLines, BreakBetweenWordsBalancedOrNotAtAll) {
    const QFontMetrics metrics(forms::defaultFont());
    const auto widest = [&](const QStringList& lines) {
        int w = 0;
        for (const QString& line : lines)
            w = std::max(w, metrics.horizontalAdvance(line));
        return w;
    };
    const struct {
        const char* caption;
        QStringList lines;
    } cases[] = {
        {"連打コーナーへ", {"連打", "コーナーへ"}},
        {"モグラ叩きコーナーへ", {"モグラ叩き", "コーナーへ"}},
        {"スロットコーナーへ", {"スロット", "コーナーへ"}},
        {"育成コーナーへ", {"育成", "コーナーへ"}},
        {"ランキングを見る", {"ランキング", "を見る"}},
    };
    for (const auto& k : cases) {
        const QString caption = QString::fromUtf8(k.caption);
        SCOPED_TRACE(k.caption);
        EXPECT_EQ(captionLines(caption, metrics, metrics.horizontalAdvance(caption)),
                  QStringList{caption})
            << "a caption that fits stays whole";
        // The width is that of the longest expected line, the tightest in which the expected break
        // still fits.
        EXPECT_EQ(captionLines(caption, metrics, widest(k.lines)), k.lines);
    }
    const QString face = QStringLiteral("終了Σ（ﾟДﾟ；）!?");
    // Starting one pixel short of the whole caption forces a break at every width tried. An empty
    // result also passes, as there are then no lines to check.
    for (int width = metrics.horizontalAdvance(face) - 1; width > 0; width -= 4)
        for (const QString& line : captionLines(face, metrics, width)) {
            EXPECT_FALSE(line.startsWith(u'）')) << line.toStdString();
            EXPECT_LE(metrics.horizontalAdvance(line), width);
        }
    EXPECT_EQ(captionLines(QStringLiteral("コーナー"), metrics, 5), QStringList{})
        << "a word wider than the button is left to character wrapping";
}

TEST(GraphicalButtons, APictureTallerThanTheButtonStaysInsideItsEdge) {
    Harness h;
    h.open("main");
    for (const char* name : {"Command1", "Command2", "Command3", "Command4"}) {
        SCOPED_TRACE(name);
        QWidget* button = h.c("main", name).widget();
        // Each row is compared with its own pixel at x = 2, so the four rows may differ in colour
        // from one another.
        const QImage image = button->grab().toImage();
        // The edge is two pixels of one colour a row, bottom and top.
        for (int y : {0, 1, image.height() - 2, image.height() - 1})
            for (int x = 2; x < image.width() - 2; ++x)
                ASSERT_EQ(image.pixel(x, y), image.pixel(2, y)) << "row " << y << " column " << x;
    }
}

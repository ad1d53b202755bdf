// SPDX-License-Identifier: GPL-3.0-or-later
// How windows and controls look: the classic colours and style whatever the
// desktop's theme, and disabled controls drawn as the classic toolkit draws
// them.

#include "Harness.h"

#include "forms/Look.h"
#include "forms/Window.h"
#include "shell/ScriptedGame.h"
#include "shell/Snapshots.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProxyStyle>
#include <QSet>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <gtest/gtest.h>

using namespace forms;

namespace {

// The inks found in an area of a picture.
struct Inks {
    int dark = 0;  // black or nearly: an enabled caption
    int grey = 0;  // the classic grey of a disabled caption
    int white = 0; // the light emboss beneath it
};

Inks inksIn(const QImage& image, const QRect& area) {
    Inks inks;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int low = std::min({c.red(), c.green(), c.blue()});
            const int high = std::max({c.red(), c.green(), c.blue()});
            if (high < 0x50)
                ++inks.dark;
            else if (high - low <= 8 && low >= 0x70 && high <= 0x90)
                ++inks.grey;
            else if (low >= 0xF8)
                ++inks.white;
        }
    return inks;
}

constexpr Colour kSilver = bgr(0xC0, 0xC0, 0xC0);
constexpr Colour kLavender = bgr(0xC0, 0xC0, 0xFF);

// A window holding one control, shown offscreen.
struct OneControl {
    explicit OneControl(const ControlDesign& design)
        : window({.name = "look", .caption = "Form1", .width = 3000, .height = 1500}),
          control(design, &window) {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
    }
    QImage picture() { return window.grab(control.widget()->geometry()).toImage(); }

    Window window;
    Control control;
};

// Puts the application's palette and style back as they were when it goes.
struct ApplicationLookKept {
    const QPalette palette = QApplication::palette();
    const QString style = QApplication::style()->name();
    ApplicationLookKept() = default;
    ApplicationLookKept(const ApplicationLookKept&) = delete;
    ApplicationLookKept& operator=(const ApplicationLookKept&) = delete;
    ~ApplicationLookKept() {
        QStyle* again = QStyleFactory::create(style);
        QApplication::setStyle(again ? again : QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(palette);
    }
};

QPalette darkPalette() {
    QPalette dark;
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        dark.setColor(QPalette::All, QPalette::ColorRole(role), QColor(0x35, 0x35, 0x35));
    for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::BrightText, QPalette::HighlightedText})
        dark.setColor(QPalette::All, text, Qt::white);
    dark.setColor(QPalette::All, QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::All, QPalette::Light, QColor(0x50, 0x50, 0x50));
    return dark;
}

// How many pixels of two pictures differ; -1 when their sizes differ.
int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

QStringList snapshotNames(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

// Fusion, noting the cache key of each palette it draws a button's face
// with: the key its cached pixmap of that face is kept under.
class ButtonFacesNoted : public QProxyStyle {
  public:
    ButtonFacesNoted() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelButtonCommand)
            keys.insert(option->palette.cacheKey());
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    mutable QSet<qint64> keys;
};

// Puts ButtonFacesNoted beneath the application's style while it lives.
struct ButtonFacesNotedBeneath {
    QProxyStyle* const classic = qobject_cast<QProxyStyle*>(QApplication::style());
    ButtonFacesNoted* const noted = new ButtonFacesNoted; // the style above owns it
    ButtonFacesNotedBeneath() {
        if (classic)
            classic->setBaseStyle(noted);
    }
    ButtonFacesNotedBeneath(const ButtonFacesNotedBeneath&) = delete;
    ButtonFacesNotedBeneath& operator=(const ButtonFacesNotedBeneath&) = delete;
    ~ButtonFacesNotedBeneath() {
        if (classic)
            classic->setBaseStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        else
            delete noted;
    }
};

} // namespace

TEST(DisabledControls, CaptionsTurnEmbossedGreyOnTheDesignsBackColour) {
    const struct {
        const char* what;
        ControlDesign design;
        QMargins inside; // the caption's area within the control
        bool embossed;
    } cases[] = {
        {"button",
         {.name = "Command1",
          .kind = Kind::Button,
          .caption = "進化する",
          .rect = {0, 0, 1800, 600},
          .font = {"ＭＳ Ｐゴシック", 14.25},
          .back = kSilver},
         {6, 6, 6, 6},
         true},
        {"graphical button",
         {.name = "Command2",
          .kind = Kind::Button,
          .caption = "攻撃",
          .rect = {0, 0, 1800, 600},
          .font = {"ＭＳ Ｐゴシック", 14.25},
          .back = kSilver,
          .graphical = true},
         {6, 6, 6, 6},
         true},
        {"option button",
         {.name = "Option1",
          .kind = Kind::OptionButton,
          .caption = "ノーマル",
          .rect = {0, 0, 2400, 450},
          .font = {"ＭＳ Ｐゴシック", 14.25},
          .back = kSilver},
         {24, 2, 2, 2},
         true},
        {"text box",
         {.name = "Text1",
          .kind = Kind::TextBox,
          .caption = "単純に連打回数を競う",
          .rect = {0, 0, 2700, 600},
          .font = {"ＭＳ Ｐゴシック", 14.25},
          .back = kLavender},
         {3, 3, 3, 3},
         false},
    };
    for (const auto& k : cases) {
        OneControl one(k.design);
        const QRect area = QRect(QPoint(), one.control.widget()->size()) - k.inside;
        const QImage enabled = one.picture();
        one.control.setEnabled(false);
        const QImage disabled = one.picture();

        const Inks on = inksIn(enabled, area);
        EXPECT_GT(on.dark, 20) << k.what << ": an enabled caption is black";
        const Inks off = inksIn(disabled, area);
        EXPECT_EQ(off.dark, 0) << k.what << ": a disabled caption is not black";
        EXPECT_GT(off.grey, 20) << k.what << ": a disabled caption is grey";
        if (k.embossed) {
            EXPECT_EQ(on.white, 0) << k.what;
            EXPECT_GT(off.white, 5) << k.what << ": embossed in white";
        }
        // The face keeps the design's colour: a corner of the caption area
        // away from the caption looks the same in both states.
        const QPoint face = area.bottomRight() - QPoint(1, 1);
        EXPECT_EQ(enabled.pixelColor(face), disabled.pixelColor(face)) << k.what;
        one.control.setEnabled(true);
        EXPECT_EQ(differingPixels(one.picture(), enabled), 0)
            << k.what << ": enabled again looks as before";
    }
}

TEST(DisabledControls, APictureShowsItsPictureUnchanged) {
    OneControl hole({.name = "Image1",
                     .kind = Kind::Picture,
                     .index = 0,
                     .rect = {0, 0, 855, 615},
                     .picture = "main_Command2.svg",
                     .pictureName = "穴",
                     .stretch = true});
    const QImage enabled = hole.picture();
    hole.control.setEnabled(false);
    EXPECT_EQ(differingPixels(hole.picture(), enabled), 0);
    EXPECT_FALSE(hole.control.enabled());
}

TEST(Look, EveryScreenLooksTheSameUnderADarkThemeOrAnotherStyle) {
    // The desktop's theme reaches a program as the application's palette and
    // style; the game puts its own in their place.
    // The first opening of a screen in a process may place a caption a pixel
    // apart from later ones (fonts still being loaded), so the plain pictures
    // are taken once everything has been open once.
    QTemporaryDir warmUp, plain, dark, restyled;
    ASSERT_GT(shell::writeSnapshots(warmUp.path()).written, 0);
    ASSERT_GT(shell::writeSnapshots(plain.path()).written, 0);
    {
        const ApplicationLookKept kept; // also when an assertion returns early
        QApplication::setPalette(darkPalette());
        ASSERT_GT(shell::writeSnapshots(dark.path()).written, 0);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
        ASSERT_GT(shell::writeSnapshots(restyled.path()).written, 0);
    }

    const QStringList names = snapshotNames(plain.path());
    EXPECT_EQ(snapshotNames(dark.path()), names);
    EXPECT_EQ(snapshotNames(restyled.path()), names);
    for (const QString& name : names) {
        const QImage expected(QDir(plain.path()).filePath(name));
        EXPECT_EQ(differingPixels(QImage(QDir(dark.path()).filePath(name)), expected), 0)
            << name.toStdString() << " under a dark palette";
        EXPECT_EQ(differingPixels(QImage(QDir(restyled.path()).filePath(name)), expected), 0)
            << name.toStdString() << " under another style";
    }
}

TEST(Look, ScreensOpenedAgainDrawFromThePalettesOfTheirFirstOpening) {
    // A widget's own palette has a cache key of its own, and the style keeps
    // the faces it draws under it: drawn from the widgets' palettes, every
    // opening would leave new faces in the pixmap cache.
    shell::ScriptedGame game({}, /*showWindows=*/false);
    forms::Runtime& rt = game.rt();
    const ButtonFacesNotedBeneath faces;
    ASSERT_NE(faces.classic, nullptr);
    const auto openAndPaintEveryScreen = [&] {
        for (const QString& name : rt.screenNames()) {
            rt.open(name);
            if (QWidget* window = rt.screen(name).window())
                shell::grabScreen(window);
            rt.endSystem();
            game.boxes.messages.clear();
            game.boxes.prompts.clear();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    openAndPaintEveryScreen();
    const QSet<qint64> firstKeys = faces.noted->keys;
    const qsizetype firstPalettes = sharedPaletteCount();
    ASSERT_FALSE(firstKeys.isEmpty());
    openAndPaintEveryScreen();
    openAndPaintEveryScreen();
    EXPECT_EQ(faces.noted->keys, firstKeys);
    EXPECT_EQ(sharedPaletteCount(), firstPalettes);
}

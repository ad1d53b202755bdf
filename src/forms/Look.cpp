// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Look.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace forms {

namespace {

struct RoleColours {
    QPalette::ColorRole role;
    QRgb normal;   // active and inactive
    QRgb disabled; // a disabled control
};

// The light grey face with black text that the screens were laid out on.
// Disabled captions are the classic grey text; the white of Light embosses
// them (see ClassicStyle).
constexpr RoleColours kClassicColours[] = {
    {QPalette::WindowText, 0xff000000, 0xff808080},
    {QPalette::Button, 0xffefefef, 0xffefefef},
    {QPalette::Light, 0xffffffff, 0xffffffff},
    {QPalette::Midlight, 0xffcacaca, 0xffcacaca},
    {QPalette::Dark, 0xff9f9f9f, 0xffbebebe},
    {QPalette::Mid, 0xffb8b8b8, 0xffb8b8b8},
    {QPalette::Text, 0xff000000, 0xff808080},
    {QPalette::BrightText, 0xffffffff, 0xffffffff},
    {QPalette::ButtonText, 0xff000000, 0xff808080},
    {QPalette::Base, 0xffffffff, 0xffffffff},
    {QPalette::Window, 0xffefefef, 0xffefefef},
    {QPalette::Shadow, 0xff767676, 0xffb1b1b1},
    {QPalette::Highlight, 0xff308cc6, 0xff919191},
    {QPalette::HighlightedText, 0xffffffff, 0xffffffff},
    {QPalette::Link, 0xff0000ff, 0xff0000ff},
    {QPalette::LinkVisited, 0xffff00ff, 0xffff00ff},
    {QPalette::AlternateBase, 0xfff7f7f7, 0xfff7f7f7},
    {QPalette::ToolTipBase, 0xffffffdc, 0xffffffdc},
    {QPalette::ToolTipText, 0xff000000, 0xff000000},
    {QPalette::PlaceholderText, 0x80000000, 0x80000000},
};

QPalette makeClassicPalette() {
    // Every role set, also those no control uses: a palette with a role left
    // unset is completed from the desktop's whenever a widget takes it, and
    // each widget would end up with a palette object of its own.
    QPalette palette;
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        palette.setColor(QPalette::All, QPalette::ColorRole(role), Qt::black);
    for (const RoleColours& c : kClassicColours) {
        palette.setColor(QPalette::Active, c.role, QColor::fromRgba(c.normal));
        palette.setColor(QPalette::Inactive, c.role, QColor::fromRgba(c.normal));
        palette.setColor(QPalette::Disabled, c.role, QColor::fromRgba(c.disabled));
    }
    return palette;
}

// Where sharedPalette keeps one palette for each set of colours.
QHash<QByteArray, QPalette>& sharedPalettes() {
    static QHash<QByteArray, QPalette> palettes;
    return palettes;
}

// Hands Fusion the shared palette with the colours of the option's own while
// it draws, and gives the option its palette back afterwards. The options
// are the callers' own locals, only passed on as const.
class SharedPaletteWhileDrawing {
  public:
    explicit SharedPaletteWhileDrawing(const QStyleOption* option)
        : option_(const_cast<QStyleOption*>(option)) {
        if (option_) {
            own_ = option_->palette;
            option_->palette = sharedPalette(own_);
            // Which group is drawn (a disabled control's) is the palette
            // value's own, not the shared object's.
            option_->palette.setCurrentColorGroup(own_.currentColorGroup());
        }
    }
    ~SharedPaletteWhileDrawing() {
        if (option_)
            option_->palette = own_;
    }
    SharedPaletteWhileDrawing(const SharedPaletteWhileDrawing&) = delete;
    SharedPaletteWhileDrawing& operator=(const SharedPaletteWhileDrawing&) = delete;

  private:
    QStyleOption* option_;
    QPalette own_;
};

// Fusion, the same on every platform, with the classic toolkit's disabled
// look: captions embossed in grey, and pictures shown as they are.
//
// Fusion keeps what it draws of a control (a button's face, say) in the
// pixmap cache under a key that holds the palette's cache key, and every
// widget that is given a palette has a cache key of its own. Drawn from the
// widgets' palettes, each opening of a screen would fill the cache with
// faces never drawn again, until the cache's limit; drawn from the shared
// palettes, a screen opened again finds its faces there.
class ClassicStyle : public QProxyStyle {
  public:
    ClassicStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QPalette standardPalette() const override { return classicPalette(); }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const SharedPaletteWhileDrawing shared(option);
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const SharedPaletteWhileDrawing shared(option);
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const SharedPaletteWhileDrawing shared(option);
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_EtchDisabledText)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

    // Fusion draws a disabled caption flat; the classic look lays it on a
    // copy in the light colour, one pixel down and right.
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                      bool enabled, const QString& text,
                      QPalette::ColorRole textRole) const override {
        if (!enabled) {
            painter->save();
            painter->setPen(palette.color(QPalette::Disabled, QPalette::Light));
            QProxyStyle::drawItemText(painter, rect.translated(1, 1), flags, palette, enabled, text,
                                      QPalette::NoRole);
            painter->restore();
        }
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    }

    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap,
                                const QStyleOption* option) const override {
        // A disabled picture control shows its picture unchanged; only the
        // pictures of buttons grey out.
        if (mode == QIcon::Disabled && option && qobject_cast<const QLabel*>(option->styleObject))
            return pixmap;
        return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
    }
};

} // namespace

const QPalette& classicPalette() {
    static const QPalette palette = makeClassicPalette();
    return palette;
}

QPalette sharedPalette(const QPalette& palette) {
    QByteArray colours;
    colours.reserve(int(QPalette::NColorGroups) * int(QPalette::NColorRoles) * sizeof(QRgb));
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const QBrush& brush =
                palette.brush(QPalette::ColorGroup(group), QPalette::ColorRole(role));
            if (brush.style() != Qt::SolidPattern && brush.style() != Qt::NoBrush)
                return palette; // a gradient or texture: not told apart by its colour
            const QRgb rgba = brush.style() == Qt::NoBrush ? 0 : brush.color().rgba();
            colours.append(reinterpret_cast<const char*>(&rgba), sizeof rgba);
        }
    QHash<QByteArray, QPalette>& palettes = sharedPalettes();
    if (const auto it = palettes.constFind(colours); it != palettes.constEnd())
        return *it;
    return *palettes.insert(colours, palette);
}

qsizetype sharedPaletteCount() {
    return sharedPalettes().size();
}

void installClassicLook() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return; // no widgets to paint
    // Once: a new style would make every widget polish itself again.
    if (!dynamic_cast<ClassicStyle*>(QApplication::style()))
        QApplication::setStyle(new ClassicStyle); // the application owns it
    QApplication::setPalette(classicPalette());
}

} // namespace forms

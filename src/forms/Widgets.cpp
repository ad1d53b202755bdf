// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Widgets.h"

#include "forms/CaptionLines.h"

#include <QPainter>
#include <QStyleOption>
#include <qdrawutil.h>

#include <algorithm>

namespace forms {

// Draws and handles input for clickable labels, picture buttons and lines. A label turns a left
// press and a release inside its bounds into one clicked signal. The button paints its face first,
// then the picture, then the caption in the width that remains, and the focus frame last. The line
// sizes its own widget around its two end points.
void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
}

// Qt sends this event in place of the second press, so without passing it on the second release
// would find pressed_ false and report no click.
void ClickableLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        Q_EMIT clicked();
}

GraphicalButton::GraphicalButton(QWidget* parent) : QPushButton(parent) {
    prepareCaptionLines();
}

void GraphicalButton::setPicture(const QPixmap& picture) {
    picture_ = picture;
    // fittedPicture() compares only sizes, so a new picture that scales to the same size would
    // otherwise show the old pixels.
    fitted_ = QPixmap();
    update();
}

QPixmap GraphicalButton::fittedPicture(QSize room) {
    if (picture_.isNull() || room.isEmpty())
        return {};
    if (picture_.width() <= room.width() && picture_.height() <= room.height())
        return picture_;
    // Too big for the face: scaled down whole, so that it never covers the edge.
    const qreal ratio = devicePixelRatioF();
    // Scaled in device pixels to stay sharp: a 100 by 50 picture in a room of 40 by 40 at ratio 2
    // becomes 80 by 40 pixels, which the ratio set below draws as 40 by 20.
    const QSize size = picture_.size().scaled(room * ratio, Qt::KeepAspectRatio);
    if (fitted_.isNull() || fitted_.size() != size) {
        fitted_ = picture_.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        fitted_.setDevicePixelRatio(ratio);
    }
    return fitted_;
}

void GraphicalButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QBrush face = palette().brush(QPalette::Button);
    qDrawWinButton(&painter, rect(), palette(), isDown() || isChecked(), &face);

    constexpr int kMargin = 3; // inside the two-pixel edge
    QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (isDown())
        area.translate(1, 1);
    // The picture gets at most half the inner width, which leaves room for the caption: a button
    // 100 wide has an area of 94, so the picture may take 47.
    const QPixmap picture = fittedPicture(QSize(area.width() / 2, area.height()));
    if (!picture.isNull()) {
        QStyleOption option;
        option.initFrom(this);
        const QPixmap shown =
            isEnabled() ? picture : style()->generatedIconPixmap(QIcon::Disabled, picture, &option);
        const QSize size = shown.deviceIndependentSize().toSize();
        painter.drawPixmap(area.left(), area.top() + (area.height() - size.height()) / 2, shown);
        area.setLeft(area.left() + size.width());
    }
    const QStringList lines = captionLines(text(), fontMetrics(), area.width());
    // When captionLines() returns no lines, the whole text is drawn and Qt breaks it between
    // words.
    const int flags =
        Qt::AlignCenter | Qt::TextShowMnemonic | (lines.isEmpty() ? Qt::TextWordWrap : 0);
    style()->drawItemText(&painter, area, flags, palette(), isEnabled(),
                          lines.isEmpty() ? text() : lines.join(u'\n'), QPalette::ButtonText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

LineWidget::LineWidget(QPoint from, QPoint to, QWidget* parent) : QWidget(parent) {
    const QRect box = QRect(from, to).normalized().adjusted(0, 0, 1, 1);
    setGeometry(box);
    // Painting uses the widget's own coordinates, so the end points are stored relative to its
    // corner.
    from_ = from - box.topLeft();
    to_ = to - box.topLeft();
    // The widget covers the whole box around a slanting line; clicks there must reach what lies
    // beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineWidget::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

void LineWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(colour_);
    painter.drawLine(from_, to_);
}

} // namespace forms

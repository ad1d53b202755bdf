// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Widgets for the control kinds that Qt lacks as such: labels and pictures that
// can be clicked, a line, and the group of a window's option buttons.

#include <QButtonGroup>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

namespace forms {

// The option buttons of one window: one of them at most is chosen. It
// remembers the choice that the screen last accepted, which a choice its
// handler refused goes back to.
class OptionGroup : public QButtonGroup {
  public:
    using QButtonGroup::QButtonGroup;
    QPointer<QAbstractButton> accepted;
};

// A label or picture that reports clicks, the second click of a double-click
// included.
class ClickableLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  Q_SIGNALS:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool pressed_ = false;
};

// A graphical button: a flat face in its back colour with a raised edge
// (sunken while pressed), its picture at the left (scaled down if it would
// not fit inside the edge) and the caption beside it, broken between words
// when the button is narrow.
class GraphicalButton : public QPushButton {
    Q_OBJECT
  public:
    explicit GraphicalButton(QWidget* parent);
    void setPicture(const QPixmap& picture);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap fittedPicture(QSize room);

    QPixmap picture_;
    QPixmap fitted_; // picture_ scaled to the face, made once
};

class LineWidget : public QWidget {
    Q_OBJECT
  public:
    LineWidget(QPoint from, QPoint to, QWidget* parent);
    void setColour(const QColor& colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPoint from_, to_;
    QColor colour_{Qt::black};
};

} // namespace forms

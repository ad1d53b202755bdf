// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A control of a screen: a real Qt widget of its kind, named after the control
// ("Command1", "na(0)"), with the properties that the handlers use. Positions
// are kept in twips (they may be fractional or negative) and placed in pixels.

#include "forms/Caption.h"
#include "forms/Design.h"
#include "forms/Pictures.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace forms {

class Control {
  public:
    Control(const ControlDesign& design, QWidget* parent);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const QString& name() const { return name_; }
    int index() const { return index_; }
    Kind kind() const { return kind_; }
    QWidget* widget() const { return widget_; }

    QString caption() const;
    void setCaption(const QString& text);
    // The caption read as a number, and a number written as the caption.
    double number() const { return val(caption()); }
    qint16 integer() const { return int16Of(caption()); }
    void setNumber(double value) { setCaption(str(value)); }

    bool visible() const { return visible_; }
    void setVisible(bool visible);
    bool enabled() const;
    void setEnabled(bool enabled);

    double left() const { return left_; }
    double top() const { return top_; }
    void setLeft(double twips);
    void setTop(double twips);

    Colour foreColour() const { return fore_; }
    void setForeColour(Colour colour);
    Colour backColour() const { return back_; }
    void setBackColour(Colour colour);

    // The screen's back colour changed: the edges drawn in a shade of it follow.
    void screenColourChanged();

    const Picture& picture() const { return picture_; }
    void setPicture(Picture picture);

    // Progress bars. They keep the maximum and value given; what they show
    // stays within the bar.
    int max() const;
    void setMax(int max);
    int value() const;
    void setValue(int value);

    // Option buttons.
    bool checked() const;
    void setChecked(bool checked);

    // Set by the screen; runs on a click of the control and tells whether the
    // click was taken. An option button whose choice was not taken goes back
    // to how it was.
    void onClick(std::function<bool()> handler);

  private:
    void place();
    void applyColours();
    void showPicture();
    void updateAccessibleName();
    // A caption is shown in the control's font, or in a fallback face where
    // that font's face would leave a gap for one of its characters.
    void showInFontThatDraws(const QString& text);
    void showBar();

    QString name_;
    int index_;
    Kind kind_;
    QWidget* widget_ = nullptr;
    QString caption_;
    double left_, top_;
    int width_, height_;
    bool visible_;
    Colour fore_, back_;
    bool opaque_;
    bool stretch_;
    Picture picture_;
    QFont font_; // the font the control was built with
    int barMax_ = 100, barValue_ = 0;
};

// A control's name and, in a control array, its index: "na" and 0 give
// "na(0)"; a single control (index -1) is its name. The widget's object name
// and the key the window finds it by.
QString controlKey(const QString& name, int index);

} // namespace forms

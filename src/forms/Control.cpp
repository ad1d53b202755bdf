// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Control.h"

#include "forms/Fonts.h"
#include "forms/Look.h"
#include "forms/Widgets.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

namespace forms {

QString controlKey(const QString& name, int index) {
    return index < 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(index);
}

namespace {

Qt::Alignment horizontal(Align align) {
    switch (align) {
    case Align::Right:
        return Qt::AlignRight;
    case Align::Center:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

// A caption that starts with blanks wraps after them when the first word does
// not fit beside them, so that the word stands on the next line; Qt would keep
// the blanks with the first word and let the line run out of the label.
QString breakAfterLeadingBlanks(const QString& text, const QWidget* label) {
    qsizetype blanks = 0;
    while (blanks < text.size() && text[blanks] == u' ')
        ++blanks;
    if (blanks == 0 || blanks == text.size())
        return text;
    qsizetype wordEnd = blanks;
    while (wordEnd < text.size() && !text[wordEnd].isSpace())
        ++wordEnd;
    const QFontMetrics metrics(label->font());
    if (metrics.horizontalAdvance(text.left(wordEnd)) <= label->contentsRect().width())
        return text;
    return text.left(blanks) + u'\n' + text.mid(blanks);
}

QWidget* createWidget(const ControlDesign& d, QWidget* parent) {
    switch (d.kind) {
    case Kind::Label: {
        auto* label = new ClickableLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(horizontal(d.align) | Qt::AlignTop);
        if (d.border)
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return label;
    }
    case Kind::Picture: {
        auto* picture = new ClickableLabel(parent);
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        picture->setScaledContents(d.stretch);
        if (d.border)
            picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return picture;
    }
    case Kind::Button:
        return d.graphical ? new GraphicalButton(parent) : new QPushButton(parent);
    case Kind::OptionButton:
        return new QRadioButton(parent);
    case Kind::TextBox: {
        auto* text = new QPlainTextEdit(parent);
        text->setReadOnly(!d.enabled);
        text->setFocusPolicy(d.enabled ? Qt::StrongFocus : Qt::NoFocus);
        if (!d.enabled) { // scroll bars that nobody can use would only hide text
            text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        return text;
    }
    case Kind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        bar->setRange(0, d.max);
        bar->setValue(0);
        return bar;
    }
    case Kind::Line:
        return new LineWidget(QPoint(toPixels(d.rect.left), toPixels(d.rect.top)),
                              QPoint(toPixels(d.rect.width), toPixels(d.rect.height)), parent);
    case Kind::Timer:
        break;
    }
    return nullptr;
}

} // namespace

Control::Control(const ControlDesign& d, QWidget* parent)
    : name_(QString::fromLatin1(d.name)), index_(d.index), kind_(d.kind), left_(d.rect.left),
      top_(d.rect.top), width_(d.rect.width), height_(d.rect.height), visible_(d.visible),
      fore_(d.fore.value_or(kind_ == Kind::Button ? kButtonText : kWindowText)),
      back_(d.back.value_or(kind_ == Kind::TextBox ? kWindowBackground : kButtonFace)),
      opaque_(!d.transparent && (d.back.has_value() || kind_ != Kind::Picture)),
      stretch_(d.stretch) {
    widget_ = createWidget(d, parent);
    widget_->setObjectName(controlKey(QString::fromLatin1(d.name), d.index));
    if (d.font.family || d.font.points > 0)
        widget_->setFont(designFont(d.font));
    // Measured on the face alone, as a caption it covers is drawn (the same
    // height as with fallbacks), so that only that font engine is loaded.
    if (kind_ == Kind::Label &&
        QFontMetrics(fontWithoutFallback(widget_->font(), {})).height() > toPixels(height_)) {
        // A face with a taller line than the box was drawn for: centre the
        // line so that its glyphs, not its leading, stay inside the box.
        auto* label = static_cast<QLabel*>(widget_);
        label->setAlignment((label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    }
    if (kind_ != Kind::Line)
        place();
    font_ = widget_->font();
    setCaption(QString::fromUtf8(d.caption));
    applyColours();
    if (d.picture)
        setPicture(loadPicture(d.picture, QString::fromUtf8(d.pictureName)));
    if (kind_ == Kind::ProgressBar) {
        barMax_ = d.max;
        showBar();
    }
    widget_->setEnabled(d.enabled);
    widget_->setVisible(visible_);
}

QString Control::caption() const {
    return caption_;
}

void Control::setCaption(const QString& text) {
    caption_ = text;
    showInFontThatDraws(text);
    switch (kind_) {
    case Kind::Label:
        static_cast<QLabel*>(widget_)->setText(breakAfterLeadingBlanks(text, widget_));
        break;
    case Kind::Button:
        static_cast<QPushButton*>(widget_)->setText(text);
        break;
    case Kind::OptionButton:
        static_cast<QRadioButton*>(widget_)->setText(text);
        break;
    case Kind::TextBox:
        static_cast<QPlainTextEdit*>(widget_)->setPlainText(text);
        break;
    default:
        break;
    }
    updateAccessibleName();
}

void Control::showInFontThatDraws(const QString& text) {
    if (kind_ != Kind::Label && kind_ != Kind::Button && kind_ != Kind::OptionButton &&
        kind_ != Kind::TextBox)
        return;
    QFont font = fontToShow(font_, text);
    if (kind_ != Kind::TextBox) // the player types there: any face may be needed
        font = fontWithoutFallback(font, text);
    if (font != widget_->font())
        widget_->setFont(font);
}

void Control::updateAccessibleName() {
    // Screen readers and UI automation read the caption, or for a picture the
    // name of what it shows. A blank control reads as blank, as it looks.
    if (kind_ == Kind::Picture)
        widget_->setAccessibleName(picture_ ? picture_->name : QString());
    else
        widget_->setAccessibleName(caption_);
}

void Control::setVisible(bool visible) {
    visible_ = visible;
    widget_->setVisible(visible);
}

bool Control::enabled() const {
    return widget_->isEnabled();
}
void Control::setEnabled(bool enabled) {
    widget_->setEnabled(enabled);
}

void Control::setLeft(double twips) {
    left_ = twips;
    place();
}

void Control::setTop(double twips) {
    top_ = twips;
    place();
}

void Control::place() {
    widget_->setGeometry(toPixels(left_), toPixels(top_), toPixels(width_), toPixels(height_));
}

void Control::setForeColour(Colour colour) {
    fore_ = colour;
    applyColours();
}

void Control::setBackColour(Colour colour) {
    back_ = colour;
    applyColours();
}

void Control::screenColourChanged() {
    if (kind_ == Kind::Button || kind_ == Kind::TextBox || kind_ == Kind::ProgressBar)
        applyColours();
}

void Control::applyColours() {
    // From the classic colours, not the widget's, so that the desktop's theme
    // never shows through. The design's colours hold in every state, except
    // that a disabled control's caption turns the classic grey.
    QPalette palette = classicPalette();
    const QColor fore = toQColor(fore_, palette);
    const QColor back = toQColor(back_, palette);
    const auto setText = [&palette, &fore](QPalette::ColorRole role) {
        palette.setColor(QPalette::Active, role, fore);
        palette.setColor(QPalette::Inactive, role, fore);
    };
    // The style draws the edges of buttons, boxes and bars in a shade of the
    // colour around them: the screen's.
    if (QWidget* screen = widget_->parentWidget())
        palette.setColor(QPalette::Window, screen->palette().color(QPalette::Window));
    switch (kind_) {
    case Kind::Button:
        palette.setColor(QPalette::Button, back);
        setText(QPalette::ButtonText);
        break;
    case Kind::TextBox:
        palette.setColor(QPalette::Base, back);
        setText(QPalette::Text);
        break;
    case Kind::ProgressBar:
        break;
    case Kind::Line:
        static_cast<LineWidget*>(widget_)->setColour(fore);
        return;
    default:
        palette.setColor(QPalette::Window, back);
        setText(QPalette::WindowText);
        if (kind_ == Kind::OptionButton) { // a button: it fills with the button colour
            palette.setColor(QPalette::Button, back);
            setText(QPalette::ButtonText);
        }
        widget_->setAutoFillBackground(opaque_);
        break;
    }
    widget_->setPalette(palette);
}

void Control::setPicture(Picture picture) {
    picture_ = std::move(picture);
    showPicture();
    updateAccessibleName();
}

void Control::showPicture() {
    const QPixmap pixmap = picture_ ? picture_->pixmap : QPixmap();
    if (kind_ == Kind::Button) {
        if (auto* button = qobject_cast<GraphicalButton*>(widget_))
            button->setPicture(pixmap);
        else
            static_cast<QPushButton*>(widget_)->setIcon(QIcon(pixmap));
    } else if (kind_ == Kind::Picture) {
        static_cast<QLabel*>(widget_)->setPixmap(pixmap);
    }
}

int Control::max() const {
    return kind_ == Kind::ProgressBar ? barMax_ : 0;
}

void Control::setMax(int max) {
    barMax_ = max;
    showBar();
}

int Control::value() const {
    return kind_ == Kind::ProgressBar ? barValue_ : 0;
}

void Control::setValue(int value) {
    barValue_ = value;
    showBar();
}

void Control::showBar() {
    if (kind_ != Kind::ProgressBar)
        return;
    // A bar shows how full it is and nothing else: a maximum of 0 or less
    // would turn Qt's bar into a busy indicator, and a value outside the range
    // would be ignored, leaving the old one shown. Such a bar shows empty, and
    // a value beyond either end shows that end.
    auto* bar = static_cast<QProgressBar*>(widget_);
    const int max = barMax_ > 0 ? barMax_ : 1;
    bar->setRange(0, max);
    bar->setValue(barMax_ > 0 ? std::clamp(barValue_, 0, max) : 0);
}

bool Control::checked() const {
    return kind_ == Kind::OptionButton && static_cast<QRadioButton*>(widget_)->isChecked();
}

void Control::setChecked(bool checked) {
    if (kind_ != Kind::OptionButton)
        return;
    // Chosen by a handler, not by the player: no click of its own.
    const QSignalBlocker quiet(widget_);
    auto* option = static_cast<QRadioButton*>(widget_);
    option->setChecked(checked);
    if (auto* group = static_cast<OptionGroup*>(option->group()))
        group->accepted = group->checkedButton();
}

namespace {

// Puts back the choice that the screen last accepted, if any, in place of
// `option`, whose choosing its handler refused.
void takeBack(QRadioButton* option) {
    auto* group = static_cast<OptionGroup*>(option->group());
    const QSignalBlocker quiet(option);
    if (group && group->accepted && group->accepted != option) {
        const QSignalBlocker quietToo(group->accepted.data());
        group->accepted->setChecked(true);
    } else if (group) { // none was chosen: a group's choice cannot be undone otherwise
        group->setExclusive(false);
        option->setChecked(false);
        group->setExclusive(true);
    }
}

} // namespace

void Control::onClick(std::function<bool()> handler) {
    // A control that the screen has hidden takes no clicks, also not from
    // assistive technology, which can press any button it finds.
    auto h = [this, handler = std::move(handler)] { return visible_ && handler(); };
    if (auto* option = qobject_cast<QRadioButton*>(widget_))
        // An option button reports being chosen, however it was chosen: by
        // the mouse, the keyboard or assistive technology.
        QObject::connect(option, &QRadioButton::toggled, option, [h, option](bool on) {
            if (!on)
                return; // the one that gave way; the chosen one reports
            if (!h())
                takeBack(option);
            else if (auto* group = static_cast<OptionGroup*>(option->group()))
                group->accepted = group->checkedButton(); // as the handler left it
        });
    else if (auto* button = qobject_cast<QAbstractButton*>(widget_))
        QObject::connect(button, &QAbstractButton::clicked, button, h);
    else if (auto* label = qobject_cast<ClickableLabel*>(widget_))
        QObject::connect(label, &ClickableLabel::clicked, label, h);
}

} // namespace forms

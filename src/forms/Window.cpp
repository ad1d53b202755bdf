#include "forms/Window.h"

#include "forms/Fonts.h"

#include <QCloseEvent>
#include <QPainter>

namespace forms {

QString controlKey(const QString& name, int index) {
    return index < 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(index);
}

Window::Window(const ScreenDesign& design) {
    setObjectName(QString::fromLatin1(design.name));
    setWindowTitle(QString::fromUtf8(design.caption));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(design.font.family ? designFont(design.font) : defaultFont());
    const QSize inner(toPixels(design.width), toPixels(design.height));
    if (design.position)
        setGeometry(
            QRect(QPoint(toPixels(design.position->left), toPixels(design.position->top)), inner));
    setFixedSize(inner);
    if (design.picture)
        picture_ = loadPicture(design.picture)->pixmap;
    setAutoFillBackground(true);
    setBackColour(design.back.value_or(kButtonFace));
    if (design.fore) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, toQColor(*design.fore, p));
        setPalette(p);
    }
}

Window::~Window() = default;

Control* Window::control(const QString& key) const {
    const auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : it->second;
}

Timer* Window::timer(const QString& name) const {
    const auto it = timers_.find(name);
    return it == timers_.end() ? nullptr : it->second.get();
}

void Window::addControl(std::unique_ptr<Control> control) {
    byKey_[controlKey(control->name(), control->index())] = control.get();
    controls_.push_back(std::move(control));
}

void Window::addTimer(std::unique_ptr<Timer> timer) {
    const QString name = timer->name();
    timers_[name] = std::move(timer);
}

void Window::stopTimers() {
    for (auto& [name, timer] : timers_)
        timer->detach();
}

void Window::setBackColour(Colour colour) {
    QPalette p = palette();
    p.setColor(QPalette::Window, toQColor(colour, p));
    setPalette(p);
}

void Window::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!picture_.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, picture_);
    }
}

void Window::closeEvent(QCloseEvent* event) {
    event->ignore(); // the screen decides: closing it hides and deletes this window
    if (onCloseBox)
        onCloseBox();
}

} // namespace forms

#include "forms/Pictures.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace forms {

namespace {

QPixmap render(const QString& path) {
    if (!path.endsWith(QLatin1String(".svg")))
        return QPixmap(path);
    QSvgRenderer svg(path);
    if (!svg.isValid())
        return {};
    QPixmap pixmap(svg.defaultSize());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    svg.render(&painter);
    return pixmap;
}

} // namespace

Picture loadPicture(const char* resource, const QString& name) {
    // The pixels are rendered once per file; each load is still its own picture.
    static QHash<QString, QPixmap> rendered;
    const QString path = QStringLiteral(":/") + QString::fromUtf8(resource);
    auto it = rendered.find(path);
    if (it == rendered.end())
        it = rendered.insert(path, render(path));
    return std::make_shared<const PictureData>(PictureData{*it, name});
}

} // namespace forms

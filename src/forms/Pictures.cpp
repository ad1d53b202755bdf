// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Pictures.h"

#include <QHash>
#include <QImage>
#include <QResource>
#include <QtEndian>

namespace forms {

namespace {

// A drawing rendered when the game was built (tools/render_pictures.cpp):
// "WKPX", width, height, then premultiplied ARGB pixels, all little-endian.
QPixmap renderedAtBuild(const QString& svgPath) {
    const QResource resource(svgPath + QStringLiteral(".pixels"));
    if (!resource.isValid())
        return {};
    // Stored uncompressed, the pixels are read where the program holds them.
    const QByteArray bytes =
        resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                      resource.size())
            : resource.uncompressedData();
    const auto word = [&](qsizetype at) {
        return qFromLittleEndian<quint32>(bytes.constData() + at);
    };
    if (bytes.size() < 12 || !bytes.startsWith("WKPX"))
        return {};
    const quint32 width = word(4), height = word(8);
    if (width == 0 || height == 0 || width > 4096 || height > 4096 ||
        quint64(bytes.size()) != 12 + quint64(width) * height * 4)
        return {};
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        qFromLittleEndian<quint32>(bytes.constData() + 12 + qsizetype(y) * width * 4, width,
                                   image.scanLine(y));
    return QPixmap::fromImage(std::move(image));
}

// Every drawing compiled in is rendered when the game is built, so the
// program needs no SVG renderer (nor the library it comes in) at all.
QPixmap render(const QString& path) {
    if (!path.endsWith(QLatin1String(".svg")))
        return QPixmap(path);
    return renderedAtBuild(path);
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

// SPDX-License-Identifier: GPL-3.0-or-later
// render_pictures SVG OUT [SVG OUT ...]: renders each drawing at the size it
// gives into OUT, which is compiled in beside it, so that the game shows its
// pictures without parsing SVG or decoding images at start-up. OUT holds
// "WKPX", the width and height (32-bit, little-endian) and the pixels as
// premultiplied ARGB, one 32-bit little-endian word each, row by row.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // drawings with text need the fonts
    for (int i = 1; i + 1 < argc; i += 2) {
        QSvgRenderer svg(QString::fromLocal8Bit(argv[i]));
        if (!svg.isValid()) {
            std::fprintf(stderr, "render_pictures: cannot read %s\n", argv[i]);
            return 1;
        }
        QImage image(svg.defaultSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        painter.end();
        QByteArray bytes("WKPX");
        const auto put = [&](quint32 word) {
            const quint32 le = qToLittleEndian(word);
            bytes.append(reinterpret_cast<const char*>(&le), sizeof le);
        };
        put(quint32(image.width()));
        put(quint32(image.height()));
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                put(row[x]);
        }
        QSaveFile out(QString::fromLocal8Bit(argv[i + 1]));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            std::fprintf(stderr, "render_pictures: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures are shared by reference and compared by identity, as the screens
// do when they hand one picture from control to control: two loads of the same
// file are two pictures. Each picture carries the name of what it shows, which
// screen readers announce for the control that shows it.

#include <QPixmap>
#include <QString>

#include <memory>

namespace forms {

struct PictureData {
    QPixmap pixmap;
    QString name; // what the picture shows, e.g. "三匹の土竜"
};

using Picture = std::shared_ptr<const PictureData>;

// Loads a picture compiled in from assets/ ("main_Command1.svg"), at the size
// the file gives, named after what it shows. A missing resource gives an empty
// picture, never a crash.
Picture loadPicture(const char* resource, const QString& name = {});

} // namespace forms

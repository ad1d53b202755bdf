#pragma once
// Pictures are shared by reference and compared by identity, as the screens
// do when they hand one picture from control to control: two loads of the same
// file are two pictures.

#include <QPixmap>

#include <memory>

namespace forms {

using Picture = std::shared_ptr<const QPixmap>;

// Loads a picture compiled in from assets/ ("main_Command1.svg"), at the size
// the file gives. A missing resource gives an empty picture, never a crash.
Picture loadPicture(const char* resource);

} // namespace forms

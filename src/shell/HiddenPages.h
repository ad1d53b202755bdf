// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two hidden pages behind the main menu's "隠しページへ": `kakusi` shows the
// text-art portrait scaled into a frame, `kakusi2` shows it at full size.

#include "forms/Screen.h"

namespace shell {

class KakusiScreen : public forms::Screen {
  public:
    explicit KakusiScreen(forms::Runtime& runtime);
    static const forms::ScreenDesign kDesign;
};

class Kakusi2Screen : public forms::Screen {
  public:
    explicit Kakusi2Screen(forms::Runtime& runtime);
    static const forms::ScreenDesign kDesign;
};

} // namespace shell

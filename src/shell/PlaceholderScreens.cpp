/*
 * Passes a given design to the base screen without adding handlers, and defines the control-less
 * `ikusei` design.
 */
#include "shell/PlaceholderScreens.h"

namespace shell {

using namespace forms;

PlaceholderScreen::PlaceholderScreen(Runtime& runtime, const ScreenDesign& design)
    : Screen(runtime, design) {}

const ScreenDesign kIkuseiPlaceholder{
    .name = "ikusei", .caption = "Form1", .width = 6720, .height = 3945, .back = 0x00FFC0FF};

} // namespace shell

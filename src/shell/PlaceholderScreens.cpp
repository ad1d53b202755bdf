#include "shell/PlaceholderScreens.h"

namespace shell {

using namespace forms;

PlaceholderScreen::PlaceholderScreen(Runtime& runtime, const ScreenDesign& design)
    : Screen(runtime, design) {}

const ScreenDesign kSurotoPlaceholder{
    .name = "suroto", .caption = "Form1", .width = 5775, .height = 3450, .back = 0x00008000};
const ScreenDesign kIkuseiPlaceholder{
    .name = "ikusei", .caption = "Form1", .width = 6720, .height = 3945, .back = 0x00FFC0FF};

} // namespace shell

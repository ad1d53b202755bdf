#include "shell/PlaceholderScreens.h"

namespace shell {

using namespace forms;

PlaceholderScreen::PlaceholderScreen(Runtime& runtime, const ScreenDesign& design)
    : Screen(runtime, design) {}

const ScreenDesign kMoguraPlaceholder{
    .name = "mogura", .caption = "Form2", .width = 7635, .height = 4110, .back = 0x00004080};

} // namespace shell

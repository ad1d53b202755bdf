#include "shell/PlaceholderScreens.h"

namespace shell {

using namespace forms;

PlaceholderScreen::PlaceholderScreen(Runtime& runtime, const ScreenDesign& design)
    : Screen(runtime, design) {}

const ScreenDesign kMoguraPlaceholder{
    .name = "mogura", .caption = "Form2", .width = 7635, .height = 4110, .back = 0x00004080};
const ScreenDesign kSurotoPlaceholder{
    .name = "suroto", .caption = "Form1", .width = 5775, .height = 3450, .back = 0x00008000};

} // namespace shell

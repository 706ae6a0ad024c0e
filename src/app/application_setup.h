#pragma once

namespace program {

// What the program sets up between its QApplication and its window: the
// names the desktop knows it by, Qt's own texts in Japanese, a style that
// reads no picture file before the first paint, and the window's font.
void setUpApplication();

} // namespace program

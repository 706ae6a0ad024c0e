#pragma once

#include <QImage>

// The program's icon, a camera lens on a blue ground, drawn at `size` pixels
// square. The build draws the desktop's and Windows' icon files with it, and
// the window its own icon, so that they are one picture.
QImage drawProgramIcon(int size);

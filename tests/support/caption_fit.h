#pragma once

#include <QString>

class QWidget;

// The width that `control` needs to draw `caption` whole in its font: the
// caption's text with what the control puts beside it (the frame and margins
// of a push button, the indicator of an option button and the space after
// it, the frame of a label).
int widthForCaption(QWidget* control, const QString& caption);

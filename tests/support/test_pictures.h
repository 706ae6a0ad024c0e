#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>

// Pictures for the tests, made at run time, and the files Qt writes of them.

// `image` as a file of `format` ("JPEG", "PNG"); a JPEG at quality 95,
// baseline or progressive.
QByteArray encodeImage(const QImage& image, const char* format = "JPEG", bool progressive = false);

// Wider than high: red on the left, blue on the right.
QImage redLeftBlueRight(int width = 64, int height = 32);

// A JPEG filled with one colour.
QByteArray solidJpeg(QColor colour, int width = 64, int height = 48);

// Near enough for a colour that went through JPEG compression.
bool nearColour(QColor a, QColor b);

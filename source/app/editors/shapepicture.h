#pragma once
// Pictures of shapes for the editor windows: a shape drawn at a label's size, and the red outline of
// a loaded shape over a working one.

#include <QPixmap>

class QLabel;
class tradiilist;

// The shape drawn on a white picture of the label's size (eye code 0: never mirrored, no text); an
// empty shape gives the white picture.
QPixmap shapepicture(tradiilist &shape, int width, int height, int eyecode = 0);
void drawshapeon(QLabel *image, tradiilist &shape, int eyecode = 0);

// The working shape filled, with the loaded shape as a red outline over it.
QPixmap shapewithoriginal(tradiilist &working, tradiilist &original, int width, int height);

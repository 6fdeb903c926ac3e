// Pictures of shapes for the editor windows.

#include "app/editors/shapepicture.h"

#include "tracedata/radiilist.h"

#include <QLabel>
#include <QPainter>

// Paints a shape onto a white pixmap, which is then shown in a label or overlaid with a second
// shape. The other two functions both build on shapepicture. The overlay changes the second
// shape's own drawing fields while it paints and puts them back before returning.
QPixmap shapepicture(tradiilist &shape, int width, int height, int eyecode)
{
    // A pixmap with a zero side is null and cannot be painted on, so 0 by 40 becomes 1 by 40.
    QPixmap picture(std::max(width, 1), std::max(height, 1));
    picture.fill(Qt::white);
    if (shape.readcount() > 0) {
        QPainter painter(&picture);
        shape.drawshape(painter, picture.width(), picture.height(), eyecode, false);
    }
    return picture;
}

void drawshapeon(QLabel *image, tradiilist &shape, int eyecode)
{
    if (image)
        image->setPixmap(shapepicture(shape, image->width(), image->height(), eyecode));
}

QPixmap shapewithoriginal(tradiilist &working, tradiilist &original, int width, int height)
{
    QPixmap picture = shapepicture(working, width, height, 0);
    if (original.readcount() == 0)
        return picture;
    // Outline only, every colour red (colours hold red in the low byte).
    const bool polygon = original.polygondraw;
    // The shape belongs to the caller, so its settings are kept here for restoring after the draw.
    const bool border = original.borderdraw;
    const int shapecol = original.shapecolor;
    const int drillcol = original.drillcolor;
    const int outlinecol = original.OutlineColor;
    original.polygondraw = false;
    original.borderdraw = false;
    original.shapecolor = 255;
    original.drillcolor = 255;
    original.OutlineColor = 255;
    {
        // The block ends the painter before the pixmap is returned.
        QPainter painter(&picture);
        painter.setPen(QColor(255, 0, 0));
        original.drawshape(painter, picture.width(), picture.height(), 0, false);
    }
    original.polygondraw = polygon;
    original.borderdraw = border;
    original.shapecolor = shapecol;
    original.drillcolor = drillcol;
    original.OutlineColor = outlinecol;
    return picture;
}

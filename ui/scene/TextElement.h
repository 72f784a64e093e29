#ifndef TARVANE_UI_SCENE_TEXTELEMENT_H
#define TARVANE_UI_SCENE_TEXTELEMENT_H

#include <QFont>
#include <QRectF>
#include <QString>

// One line or block of overlay text, in widget pixels from the top left.
struct TextElement
{
    QString text;
    QRectF rect;
    Qt::GlobalColor color = Qt::white;
    QFont font;
};

#endif

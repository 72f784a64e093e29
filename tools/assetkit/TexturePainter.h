#ifndef TARVANE_TOOLS_ASSETKIT_TEXTUREPAINTER_H
#define TARVANE_TOOLS_ASSETKIT_TEXTUREPAINTER_H

#include <QColor>
#include <QImage>

// Paints procedural textures from seeded value noise. Every texture of a given size and
// seed tiles seamlessly, since the noise lattice wraps at the image's edges.
class TexturePainter
{
public:
    // Smooth noise in [0, 1] at (x, y) on a lattice of period cells; seed picks the field.
    static float noise(float x, float y, int period, int seed);
    // Sum of octaves of noise, each twice the frequency and half the weight; in [0, 1].
    static float fractal(float x, float y, int period, int octaves, int seed);

    static QImage rock(int size, int seed);
    static QImage bark(int size, int seed);
    // Leaf clusters on transparency.
    static QImage leaves(int size, int seed, const QColor &tint);
    static QImage stoneWall(int size, int seed);
    static QImage planks(int size, int seed);
    static QImage thatch(int size, int seed);
    // Frame of an animated water surface; frames 0 to count - 1 loop smoothly.
    static QImage water(int size, int frame, int count);
    // A vertical gradient from zenith (top row) to horizon (bottom row), with faint haze.
    static QImage skyGradient(int size, const QColor &zenith, const QColor &horizon);
    // White clouds whose alpha is their density.
    static QImage clouds(int size, int seed);
    static QImage cloth(int size, int seed, const QColor &base, const QColor &trim);
    static QImage face(int size, const QColor &skin, const QColor &hair);
    static QImage metal(int size, int seed, const QColor &base);
    static QImage flame(int size);

    // Multiplies colour channels by factor, keeping alpha.
    static QImage shaded(const QImage &image, float factor);
    static QRgb mix(QRgb a, QRgb b, float t);
};

#endif

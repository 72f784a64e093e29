/*
 * Computes textures pixel by pixel from a hash of integer lattice points, with no stored state, so
 * equal arguments give equal images. noise() blends the hashed corners of a lattice cell,
 * fractal() sums noise at rising frequencies, and most painters turn that into a brightness factor
 * for a base colour. Painters scale pixel positions by cells / size and pass the cell count as the
 * period where the pattern is to wrap at the image edge. Channel values are rounded and clamped at
 * the end, so factors above 1 saturate.
 */
#include "tools/assetkit/TexturePainter.h"

#include <algorithm>
#include <cmath>

namespace {

// Maps a lattice point and seed to a repeatable value in [0, 1]. The arithmetic is unsigned, so
// overflow wraps and negative inputs are well defined. The low 24 bits are used because a float
// holds them exactly.
float hash(int x, int y, int seed)
{
    quint32 h = quint32(x) * 374761393u + quint32(y) * 668265263u + quint32(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

int wrap(int v, int period)
{
    // The % operator keeps the sign of v, so -1 with period 4 gives -1 and is moved up to 3. The
    // period must be positive.
    const int m = v % period;
    return m < 0 ? m + period : m;
}

// Eases t so that the slope is 0 at both ends, which hides creases at lattice lines; 0.25 becomes
// about 0.16.
float smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

int clampByte(float v)
{
    return std::max(0, std::min(255, int(std::lround(v))));
}

QRgb scaleColour(const QColor &c, float f, int alpha = 255)
{
    return qRgba(clampByte(c.red() * f), clampByte(c.green() * f), clampByte(c.blue() * f), alpha);
}

} // namespace

float TexturePainter::noise(float x, float y, int period, int seed)
{
    // Floor, not truncation, keeps the fraction in [0, 1) below zero too: -0.25 lies in cell -1 at
    // fraction 0.75.
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const float fx = smooth(x - float(x0));
    const float fy = smooth(y - float(y0));
    // Wrapping the corners makes the field periodic: with period 4, x = 3.5 blends column 3 with
    // column 0.
    const int xa = wrap(x0, period), xb = wrap(x0 + 1, period);
    const int ya = wrap(y0, period), yb = wrap(y0 + 1, period);
    const float top = hash(xa, ya, seed) + (hash(xb, ya, seed) - hash(xa, ya, seed)) * fx;
    const float bottom = hash(xa, yb, seed) + (hash(xb, yb, seed) - hash(xa, yb, seed)) * fx;
    return top + (bottom - top) * fy;
}

// The octave count must be at least 1, or the final division is 0 / 0.
float TexturePainter::fractal(float x, float y, int period, int octaves, int seed)
{
    float sum = 0.0f, weight = 0.5f, total = 0.0f;
    for (int i = 0; i < octaves; i++) {
        // The seed shift gives the octaves different fields, so they do not repeat one pattern at
        // several scales.
        sum += noise(x, y, period, seed + i * 31) * weight;
        total += weight;
        x *= 2.0f;
        y *= 2.0f;
        // The period grows with the coordinates so that every octave wraps at the same place: 6
        // cells across the image become 12, still ending at the edge.
        period *= 2;
        weight *= 0.5f;
    }
    // Brings the sum back to [0, 1]; three octaves have the weights 0.5 + 0.25 + 0.125 = 0.875.
    return sum / total;
}

QRgb TexturePainter::mix(QRgb a, QRgb b, float t)
{
    // Values of t outside 0 to 1 give an end colour rather than extrapolating. Alpha is blended
    // like the other channels.
    t = std::max(0.0f, std::min(1.0f, t));
    return qRgba(clampByte(qRed(a) + (qRed(b) - qRed(a)) * t),
                 clampByte(qGreen(a) + (qGreen(b) - qGreen(a)) * t),
                 clampByte(qBlue(a) + (qBlue(b) - qBlue(a)) * t),
                 clampByte(qAlpha(a) + (qAlpha(b) - qAlpha(a)) * t));
}

QImage TexturePainter::shaded(const QImage &image, float factor)
{
    // This format stores a pixel as a QRgb with colours not multiplied by alpha, which the cast
    // below relies on. Writing through scanLine() detaches the copy, so the input image stays
    // unchanged.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); y++) {
        QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); x++)
            row[x] = qRgba(clampByte(qRed(row[x]) * factor), clampByte(qGreen(row[x]) * factor),
                           clampByte(qBlue(row[x]) * factor), qAlpha(row[x]));
    }
    return out;
}

QImage TexturePainter::rock(int size, int seed)
{
    QImage image(size, size, QImage::Format_ARGB32);
    const float cells = 6.0f / float(size);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float n = fractal(x * cells, y * cells, 6, 5, seed);
            // Noise close to its middle value 0.5 forms thin winding lines; within 0.03 of it the
            // rock is darkened as a vein.
            const float vein =
                std::fabs(noise(x * cells * 2, y * cells * 0.7f, 12, seed + 3) - 0.5f);
            const float g = 0.35f + 0.35f * n - (vein < 0.03f ? 0.12f : 0.0f);
            image.setPixel(
                x, y,
                qRgb(clampByte(255 * g), clampByte(255 * g * 0.95f), clampByte(255 * g * 0.88f)));
        }
    }
    return image;
}

QImage TexturePainter::bark(int size, int seed)
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float n = fractal(x * 16.0f / size, y * 2.0f / size, 16, 3, seed);
            // The absolute sine makes 16 ridges across the width, and the noise pushes them
            // sideways by up to two ridges so they are not straight.
            const float ridge = std::fabs(std::sin((x * 16.0f / size + n * 2.0f) * 3.14159f));
            const float f = 0.55f + 0.45f * ridge * (0.6f + 0.4f * n);
            image.setPixel(x, y, scaleColour(QColor(110, 78, 50), f));
        }
    }
    return image;
}

QImage TexturePainter::leaves(int size, int seed, const QColor &tint)
{
    QImage image(size, size, QImage::Format_ARGB32);
    const float cells = 10.0f / float(size);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float n = fractal(x * cells, y * cells, 10, 3, seed);
            const float speck = hash(x, y, seed + 5);
            const bool solid = n > 0.38f;
            const float f = 0.6f + 0.6f * n + 0.15f * speck;
            // Cut-out pixels keep the leaf colour at alpha 0, so texture filtering at the edges
            // does not mix in a foreign colour.
            image.setPixel(x, y, scaleColour(tint, f, solid ? 255 : 0));
        }
    }
    return image;
}

QImage TexturePainter::stoneWall(int size, int seed)
{
    QImage image(size, size, QImage::Format_ARGB32);
    const int rows = 4;
    const float rowHeight = float(size) / rows;
    for (int y = 0; y < size; y++) {
        const int row = int(y / rowHeight);
        const float inRow = y - row * rowHeight;
        const float brickWidth = float(size) / 2.0f;
        for (int x = 0; x < size; x++) {
            // Odd rows are shifted by half a brick. At size 64 bricks are 32 wide, so joints start
            // at x = 0 and 32 in row 0, but at x = 16 and 48 in row 1.
            const float shifted = x + (row % 2) * brickWidth * 0.5f;
            const int brick = int(shifted / brickWidth);
            const float inBrick = shifted - brick * brickWidth;
            const bool mortar = inRow < 2.0f || inBrick < 2.0f;
            const float n = fractal(x * 8.0f / size, y * 8.0f / size, 8, 3, seed);
            // Hashing brick and row gives one tone for the whole brick, while n varies within it.
            const float tone = 0.8f + 0.25f * hash(brick, row, seed);
            if (mortar)
                image.setPixel(x, y, scaleColour(QColor(70, 66, 60), 0.8f + 0.3f * n));
            else
                image.setPixel(x, y,
                               scaleColour(QColor(150, 142, 128), tone * (0.75f + 0.35f * n)));
        }
    }
    return image;
}

QImage TexturePainter::planks(int size, int seed)
{
    QImage image(size, size, QImage::Format_ARGB32);
    const int boards = 4;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const int board = x * boards / size;
            // The remainder is the position within the board, 0 to 1. At size 64, x = 16 starts
            // board 1 with edge 0 and is darkened as the gap; x = 17 gives 0.0625 and is not.
            const float edge = float(x * boards % size) / size;
            const float grain = fractal(x * 2.0f / size, y * 24.0f / size, 2, 3, seed + board);
            const float f = (0.7f + 0.4f * grain) * (0.85f + 0.3f * hash(board, 0, seed)) *
                            (edge < 0.04f ? 0.55f : 1.0f);
            image.setPixel(x, y, scaleColour(QColor(150, 108, 66), f));
        }
    }
    return image;
}

QImage TexturePainter::thatch(int size, int seed)
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float straw = noise(x * 32.0f / size, y * 3.0f / size, 32, seed);
            // Splits the height into six courses, each darkened over its first tenth.
            const float row = float(y * 6 % size) / size;
            const float f = (0.6f + 0.5f * straw) * (row < 0.1f ? 0.7f : 1.0f);
            image.setPixel(x, y, scaleColour(QColor(176, 146, 82), f));
        }
    }
    return image;
}

QImage TexturePainter::water(int size, int frame, int count)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // One full turn over count frames, so frame count would equal frame 0 and the loop closes.
    // Count must not be 0.
    const float phase = 6.28318f * float(frame) / float(count);
    const float cells = 4.0f / float(size);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            // The fixed seed keeps this distortion the same in all frames; the phase alone moves
            // the waves.
            const float n = fractal(x * cells, y * cells, 4, 3, 17);
            const float wave = std::sin(x * 6.28318f * 3.0f / size + n * 6.0f + phase) *
                               std::cos(y * 6.28318f * 2.0f / size - n * 4.0f + phase);
            const float f = 0.8f + 0.2f * wave;
            const float glint = wave > 0.85f ? 40.0f : 0.0f;
            image.setPixel(x, y,
                           qRgb(clampByte(40 * f + glint), clampByte(92 * f + glint),
                                clampByte(130 * f + glint)));
        }
    }
    return image;
}

QImage TexturePainter::skyGradient(int size, const QColor &zenith, const QColor &horizon)
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; y++) {
        // The exponent holds the zenith colour longer: halfway down, t is about 0.33. Size must be
        // at least 2, as the last row divides by size - 1.
        const float t = std::pow(float(y) / float(size - 1), 1.6f);
        const QRgb c = mix(zenith.rgb(), horizon.rgb(), t);
        for (int x = 0; x < size; x++)
            image.setPixel(x, y, c);
    }
    return image;
}

QImage TexturePainter::clouds(int size, int seed)
{
    QImage image(size, size, QImage::Format_ARGB32);
    const float cells = 4.0f / float(size);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float n = fractal(x * cells, y * cells, 4, 5, seed);
            // Noise up to 0.56 is clear sky and from about 0.85 solid cloud; 0.7 gives a density
            // of 0.49 and an alpha of 125.
            const float density = std::max(0.0f, std::min(1.0f, (n - 0.56f) * 3.5f));
            const int shade = clampByte(255 - 40 * density);
            image.setPixel(x, y,
                           qRgba(shade, shade, clampByte(shade + 5), clampByte(255 * density)));
        }
    }
    return image;
}

QImage TexturePainter::cloth(int size, int seed, const QColor &base, const QColor &trim)
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float weave = ((x + y) % 2 == 0) ? 1.0f : 0.92f;
            const float n = fractal(x * 4.0f / size, y * 4.0f / size, 4, 2, seed);
            // The trim covers an eighth at the top and bottom: rows 0 to 7 and 56 to 63 at size
            // 64.
            const bool band = y < size / 8 || y >= size - size / 8;
            const QColor &c = band ? trim : base;
            image.setPixel(x, y, scaleColour(c, weave * (0.85f + 0.3f * n)));
        }
    }
    return image;
}

QImage TexturePainter::face(int size, const QColor &skin, const QColor &hair)
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float u = float(x) / size, v = float(y) / size;
            // Layers are painted from skin to hair, eyes and mouth, a later one replacing the
            // earlier colour.
            QRgb c = scaleColour(skin, 0.95f + 0.1f * hash(x, y, 3));
            if (v < 0.3f)
                c = scaleColour(hair, 0.8f + 0.3f * noise(x * 16.0f / size, 0, 16, 9));
            const bool eye =
                v > 0.4f && v < 0.5f && ((u > 0.25f && u < 0.38f) || (u > 0.62f && u < 0.75f));
            if (eye)
                c = qRgb(40, 30, 25);
            if (v > 0.72f && v < 0.77f && u > 0.38f && u < 0.62f)
                c = scaleColour(skin, 0.6f);
            image.setPixel(x, y, c);
        }
    }
    return image;
}

QImage TexturePainter::metal(int size, int seed, const QColor &base)
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float brushed = noise(x * 2.0f / size, y * 32.0f / size, 2, seed);
            // Brightest in the middle column at 1.25 and falling to 0.75 at the sides; the fourth
            // power narrows the highlight.
            const float sheen = 0.75f + 0.5f * std::pow(std::sin(3.14159f * x / size), 4.0f);
            image.setPixel(x, y, scaleColour(base, sheen * (0.85f + 0.2f * brushed)));
        }
    }
    return image;
}

QImage TexturePainter::flame(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float dx = (x - size * 0.5f) / (size * 0.5f),
                        dy = (y - size * 0.5f) / (size * 0.5f);
            // 1 at the centre and 0 from half the image size outward. The corners therefore keep a
            // plain opaque orange, not transparency.
            const float glow = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            image.setPixel(x, y,
                           qRgb(clampByte(255 * (0.7f + 0.3f * glow)),
                                clampByte(255 * (0.45f + 0.5f * glow)),
                                clampByte(255 * (0.1f + 0.5f * glow * glow))));
        }
    }
    return image;
}

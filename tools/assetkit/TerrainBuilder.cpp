/*
 * Turns a height function into the regions and the splitting tree of a zone. region() samples the
 * heights for one cell and lists the cells in view, while tree() works from the grid layout alone.
 * Both number cells through regionNumber(), which ties a tree leaf and a visibility entry to the
 * same region.
 */
#include "tools/assetkit/TerrainBuilder.h"

#include <algorithm>
#include <cmath>

TerrainBuilder::TerrainBuilder(const vec2 &origin, float cellSize, int cellsX, int cellsY,
                               int quadsPerCell, HeightField height)
    : m_origin(origin), m_cellSize(cellSize), m_cellsX(cellsX), m_cellsY(cellsY),
      m_quads(quadsPerCell), m_height(std::move(height))
{}

vec2 TerrainBuilder::cellCenter(int i, int j) const
{
    return vec2(m_origin.x + (float(i) + 0.5f) * m_cellSize,
                m_origin.y + (float(j) + 0.5f) * m_cellSize);
}

// A surface z = h(x, y) has the normal (-dh/dx, -dh/dy, 1); here it is scaled by the sampling
// width 2e. A slope rising 1 per unit of x gives (-1, 0, 1) before normalizing.
vec3 TerrainBuilder::normal(float x, float y) const
{
    const float e = 0.5f;
    const float dx = m_height(x + e, y) - m_height(x - e, y);
    const float dy = m_height(x, y + e) - m_height(x, y - e);
    return vec3(-dx, -dy, 2.0f * e).normalized();
}

ZoneArchiveWriter::Region TerrainBuilder::region(int i, int j, quint16 material, float viewDistance,
                                                 bool withWater, float waterLevel, quint16 water,
                                                 float waterRepeat) const
{
    ZoneArchiveWriter::Region r;
    const vec2 c = cellCenter(i, j);
    const float x0 = c.x - m_cellSize * 0.5f;
    const float y0 = c.y - m_cellSize * 0.5f;
    const float step = m_cellSize / float(m_quads);
    // Vertices are stored relative to this centre in x and y, but with z 0 here their heights stay
    // absolute.
    r.center = vec3(c.x, c.y, 0.0f);
    // Indices and polygon counts are 16-bit: a fully wet cell uses n × n + 4 × quads × quads
    // vertices, which fits up to 114 quads per side.
    const int n = m_quads + 1;
    const float inset = m_textureSize > 0 ? 0.5f / float(m_textureSize) : 0.0f;
    for (int b = 0; b < n; b++) {
        for (int a = 0; a < n; a++) {
            const float x = x0 + float(a) * step, y = y0 + float(b) * step;
            r.vertices.append(vec3(x - c.x, y - c.y, m_height(x, y)));
            r.texCoords.append(vec2(inset + (1.0f - 2.0f * inset) * float(a) / float(m_quads),
                                    inset + (1.0f - 2.0f * inset) * float(b) / float(m_quads)));
        }
    }
    int polygons = 0;
    for (int b = 0; b < m_quads; b++) {
        for (int a = 0; a < m_quads; a++) {
            const quint16 v0 = quint16(b * n + a), v1 = quint16(v0 + 1);
            const quint16 v3 = quint16(v0 + n), v2 = quint16(v3 + 1);
            // Clockwise seen from above.
            r.indices << v0 << v2 << v1 << v0 << v3 << v2;
            polygons += 2;
        }
    }
    r.materialGroups.append({quint16(polygons), material});

    if (withWater) {
        int waterPolygons = 0;
        for (int b = 0; b < m_quads; b++) {
            for (int a = 0; a < m_quads; a++) {
                const float x = x0 + float(a) * step, y = y0 + float(b) * step;
                // One corner strictly below the level is enough, so the water sheet runs on under
                // the shore instead of stopping short of it.
                const bool wet =
                    m_height(x, y) < waterLevel || m_height(x + step, y) < waterLevel ||
                    m_height(x, y + step) < waterLevel || m_height(x + step, y + step) < waterLevel;
                if (!wet)
                    continue;
                const quint16 base = quint16(r.vertices.size());
                const vec2 corners[4] = {vec2(x, y), vec2(x + step, y), vec2(x + step, y + step),
                                         vec2(x, y + step)};
                for (const vec2 &p : corners) {
                    r.vertices.append(vec3(p.x - c.x, p.y - c.y, waterLevel));
                    // World coordinates, not cell ones, let the water texture run on across cell
                    // borders: x = 24 with a repeat of 16 gives 1.5.
                    r.texCoords.append(vec2(p.x / waterRepeat, p.y / waterRepeat));
                }
                r.indices << base << quint16(base + 2) << quint16(base + 1) << base
                          << quint16(base + 3) << quint16(base + 2);
                waterPolygons += 2;
            }
        }
        if (waterPolygons > 0)
            r.materialGroups.append({quint16(waterPolygons), water});
    }

    // Only the cells within reach are tried, so that large grids are built in linear time.
    const int cells = std::max(m_cellsX, m_cellsY);
    const float span = viewDistance / m_cellSize;
    // A negative or NaN distance gives -1, which leaves both loops empty. A huge one is capped
    // before the cast to int could overflow. Otherwise 250 over cells of 100 gives 3 + 1 = 4, one
    // cell spare for rounding; the exact test follows below.
    const int reach = !(viewDistance >= 0.0f) ? -1
                      : span >= float(cells)  ? cells
                                              : int(std::ceil(span)) + 1;
    for (int jj = std::max(0, j - reach); jj < std::min(m_cellsY, j + reach + 1); jj++) {
        for (int ii = std::max(0, i - reach); ii < std::min(m_cellsX, i + reach + 1); ii++) {
            const vec2 o = cellCenter(ii, jj);
            const float dx = o.x - c.x, dy = o.y - c.y;
            if (std::sqrt(dx * dx + dy * dy) <= viewDistance)
                r.visibleRegions.append(quint16(regionNumber(ii, jj)));
        }
    }
    return r;
}

QVector<RegionTreeFragment::Node> TerrainBuilder::tree() const
{
    QVector<RegionTreeFragment::Node> nodes;
    addNodes(nodes, 0, m_cellsX - 1, 0, m_cellsY - 1, true);
    return nodes;
}

// Adds the subtree for cells i0 to i1 and j0 to j1, parent before children, and returns its root's
// number, counted from 1. A 2 × 1 grid gives root 1, node 2 for region 2 and node 3 for region 1.
unsigned TerrainBuilder::addNodes(QVector<RegionTreeFragment::Node> &nodes, int i0, int i1, int j0,
                                  int j1, bool alongX) const
{
    nodes.append(RegionTreeFragment::Node());
    const unsigned number = unsigned(nodes.size());
    if (i0 == i1 && j0 == j1) {
        nodes[int(number - 1)].region = regionNumber(i0, j0);
        return number;
    }
    // A range one cell wide cannot be halved; cutting it again would recurse without end.
    if (i0 == i1)
        alongX = false;
    else if (j0 == j1)
        alongX = true;
    vec3 normal;
    float split;
    unsigned left, right;
    // At or past the split plane goes left.
    if (alongX) {
        // Rounding up keeps both halves non-empty: 0 to 1 splits at 1, and 0 to 4 splits at 2,
        // giving 2 to 4 and 0 to 1.
        const int middle = (i0 + i1 + 1) / 2;
        split = m_origin.x + float(middle) * m_cellSize;
        normal = vec3(1, 0, 0);
        left = addNodes(nodes, middle, i1, j0, j1, false);
        right = addNodes(nodes, i0, middle - 1, j0, j1, false);
    } else {
        const int middle = (j0 + j1 + 1) / 2;
        split = m_origin.y + float(middle) * m_cellSize;
        normal = vec3(0, 1, 0);
        left = addNodes(nodes, i0, i1, middle, j1, true);
        right = addNodes(nodes, i0, i1, j0, middle - 1, true);
    }
    // The reference is taken only now, since the recursive calls append to nodes and may move its
    // storage.
    RegionTreeFragment::Node &node = nodes[int(number - 1)];
    node.normal = normal;
    // Makes normal · p + distance equal to x - split (or y - split), which is zero or more on the
    // left side.
    node.distance = -split;
    node.left = left;
    node.right = right;
    return number;
}

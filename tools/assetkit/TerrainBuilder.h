#ifndef TARVANE_TOOLS_ASSETKIT_TERRAINBUILDER_H
#define TARVANE_TOOLS_ASSETKIT_TERRAINBUILDER_H

#include "core/math/Vectors.h"
#include "core/wld/fragments/RegionTreeFragment.h"
#include "tools/assetkit/ZoneArchiveWriter.h"

#include <QVector>

#include <functional>

// Cuts a heightfield into a grid of square terrain regions. Region numbers run row by row
// from the cell at the lowest x and y: cell (i, j) is region j × cellsX + i + 1. The tree
// splits the grid in halves, alternating x and y, down to one cell per leaf; points outside
// the grid fall into the nearest edge cell.
class TerrainBuilder
{
public:
    typedef std::function<float(float x, float y)> HeightField;

    TerrainBuilder(const vec2 &origin, float cellSize, int cellsX, int cellsY, int quadsPerCell,
                   HeightField height);

    int cellsX() const { return m_cellsX; }
    int cellsY() const { return m_cellsY; }
    float cellSize() const { return m_cellSize; }
    unsigned regionNumber(int i, int j) const { return unsigned(j * m_cellsX + i + 1); }
    vec2 cellCenter(int i, int j) const;
    float height(float x, float y) const { return m_height(x, y); }
    vec3 normal(float x, float y) const;

    // The ground of cell (i, j) with texture coordinates 0 to 1 over the cell, drawn with
    // palette entry material; with a water level, a flat surface of palette entry water at
    // that height over the parts of the cell below it, repeating its texture every
    // waterRepeat units. Visible: every region whose centre lies within viewDistance.
    ZoneArchiveWriter::Region region(int i, int j, quint16 material, float viewDistance,
                                     bool withWater = false, float waterLevel = 0.0f,
                                     quint16 water = 0, float waterRepeat = 16.0f) const;
    // With the ground texture's size in pixels, its coordinates stop half a pixel short of
    // the edges, so that neighbouring cells show no seam of the opposite edge's colours.
    void setGroundTextureSize(int pixels) { m_textureSize = pixels; }
    QVector<RegionTreeFragment::Node> tree() const;

private:
    unsigned addNodes(QVector<RegionTreeFragment::Node> &nodes, int i0, int i1, int j0, int j1,
                      bool alongX) const;

    vec2 m_origin;
    float m_cellSize;
    int m_cellsX;
    int m_cellsY;
    int m_quads;
    int m_textureSize = 0;
    HeightField m_height;
};

#endif

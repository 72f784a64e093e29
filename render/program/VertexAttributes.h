#ifndef TARVANE_RENDER_PROGRAM_VERTEXATTRIBUTES_H
#define TARVANE_RENDER_PROGRAM_VERTEXATTRIBUTES_H

class MeshBuffer;
struct BufferSegment;

// The vertex attributes the render programs' shaders may declare, found by name once linked,
// and their binding to a mesh buffer's vertices. An attribute the linked program lacks is left
// alone, as the shaders declare different subsets.
class VertexAttributes
{
public:
    enum ID
    {
        POSITION,
        TEX_COORDS,
        COLOR,
        BONE_INDEX,
        MODELVIEW_MATRIX,
        COLOR_BASE,
        COUNT
    };

    VertexAttributes();

    void locate(unsigned program);
    bool has(ID id) const { return m_locations[id] >= 0; }
    // Only for an attribute the program has.
    unsigned location(ID id) const { return unsigned(m_locations[id]); }
    void enable(ID id) const;
    void disable(ID id) const;

    // Points the attributes at the buffer's vertices, in its buffer object or in main memory.
    void pointAtVertices(const MeshBuffer *buffer) const;
    // The colours of the index-th object of a batch: its segment of the buffer's colour buffer,
    // none for an empty segment, or the vertices' own colours without segments. bound follows
    // whether the colour attribute is enabled from one object to the next.
    void pointAtColors(const MeshBuffer *buffer, const BufferSegment *segments, int index,
                       bool &bound) const;

private:
    int m_locations[COUNT];
};

#endif

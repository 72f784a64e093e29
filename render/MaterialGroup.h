#ifndef TARVANE_RENDER_MATERIALGROUP_H
#define TARVANE_RENDER_MATERIALGROUP_H

// Triangles of one mesh part drawn with one material.
struct MaterialGroup
{
    unsigned id = 0;       // part number of the mesh it came from
    unsigned offset = 0;   // first index, in indices
    unsigned count = 0;    // number of indices, a multiple of 3
    unsigned material = 0; // index into the material array drawn with it
};

#endif

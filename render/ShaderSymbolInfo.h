#ifndef TARVANE_RENDER_SHADERSYMBOLINFO_H
#define TARVANE_RENDER_SHADERSYMBOLINFO_H

// One entry of a location table; a table ends with a null name.
struct ShaderSymbolInfo
{
    int id;
    const char *name;
};

#endif

/*
 * Lets a material take a definition once: the handled flag set here makes a later material, or a
 * repeated call, ignore that definition.
 */
#include "game/material/WLDMaterial.h"

#include "core/wld/fragments/MaterialDefFragment.h"

#include <cstdio>

void WLDMaterial::setDef(MaterialDefFragment *def)
{
    if (!def || def->handled())
        return;
    if (m_def && m_def != def) {
        std::fprintf(stderr,
                     "warning: duplicated material definitions '%s' (fragments %d and %d)\n",
                     m_def->name().toLatin1().constData(), int(m_def->ID()), int(def->ID()));
    }
    m_def = def;
    def->setHandled(true);
}

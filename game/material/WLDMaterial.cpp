/*
 * Gives a definition to the first material that claims it, using the handled flag on the
 * definition itself to mark it as taken.
 */
#include "game/material/WLDMaterial.h"

#include "core/stream/LoadMessages.h"
#include "core/wld/fragments/MaterialDefFragment.h"

void WLDMaterial::setDef(MaterialDefFragment *def)
{
    // A null argument leaves the current definition in place.
    if (!def || def->handled())
        return;
    if (m_def && m_def != def) {
        LoadMessages::write(
            QStringLiteral("warning: duplicated material definitions '%1' (fragments %2 and %3)")
                .arg(m_def->name())
                .arg(m_def->ID())
                .arg(def->ID()));
    }
    m_def = def;
    def->setHandled(true);
}

/*
 * Keeps one outfit's part meshes with their joint bounding box and draws them from the buffer that
 * the model's skins share. A part's number is its position in the list, which replacePart relies
 * on to find it. New meshes also go into the model's list, which frees them. Drawing does nothing
 * until the model has a buffer.
 */
#include "game/model/WLDModelSkin.h"

#include "core/wld/fragments/MeshDefFragment.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/model/CharacterModel.h"
#include "game/model/WLDMesh.h"
#include "render/MaterialMap.h"
#include "render/MeshBuffer.h"
#include "render/MeshData.h"
#include "render/RenderProgram.h"

#include <QRegularExpression>

WLDModelSkin::WLDModelSkin(unsigned id, CharacterModel *model) : m_id(id), m_model(model) {}

WLDModelSkin::~WLDModelSkin() = default;

WLDMesh *WLDModelSkin::addPart(MeshDefFragment *def)
{
    if (!def)
        return nullptr;
    WLDMesh *mesh = new WLDMesh(def, unsigned(m_parts.size()));
    m_parts.append(mesh);
    m_model->m_meshes.append(mesh);
    updateBounds();
    return mesh;
}

void WLDModelSkin::replacePart(WLDMesh *old, MeshDefFragment *def)
{
    if (!old || !def)
        return;
    const unsigned partID = old->partID();
    if (partID >= unsigned(m_parts.size()))
        return;
    if (m_parts[int(partID)] != old || old->def() == def)
        return;
    WLDMesh *mesh = new WLDMesh(def, partID);
    // The old mesh stays in the model's list, because other skins may still have it as a part; it
    // is freed with the model.
    m_parts[int(partID)] = mesh;
    m_model->m_meshes.append(mesh);
    updateBounds();
}

void WLDModelSkin::setParts(const QList<WLDMesh *> &parts)
{
    m_parts = parts;
    updateBounds();
}

void WLDModelSkin::updateBounds()
{
    m_bounds = AABox();
    bool first = true;
    for (const WLDMesh *part : m_parts) {
        if (!part)
            continue;
        // The first part's box is taken as it is, so that the default box does not count towards
        // the union.
        if (first)
            m_bounds = part->boundsAA();
        else
            m_bounds.extendTo(part->boundsAA());
        first = false;
    }
}

void WLDModelSkin::draw(RenderProgram *program, const QVector<BoneTransform> &bones,
                        MaterialMap *map)
{
    MeshBuffer *buffer = m_model->buffer();
    if (!buffer || !program)
        return;
    // The group list is rebuilt for each draw because skins share the buffer; groups left from the
    // previous draw would be drawn again with this skin's.
    buffer->matGroups.clear();
    for (WLDMesh *part : m_parts) {
        if (part && part->data())
            buffer->addMaterialGroups(part->data());
    }
    WLDMesh *mainMesh = m_model->mainMesh();
    MaterialArray *array =
        (mainMesh && mainMesh->palette()) ? mainMesh->palette()->array() : nullptr;
    // The groups keep their slots: the program draws each with the material its slot maps to.
    if (map)
        program->setMaterialMap(array, map);
    program->beginDrawMesh(buffer, array, bones.constData(), unsigned(bones.size()));
    program->drawMesh();
    program->endDrawMesh();
    if (map)
        program->setMaterialMap(nullptr, nullptr);
}

bool WLDModelSkin::explodeMeshName(const QString &name, QString &actorName, QString &meshName,
                                   unsigned &skinID)
{
    // The greedy middle group leaves just the last two digits for the skin: HUMHE0102_DMSPRITEDEF
    // gives HUM, HE01 and 2, while HUM01_DMSPRITEDEF gives an empty mesh name.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("(\\w{3})(.*)(\\d{2})_DMSPRITEDEF")));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return false;
    actorName = match.captured(1);
    meshName = match.captured(2);
    skinID = match.captured(3).toUInt();
    return true;
}

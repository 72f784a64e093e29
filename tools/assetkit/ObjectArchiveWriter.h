#ifndef TARVANE_TOOLS_ASSETKIT_OBJECTARCHIVEWRITER_H
#define TARVANE_TOOLS_ASSETKIT_OBJECTARCHIVEWRITER_H

#include "tools/assetkit/WldGeometryWriter.h"
#include "tools/assetkit/WldMaterialWriter.h"
#include "tools/assetkit/WldWriter.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

// Builds an object archive: one WLD file of static object models plus their texture files.
// For an object NAME it writes the palette NAME_MP with its material chains, the mesh
// NAME_DMSPRITEDEF using it, its instance NAME and NAME_ACTORDEF listing that instance; a
// hierarchical object's actor lists a one-node skeleton instance NAME_HS instead.
class ObjectArchiveWriter
{
public:
    typedef WldMaterialWriter::Material Material;

    struct Object
    {
        QString name;
        QVector<Material> materials;
        // Its palette is set to the object's.
        WldGeometryWriter::MeshDef mesh;
        bool hierarchical = false;
    };

    ObjectArchiveWriter() = default;

    void addTexture(const QString &fileName, const QByteArray &data);
    void addObject(const Object &object);

    WldWriter &wldWriter() { return m_wld; }

    QByteArray wld() const { return m_wld.toByteArray(); }
    bool writeArchive(const QString &path, const QString &wldName) const;

private:
    WldWriter m_wld;
    QList<QPair<QString, QByteArray>> m_textures;
};

#endif

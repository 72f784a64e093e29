#ifndef TARVANE_TOOLS_ASSETKIT_SKYARCHIVEWRITER_H
#define TARVANE_TOOLS_ASSETKIT_SKYARCHIVEWRITER_H

#include "tools/assetkit/PfsWriter.h"
#include "tools/assetkit/WldGeometryWriter.h"
#include "tools/assetkit/WldMaterialWriter.h"
#include "tools/assetkit/WldWriter.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

// Builds the shared sky archive "sky.s3d": the file "sky.wld" with, for layer L of sky S, the
// palette LAYERSL_MP with its material chains and the mesh LAYERSL_DMSPRITEDEF using it;
// plus the texture files.
class SkyArchiveWriter
{
public:
    typedef WldMaterialWriter::Material Material;

    SkyArchiveWriter() = default;

    void addTexture(const QString &fileName, const QByteArray &data);
    // Any digits 0 to 9; the mesh's palette is set to the layer's.
    void addLayer(int sky, int layer, const QVector<Material> &materials,
                  const WldGeometryWriter::MeshDef &mesh);
    // A mesh of any name with its own palette NAME_MP, such as one the sky must ignore.
    void addMesh(const QString &name, const QVector<Material> &materials,
                 const WldGeometryWriter::MeshDef &mesh);

    // Raw control: leave "sky.wld" out of the archive.
    void setWriteWld(bool write) { m_writeWld = write; }

    QByteArray wld() const { return m_wld.toByteArray(); }
    QByteArray toByteArray() const;
    // Writes "<assetDir>/sky.s3d".
    bool writeFile(const QString &assetDir) const;

    // A square of side size at distance in front of the origin along +y, facing it, at
    // height z: its centre is (0, distance, z).
    static WldGeometryWriter::MeshDef wall(float distance, float size, float z);

private:
    PfsWriter archive() const;

    WldWriter m_wld;
    QList<QPair<QString, QByteArray>> m_textures;
    bool m_writeWld = true;
};

#endif

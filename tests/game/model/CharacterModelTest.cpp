/*
 * Checks how a character model groups meshes into skins, finds animations by number, lists the
 * meshes an actor refers to and uploads everything into one buffer. Skins hold pointers to meshes
 * that the model also lists, so skins can share a part until one of them replaces it. Upload is a
 * sequence of calls: the first fills the buffer and sets a fence, and later ones return false
 * until the GPU has passed it. The upload test needs an OpenGL context and is skipped without one.
 */
#include "game/model/CharacterModel.h"

#include "core/animation/Animation.h"
#include "core/animation/Skeleton.h"
#include "core/wld/WLDData.h"
#include "core/wld/fragments/ActorDefFragment.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/model/WLDMesh.h"
#include "game/model/WLDModelSkin.h"
#include "render/MaterialMap.h"
#include "render/MeshBuffer.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/WaitUntil.h"
#include "tools/assetkit/WldGeometryWriter.h"
#include "tools/assetkit/WldSkeletonWriter.h"
#include "tools/assetkit/WldWriter.h"

#include <QBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a triangle spanning x to x + 1. Each definition gets its own range, so the bounds of a
// skin tell which parts are in it.
MeshDefFragment triangleDef(const QString &name, qint16 x)
{
    MeshDefFragment def;
    def.setName(name);
    // x + 1 is an int, and narrowing it inside braces does not compile without the cast.
    def.positions = {{x, 0, 0}, {qint16(x + 1), 0, 0}, {x, 1, 0}};
    def.boundingBox = AABox(vec3(x, 0, 0), vec3(x + 1, 1, 0));
    def.indices = {0, 1, 2};
    def.materialGroups = {{1, 0}};
    return def;
}

struct ModelFixture
{
    ModelFixture()
        : main(triangleDef("HUM_DMSPRITEDEF", 0)), head(triangleDef("HUMHE00_DMSPRITEDEF", 5)),
          head1(triangleDef("HUMHE01_DMSPRITEDEF", 10))
    {
        // The main mesh has part ID 0, and the head added below gets the next one, 1.
        model = std::make_unique<CharacterModel>(new WLDMesh(&main, 0));
        model->mainMesh()->importPalette(nullptr);
        model->defaultSkin()->addPart(&head);
    }

    // Meshes point to these definitions. They are declared before the model, so they are destroyed
    // after it.
    MeshDefFragment main, head, head1;
    std::unique_ptr<CharacterModel> model;
};

TEST(CharacterModelTest, StartsWithTheMainMeshAsSkinZero)
{
    ModelFixture f;
    CharacterModel &model = *f.model;
    EXPECT_EQ(model.state(), Loaded);
    EXPECT_EQ(model.race(), 0u);
    ASSERT_EQ(model.skins().size(), 1);
    WLDModelSkin *skin = model.defaultSkin();
    ASSERT_EQ(skin->parts().size(), 2);
    EXPECT_EQ(skin->parts()[0], model.mainMesh());
    EXPECT_EQ(skin->parts()[1]->partID(), 1u);
    EXPECT_EQ(model.meshes().size(), 2);
    EXPECT_EQ(skin->boundsAA().low.x, 0.0f);
    // The bounds join the main mesh at 0 to 1 with the head at 5 to 6.
    EXPECT_EQ(skin->boundsAA().high.x, 6.0f);
    EXPECT_EQ(skin->addPart(nullptr), nullptr);
}

TEST(CharacterModelTest, CreatesSkinsAsCopiesAndReplacesTheirParts)
{
    ModelFixture f;
    CharacterModel &model = *f.model;
    // Asking for skin 2 grows the list to three entries and leaves skin 1 null. Looking up that
    // gap, or a skin past the end, gives the default skin.
    WLDModelSkin *skin2 = model.getOrCreateSkin(2);
    ASSERT_EQ(model.skins().size(), 3);
    EXPECT_EQ(model.skins()[1], nullptr);
    EXPECT_EQ(model.skin(1), model.defaultSkin());
    EXPECT_EQ(model.skin(7), model.defaultSkin());
    EXPECT_EQ(model.skin(2), skin2);
    EXPECT_EQ(model.getOrCreateSkin(2), skin2);
    // The copy holds the same mesh pointers as the default skin, so no mesh is duplicated yet.
    EXPECT_EQ(skin2->parts(), model.defaultSkin()->parts());

    WLDMesh *oldHead = skin2->parts()[1];
    skin2->replacePart(oldHead, &f.head);
    EXPECT_EQ(skin2->parts()[1], oldHead) << "same definition";
    // A different definition makes a new mesh that keeps part ID 1. The model now lists three
    // meshes, because the default skin still uses the old head.
    skin2->replacePart(oldHead, &f.head1);
    ASSERT_NE(skin2->parts()[1], oldHead);
    EXPECT_EQ(skin2->parts()[1]->def(), &f.head1);
    EXPECT_EQ(skin2->parts()[1]->partID(), 1u);
    EXPECT_EQ(model.meshes().size(), 3);
    EXPECT_EQ(model.defaultSkin()->parts()[1], oldHead);
    EXPECT_EQ(skin2->boundsAA().high.x, 11.0f);
    // The old part is no longer there, so nothing more changes.
    MeshDefFragment other = triangleDef("HUMHE02_DMSPRITEDEF", 20);
    skin2->replacePart(oldHead, &other);
    EXPECT_EQ(skin2->parts()[1]->def(), &f.head1);
    EXPECT_EQ(model.meshes().size(), 3);
}

TEST(CharacterModelTest, LooksUpAnimationsByCharacterAnimationCode)
{
    ModelFixture f;
    CharacterModel &model = *f.model;
    // Without a skeleton there is no animation 0 to fall back to.
    EXPECT_EQ(model.animation(0), nullptr);

    const BoneTransform frames[2] = {BoneTransform::identity(), BoneTransform::identity()};
    QVector<SkeletonNode> nodes(1);
    Skeleton skeleton(nodes, {BoneTrack("HUMPE_TRACKDEF", frames, 1)}, 2.0f);
    skeleton.addTrack("C01", BoneTrack("C01HUMPE_TRACKDEF", frames, 2));
    model.setSkeleton(&skeleton);
    Animation *pose = skeleton.animations().value("POS");
    Animation *c01 = skeleton.animations().value("C01");
    ASSERT_NE(c01, nullptr);
    EXPECT_EQ(model.animation(0), pose);
    EXPECT_EQ(model.animation(17), c01);
    EXPECT_EQ(model.animation(18), pose) << "missing animations fall back to animation 0";
    // 44 is outside the range of animation codes, so it gives null instead of the fallback.
    EXPECT_EQ(model.animation(44), nullptr);

    skeleton.addTrack("C02", BoneTrack("C02HUMPE_TRACKDEF", frames, 2));
    // The model looks animations up in its own table, so a track added to the skeleton later is
    // not seen until updateAnimations() rebuilds it.
    EXPECT_EQ(model.animation(18), pose);
    model.updateAnimations();
    EXPECT_EQ(model.animation(18), skeleton.animations().value("C02"));
    // The skeleton is declared after the fixture and is destroyed first, so the model has to let
    // go of it here.
    model.setSkeleton(nullptr);
}

std::unique_ptr<WLDData> loadWld(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return std::unique_ptr<WLDData>(WLDData::fromStream(&buffer));
}

TEST(CharacterModelTest, ListsTheMeshesOfInstancesAndSkeletonSkins)
{
    WldWriter wld;
    WldGeometryWriter::MeshDef meshDef;
    meshDef.vertices = {vec3(0, 0, 0)};
    QVector<unsigned> instances;
    for (const char *name : {"A", "B", "C"}) {
        WldGeometryWriter::Mesh mesh;
        mesh.def = WldRef::fragment(
            WldGeometryWriter::addMeshDef(wld, QString(name) + "_DMSPRITEDEF", meshDef));
        instances.append(WldGeometryWriter::addMesh(wld, name, mesh));
    }
    WldSkeletonWriter::HierSpriteDef skeleton;
    skeleton.flags = 0x200;
    // C comes before B, unlike the order in which they were written, so the result shows that the
    // skeleton's own order is kept.
    skeleton.skins = {WldRef::fragment(instances[2]), WldRef::fragment(instances[1])};
    WldSkeletonWriter::HierSprite sprite;
    sprite.def = WldRef::fragment(WldSkeletonWriter::addHierSpriteDef(wld, "S_HS_DEF", skeleton));
    const unsigned spriteID = WldSkeletonWriter::addHierSprite(wld, "S_HS", sprite);
    const unsigned bitmap = WldGeometryWriter::addBitmapName(wld, "BMP", "x.bmp");
    WldSkeletonWriter::ActorDef actor;
    // The list mixes a direct mesh, a bitmap name, a skeleton and a reference to no fragment. The
    // mesh gives A, the skeleton gives C and B, and the other two must be skipped.
    actor.models = {WldRef::fragment(instances[0]), WldRef::fragment(bitmap),
                    WldRef::fragment(spriteID), WldRef::raw(999)};
    WldSkeletonWriter::addActorDef(wld, "X_ACTORDEF", actor);

    std::unique_ptr<WLDData> data = loadWld(wld.toByteArray());
    ASSERT_NE(data, nullptr);
    auto *actorDef =
        static_cast<ActorDefFragment *>(data->findFragment(ActorDefFragment::KIND, "X_ACTORDEF"));
    ASSERT_NE(actorDef, nullptr);
    QStringList names;
    for (MeshDefFragment *def : CharacterModel::listMeshes(actorDef))
        names << def->name();
    EXPECT_EQ(names, QStringList({"A_DMSPRITEDEF", "C_DMSPRITEDEF", "B_DMSPRITEDEF"}));
    EXPECT_TRUE(CharacterModel::listMeshes(nullptr).isEmpty());
}

TEST(CharacterModelTest, DoesNotUploadWithoutAValidContext)
{
    ModelFixture f;
    RenderContext ctx;
    // A null context and one that was not initialised are both refused before anything changes:
    // the state stays Loaded and no buffer is made.
    EXPECT_FALSE(f.model->upload(nullptr));
    EXPECT_FALSE(f.model->upload(&ctx));
    EXPECT_EQ(f.model->state(), Loaded);
    EXPECT_EQ(f.model->buffer(), nullptr);
}

TEST(CharacterModelTest, UploadsEveryMeshIntoOneBufferWithoutBlocking)
{
    GLTestContext gl;
    if (!gl.create(16, 16))
        GTEST_SKIP() << "OpenGL tests skipped: " << gl.error().toStdString();
    RenderContext ctx;
    ASSERT_TRUE(ctx.init());
    ModelFixture f;
    CharacterModel &model = *f.model;
    // Giving skin 1 its own head makes three meshes of three vertices, hence the 9 vertices in the
    // buffer.
    model.getOrCreateSkin(1)->replacePart(model.defaultSkin()->parts()[1], &f.head1);

    // The first call starts the transfer and returns false without waiting for it.
    EXPECT_FALSE(model.upload(&ctx));
    EXPECT_EQ(model.state(), Uploading);
    MeshBuffer *buffer = model.buffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(buffer->uploaded);
    EXPECT_EQ(buffer->vertices.size(), 9) << "the vertices stay for skinning on the CPU";
    EXPECT_TRUE(buffer->indices.isEmpty());
    EXPECT_EQ(buffer->meshes.size(), 3);
    // Slot-mapped texture coordinates: material slot + 1.
    EXPECT_EQ(buffer->vertices[0].texCoords.z, 1.0f);

    // glFinish makes the GPU complete its pending work, so that a repeated upload() can find the
    // fence passed and return true.
    EXPECT_TRUE(waitUntil([&] {
        QOpenGLContext::currentContext()->functions()->glFinish();
        return model.upload(&ctx);
    }));
    EXPECT_EQ(model.state(), Uploaded);
    EXPECT_EQ(model.fence(), nullptr);
    EXPECT_EQ(model.buffer(), buffer);

    // Skin 1 draws the main mesh and its own head; the groups keep their slots, which the
    // program maps to materials itself.
    RenderProgram *program = ctx.programByID(RenderContext::BasicShader);
    ASSERT_NE(program, nullptr);
    ctx.setCurrentProgram(program);
    MaterialMap map;
    map.resize(2);
    // Slot 0 is mapped to material 1, so a group that had been remapped on the CPU would show 1
    // below instead of 0.
    map.setMappingAt(0, 1);
    model.skin(1)->draw(program, {}, &map);
    ASSERT_EQ(buffer->matGroups.size(), 2);
    EXPECT_EQ(buffer->matGroups[0].material, 0u);
    EXPECT_EQ(buffer->matGroups[1].id, 1u);
    // The indices are stored as main mesh, default head, then the head of skin 1. Three each puts
    // the last at 6, and the default head is not drawn.
    EXPECT_EQ(buffer->matGroups[1].offset, 6u);

    // The buffer is cleared while the OpenGL context still exists. The model's pointer is then
    // reset, as it would otherwise point to the deleted buffer.
    buffer->clear(&ctx);
    delete buffer;
    model.setBuffer(nullptr);
}

} // namespace

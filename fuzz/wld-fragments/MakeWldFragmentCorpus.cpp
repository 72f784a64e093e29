// Writes seed files for fuzz_wld: one WLD file per fragment class, each with
// fully formed fragments of that kind and of the kinds they refer to, made
// with the asset kit's typed writers.
#include "fuzz/support/SeedDirectory.h"
#include "tools/assetkit/WldGeometryWriter.h"
#include "tools/assetkit/WldRegionWriter.h"
#include "tools/assetkit/WldSkeletonWriter.h"
#include "tools/assetkit/WldWriter.h"

#include <functional>

namespace {

typedef WldGeometryWriter G;
typedef WldSkeletonWriter S;
typedef WldRegionWriter R;

// One output file: main() puts the name into fragments-NAME.wld, and write() fills an empty writer
// with the fragments. Names must differ, since save() truncates and a second seed of the same name
// would replace the first.
struct Seed
{
    const char *name;
    std::function<void(WldWriter &)> write;
};

// Builds the chain from the bottom up: bitmap name, sprite definition, sprite, material. Each add
// call returns the number that the next fragment wraps in a WldRef, so what is referred to has to
// be added first.
unsigned int material(WldWriter &w)
{
    const unsigned int bitmap = G::addBitmapName(w, "A_BMP", "a.bmp");
    G::SpriteDef spriteDef;
    spriteDef.flags = 0xC;
    spriteDef.duration = 100;
    // Two frames that share one bitmap fragment.
    spriteDef.bitmaps = {WldRef::fragment(bitmap), WldRef::fragment(bitmap)};
    const unsigned int def = G::addSpriteDef(w, "A_SPRITEDEF", spriteDef);
    const unsigned int sprite = G::addSprite(w, "A_SPRITE", {WldRef::fragment(def), 0x50});
    G::MaterialDef materialDef;
    materialDef.renderMode = 0x80000001;
    materialDef.sprite = WldRef::fragment(sprite);
    return G::addMaterialDef(w, "A_MDF", materialDef);
}

// Adds a mesh with its own palette and material. The arrays have to agree with one another: four
// vertices with as many texture coordinates, normals and colours, and two triangles with one flag
// entry each.
unsigned int meshDef(WldWriter &w)
{
    const unsigned int m = material(w);
    const unsigned int palette = G::addMaterialPalette(w, "A_MP", {0, {WldRef::fragment(m)}});
    G::MeshDef mesh;
    mesh.palette = WldRef::fragment(palette);
    mesh.scaleShift = 4;
    mesh.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)};
    mesh.texCoords = {vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(1, 1)};
    mesh.normals = {vec3(0, 0, 1), vec3(0, 0, 1), vec3(0, 1, 0), vec3(1, 0, 0)};
    mesh.colors = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
    mesh.polygonFlags = {0, 0x10};
    // Six indices make the two triangles 0-1-2 and 0-2-3, so each value must stay below the four
    // vertices.
    mesh.indices = {0, 1, 2, 0, 2, 3};
    // The first numbers here and in the two group lists are counts that cover the mesh exactly: 2
    // + 2 vertices in the pieces, 2 triangles in the material group, 4 vertices in the vertex
    // group.
    mesh.vertexPieces = {{2, 0}, {2, 1}};
    mesh.materialGroups = {{2, 0}};
    mesh.vertexMaterialGroups = {{4, 0}};
    return G::addMeshDef(w, "A_DMSPRITEDEF", mesh);
}

unsigned int skeleton(WldWriter &w)
{
    // meshDef() runs while the arguments are evaluated, so the mesh definition and all it refers
    // to are in the writer before the mesh.
    const unsigned int mesh = G::addMesh(w, "A_DMSPRITE", {WldRef::fragment(meshDef(w)), 0});
    const unsigned int trackDef = S::addTrackDef(
        w, "AAA_ROOT_TRACKDEF",
        {0, {BoneTransform::identity(), BoneTransform(vec3(1, 2, 3), vec4(0, 0, 0, 1))}});
    const unsigned int track =
        S::addTrack(w, "AAA_ROOT_TRACK", {WldRef::fragment(trackDef), 0x1, 7});
    S::HierSpriteDef def;
    def.flags = 0x203;
    def.boundingRadius = 5.0f;
    // The first node lists index 1, the second node, as its child and has an empty mesh reference;
    // the second carries the mesh and has no children. Both share one track.
    def.nodes = {{"AAA_ROOT_DAG", 0, WldRef::fragment(track), WldRef(), {1}},
                 {"AAA_ARM_DAG", 0, WldRef::fragment(track), WldRef::fragment(mesh), {}}};
    def.skins = {WldRef::fragment(mesh)};
    def.skinLinks = {1};
    return S::addHierSpriteDef(w, "AAA_HS_DEF", def);
}

unsigned int light(WldWriter &w)
{
    R::LightDef def;
    def.flags = 0x18;
    def.level = 1.0f;
    def.color = vec3(1.0f, 0.5f, 0.25f);
    const unsigned int lightDef = R::addLightDef(w, "L_LDEF", def);
    return R::addLight(w, "L_LIGHT", {WldRef::fragment(lightDef), 0});
}

// The sprite's own reference is left empty, so here the chain ends at the sprite, without the
// definition and bitmap that material() adds.
unsigned int particleDef(WldWriter &w)
{
    const unsigned int sprite = G::addSprite(w, "P_SPRITE", {WldRef(), 0});
    return R::addSpellParticleDef(w, "P_DEF", {0, WldRef::fragment(sprite), 3});
}

// The entries do not depend on their order, as each is written to a writer of its own; a helper
// used by several seeds adds its fragments afresh in each.
const Seed SEEDS[] = {
    {"bitmap-name", [](WldWriter &w) { G::addBitmapName(w, "A_BMP", "texture.bmp"); }},
    {"sprite-def",
     [](WldWriter &w) {
         G::SpriteDef def;
         def.flags = 0x4;
         def.bitmaps = {WldRef::fragment(G::addBitmapName(w, "", "a.bmp"))};
         G::addSpriteDef(w, "A_SPRITEDEF", def);
     }},
    {"material-def", [](WldWriter &w) { material(w); }},
    {"mesh-def", [](WldWriter &w) { meshDef(w); }},
    {"mesh-lighting",
     [](WldWriter &w) {
         const unsigned int def =
             G::addMeshLightingDef(w, "A_LDEF", {0, 0, 0, 0, {0xFF0000FF, 0x00FF00FF}});
         G::addMeshLighting(w, "A_L", {WldRef::fragment(def), 0});
     }},
    {"skeleton",
     [](WldWriter &w) {
         S::addHierSprite(w, "AAA_HS", {WldRef::fragment(skeleton(w)), 0});
     }},
    {"actor",
     [](WldWriter &w) {
         const unsigned int hs = S::addHierSprite(w, "AAA_HS", {WldRef::fragment(skeleton(w)), 0});
         S::ActorDef def;
         def.actions = {{{1, 0.5f}}};
         def.models = {WldRef::fragment(hs)};
         S::addActorDef(w, "AAA_ACTORDEF", def);
         S::Actor actor;
         // Refers to the definition by name, not by number as elsewhere, so the string must match
         // the one given to addActorDef() above.
         actor.def = WldRef::named("AAA_ACTORDEF");
         actor.location = vec3(10, 20, -32767.5f);
         actor.rotation = vec3(0, 0, 90);
         S::addActor(w, "", actor);
     }},
    {"region",
     [](WldWriter &w) {
         QVector<RegionTreeFragment::Node> nodes(3);
         // Children are numbered from one: 2 and 3 mean nodes[1] and nodes[2]. These two leaves
         // name regions 1 and 2, which are added below in that order.
         nodes[0].normal = vec3(1, 0, 0);
         nodes[0].left = 2;
         nodes[0].right = 3;
         nodes[1].region = 1;
         nodes[2].region = 2;
         R::addRegionTree(w, "", nodes);
         R::Region byteCoded;
         byteCoded.flags = 0x80;
         byteCoded.params[0] = 1;
         byteCoded.visibleLists = {{2}, {1, 2}};
         R::addRegion(w, "R000001", byteCoded);
         R::Region wordCoded;
         wordCoded.flags = 0x10;
         wordCoded.params[6] = 1;
         // The length is spelled out because the bytes contain NULs; without it QByteArray would
         // stop at the first one and keep a single byte of the seven.
         wordCoded.codedLists = {QByteArray("\x3F\x00\x01\xC1\xFF\x02\x00", 7)};
         R::addRegion(w, "R000002", wordCoded);
         R::addRegionType(w, "WT_ZONE", {0, {0, 1}, QByteArray("WT_ZONE")});
     }},
    {"lights",
     [](WldWriter &w) {
         // One light serves both the light source and the region light, so two fragments refer to
         // the same number.
         const unsigned int l = light(w);
         R::addLightSource(w, "", {WldRef::fragment(l), 0, vec3(1, 2, 3), 50.0f});
         R::addRegionLight(w, "", {WldRef::fragment(l), 0, {0, 1, 2}});
     }},
    {"particles",
     [](WldWriter &w) {
         const unsigned int def = particleDef(w);
         R::addSpellParticle(w, "P_PARTICLE", {WldRef::fragment(def), 0});
         R::ParticleEmitter emitter;
         emitter.values.f6 = 1.0f;
         emitter.particleDef = WldRef::fragment(def);
         R::addParticleEmitter(w, "P_EMITTER", emitter);
     }},
};

} // namespace

int main(int argc, char **argv)
{
    return SeedDirectory::run(argc, argv, [](const SeedDirectory &out) {
        for (const Seed &seed : SEEDS) {
            // A fresh writer for each seed keeps fragments and their numbers from carrying over
            // into the next file.
            WldWriter writer;
            seed.write(writer);
            if (!out.save(QStringLiteral("fragments-%1.wld").arg(seed.name), writer.toByteArray()))
                return false;
        }
        return true;
    });
}

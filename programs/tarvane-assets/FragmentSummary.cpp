/*
 * Describes a decoded fragment in one line of text. fragmentSummary() picks the wording by the
 * fragment's kind, casts to the matching type and reads its fields; skeletons and actors, which
 * have optional parts, get functions of their own. The small helpers above keep the wording
 * uniform: numbers, vectors, counts with their noun, and references shown as the ID of the
 * fragment they point to. Nothing is changed or kept, and the text carries no line break of its
 * own.
 */
#include "programs/tarvane-assets/FragmentSummary.h"

#include "core/wld/fragments/FragmentKinds.h"

namespace {

// Up to six significant digits, Qt's default: 0.5 stays \"0.5\", while 1234567 becomes
// \"1.23457e+06\".
QString number(float value)
{
    return QString::number(double(value));
}

QString vector(const vec3 &v)
{
    // The three strings go into one arg() call, which fills all the places in a single pass.
    return QStringLiteral("(%1, %2, %3)").arg(number(v.x), number(v.y), number(v.z));
}

// A referenced fragment by its ID, as the listing numbers fragments.
QString ref(const WLDFragment *fragment)
{
    return fragment ? QString::number(fragment->ID()) : QStringLiteral("none");
}

// Singular only for exactly one: 1 gives \"1 node\", while 0 and 2 give \"0 nodes\" and \"2
// nodes\". Both forms are passed in because some plurals are irregular, such as \"vertices\".
QString count(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// Text taken from the file, kept on its line of the listing.
QString printable(QString text)
{
    // Control characters, line breaks and tabs among them, are replaced one for one, so the length
    // stays the same: \"a\", newline, \"b\" becomes \"a?b\". Characters above 0x7F are left as
    // they are.
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            c = QLatin1Char('?');
        }
    }
    return text;
}

// The cast is not checked at run time. It is valid only after kind() has been compared with
// T::KIND, so the type named in a case label and the one in its cast must be the same.
template <typename T>
const T *as(const WLDFragment *fragment)
{
    return static_cast<const T *>(fragment);
}

QString skeletonSummary(const HierSpriteDefFragment *skeleton)
{
    // Nodes without a track are legal and are not counted, so the second number can be lower than
    // the first: three nodes of which one has no track give \"3 nodes, 2 tracks\".
    int tracks = 0;
    for (const SkeletonNode &node : skeleton->nodes) {
        tracks += node.track ? 1 : 0;
    }
    QString text = count(skeleton->nodes.size(), "node", "nodes") + QStringLiteral(", ") +
                   count(tracks, "track", "tracks");
    // The optional parts go by the flags and not by the values: without its flag a part is left
    // out altogether instead of showing as zero.
    if (skeleton->flags & HierSpriteDefFragment::HAS_SKINS) {
        text += QStringLiteral(", ") + count(skeleton->skins.size(), "skin", "skins");
    }
    if (skeleton->flags & HierSpriteDefFragment::HAS_BOUNDING_RADIUS) {
        text += QStringLiteral(", radius ") + number(skeleton->boundingRadius);
    }
    return text;
}

// The definition can be given by name or by a pointer to a fragment. The name wins when both are
// there, and when there is neither the text starts at the location.
QString actorSummary(const ActorFragment *actor)
{
    QString text;
    if (!actor->def.name().isEmpty()) {
        text = QStringLiteral("def %1, ").arg(printable(actor->def.name()));
    } else if (actor->def.fragment()) {
        text = QStringLiteral("def %1, ").arg(ref(actor->def.fragment()));
    }
    // arg() binds only to the literal after the plus sign. The definition's name is joined on
    // afterwards, so a \"%1\" inside a name from the file is not taken for a place to fill.
    return text + QStringLiteral("location %1, rotation %2, scale %3")
                      .arg(vector(actor->location), vector(actor->rotation), vector(actor->scale));
}

} // namespace

QString fragmentSummary(const WLDFragment *fragment)
{
    // Allows a caller to pass a missing fragment; it reads the same as a kind with nothing to say.
    if (!fragment) {
        return QString();
    }
    switch (fragment->kind()) {
    case BitmapNameFragment::KIND:
        return QStringLiteral("file \"%1\"")
            .arg(printable(as<BitmapNameFragment>(fragment)->fileName));
    case SpriteDefFragment::KIND: {
        const SpriteDefFragment *def = as<SpriteDefFragment>(fragment);
        QString text = count(def->bitmaps.size(), "bitmap", "bitmaps");
        if (def->flags & SpriteDefFragment::HAS_DURATION) {
            text += QStringLiteral(", duration %1").arg(def->duration);
        }
        return text;
    }
    case SpriteFragment::KIND:
        return QStringLiteral("def ") + ref(as<SpriteFragment>(fragment)->def);
    case HierSpriteDefFragment::KIND:
        return skeletonSummary(as<HierSpriteDefFragment>(fragment));
    case HierSpriteFragment::KIND:
        return QStringLiteral("def ") + ref(as<HierSpriteFragment>(fragment)->def);
    case TrackDefFragment::KIND:
        return count(as<TrackDefFragment>(fragment)->frames.size(), "frame", "frames");
    case TrackFragment::KIND:
        return QStringLiteral("def ") + ref(as<TrackFragment>(fragment)->def);
    case ActorDefFragment::KIND: {
        const ActorDefFragment *def = as<ActorDefFragment>(fragment);
        return count(def->actions.size(), "action", "actions") + QStringLiteral(", ") +
               count(def->models.size(), "model", "models");
    }
    case ActorFragment::KIND:
        return actorSummary(as<ActorFragment>(fragment));
    case LightDefFragment::KIND: {
        const LightDefFragment *def = as<LightDefFragment>(fragment);
        return QStringLiteral("color %1, level %2").arg(vector(def->color), number(def->level));
    }
    case LightFragment::KIND:
        return QStringLiteral("def ") + ref(as<LightFragment>(fragment)->def);
    case RegionTreeFragment::KIND:
        return count(as<RegionTreeFragment>(fragment)->nodes.size(), "node", "nodes");
    case RegionFragment::KIND:
        return count(as<RegionFragment>(fragment)->visibleRegions.size(), "visible region",
                     "visible regions");
    case SpellParticleDefFragment::KIND:
        return QStringLiteral("sprite ") + ref(as<SpellParticleDefFragment>(fragment)->sprite);
    case SpellParticleFragment::KIND:
        return QStringLiteral("def ") + ref(as<SpellParticleFragment>(fragment)->def);
    case LightSourceFragment::KIND: {
        const LightSourceFragment *source = as<LightSourceFragment>(fragment);
        return QStringLiteral("light %1, position %2, radius %3")
            .arg(ref(source->light), vector(source->position), number(source->radius));
    }
    case RegionTypeFragment::KIND:
        return count(as<RegionTypeFragment>(fragment)->regions.size(), "region", "regions");
    case RegionLightFragment::KIND: {
        const RegionLightFragment *light = as<RegionLightFragment>(fragment);
        return QStringLiteral("light ") + ref(light->light) + QStringLiteral(", ") +
               count(light->regions.size(), "region", "regions");
    }
    case MeshFragment::KIND:
        return QStringLiteral("def ") + ref(as<MeshFragment>(fragment)->def);
    case MaterialDefFragment::KIND: {
        const MaterialDefFragment *def = as<MaterialDefFragment>(fragment);
        // The mode is written in base 16 without padding, so 26 shows as 0x1a. A material without
        // a sprite ends in \"sprite none\".
        return QStringLiteral("render mode 0x%1, sprite %2")
            .arg(def->renderMode, 0, 16)
            .arg(ref(def->sprite));
    }
    case MaterialPaletteFragment::KIND:
        return count(as<MaterialPaletteFragment>(fragment)->materials.size(), "material",
                     "materials");
    case MeshLightingDefFragment::KIND:
        return count(as<MeshLightingDefFragment>(fragment)->colors.size(), "color", "colors");
    case MeshLightingFragment::KIND:
        return QStringLiteral("def ") + ref(as<MeshLightingFragment>(fragment)->def);
    case Fragment34::KIND:
        return QStringLiteral("particle def ") + ref(as<Fragment34>(fragment)->particleDef);
    case MeshDefFragment::KIND: {
        const MeshDefFragment *mesh = as<MeshDefFragment>(fragment);
        return count(mesh->vertexCount(), "vertex", "vertices") + QStringLiteral(", ") +
               count(mesh->polygonFlags.size(), "polygon", "polygons") + QStringLiteral(", ") +
               count(mesh->materialGroups.size(), "material group", "material groups");
    }
    // A kind without a case of its own gives an empty text, so a newly added fragment type stays
    // silent until it gets one here.
    default:
        return QString();
    }
}

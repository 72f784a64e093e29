/*
 * Turns in-memory skeleton, track and actor descriptions into WLD fragments. Each add method fills
 * a WldBody with the fields in file order, then hands it to WldWriter::addFragment, which returns
 * the new fragment's ID. A caller that links fragments by ID therefore adds the target first, for
 * example a track definition before the track that refers to it. Counts come from the containers,
 * but flags are written as given, so the caller must set the bits for optional data. Track frames
 * are recoded by encodeFrame on the way.
 */
#include "tools/assetkit/WldSkeletonWriter.h"

#include "core/wld/fragments/ActorDefFragment.h"
#include "core/wld/fragments/ActorFragment.h"
#include "core/wld/fragments/HierSpriteDefFragment.h"
#include "core/wld/fragments/HierSpriteFragment.h"
#include "core/wld/fragments/TrackDefFragment.h"
#include "core/wld/fragments/TrackFragment.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldGeometryWriter.h"
#include "tools/assetkit/WldWriter.h"

#include <cmath>

namespace {

// A component of a unit quaternion lies between -1 and 1, so it becomes at most 16384 in size and
// fits 16 bits.
const float ROTATION_STEPS = 16384.0f;
// A power of two, so that repeated halving ends at exactly 1.
const int FINEST_DIVISOR = 256;
// 360 / 512, so dividing 90 degrees by it gives 128.
const float DEGREES_PER_UNIT = 0.703125f;

} // namespace

void WldSkeletonWriter::encodeFrame(const BoneTransform &frame, qint16 values[8])
{
    vec4 q = frame.rotation;
    const float length = std::sqrt(vec4::dot(q, q));
    if (length > 0.0f) {
        // q and -q describe the same rotation, so the scaling to unit length also flips the sign
        // where w is negative. A zero quaternion skips this and is stored as four zeros, which
        // means no rotation.
        q = q * ((q.w < 0.0f ? -1.0f : 1.0f) / length);
    }
    values[0] = WldGeometryWriter::toFixed16(q.w, ROTATION_STEPS);
    values[1] = WldGeometryWriter::toFixed16(q.x, ROTATION_STEPS);
    values[2] = WldGeometryWriter::toFixed16(q.y, ROTATION_STEPS);
    values[3] = WldGeometryWriter::toFixed16(q.z, ROTATION_STEPS);
    // A stored scalar part of 0 means no rotation at all, so a half turn
    // keeps the smallest step instead.
    if (values[0] == 0 && length > 0.0f) {
        // A half turn about z, with w 0 and z 1, is thus stored as 1, 0, 0, 16384.
        values[0] = 1;
    }

    const vec3 &l = frame.location;
    const float largest = qMax(qMax(std::fabs(l.x), std::fabs(l.y)), std::fabs(l.z));
    int divisor = FINEST_DIVISOR;
    // One divisor serves all three coordinates, so the largest decides. If that is 200, 200 × 256
    // = 51200 is too big but 200 × 128 = 25600 fits, so 128 is used. The loop ends at 1 whatever
    // the size.
    while (divisor > 1 && largest * divisor > 32767.0f) {
        divisor /= 2;
    }
    values[4] = WldGeometryWriter::toFixed16(l.x, float(divisor));
    values[5] = WldGeometryWriter::toFixed16(l.y, float(divisor));
    values[6] = WldGeometryWriter::toFixed16(l.z, float(divisor));
    values[7] = qint16(divisor);
}

unsigned int WldSkeletonWriter::addHierSpriteDef(WldWriter &wld, const QString &name,
                                                 const HierSpriteDef &def)
{
    // The body gets the same writer it is added to below: a name reference is an offset into one
    // writer's string table and means nothing in another.
    WldBody body(&wld);
    body.u32(def.flags).u32(quint32(def.nodes.size()));
    def.ref.writeTo(body);
    if (def.flags & HierSpriteDefFragment::HAS_PARAMS) {
        body.u32(def.params[0]).u32(def.params[1]).u32(def.params[2]);
    }
    if (def.flags & HierSpriteDefFragment::HAS_BOUNDING_RADIUS) {
        body.f32(def.boundingRadius);
    }
    for (const Node &node : def.nodes) {
        body.nameRef(node.name).u32(node.flags);
        node.track.writeTo(body);
        node.mesh.writeTo(body);
        body.u32(quint32(node.children.size()));
        for (quint32 child : node.children) {
            body.u32(child);
        }
    }
    if (def.flags & HierSpriteDefFragment::HAS_SKINS) {
        body.u32(quint32(def.skins.size()));
        for (const WldRef &skin : def.skins) {
            skin.writeTo(body);
        }
        // The links have no count of their own, so exactly one must follow for each skin; surplus
        // links are dropped.
        for (int i = 0; i < def.skins.size(); ++i) {
            body.u32(i < def.skinLinks.size() ? def.skinLinks[i] : 0);
        }
    }
    return wld.addFragment(HierSpriteDefFragment::KIND, name, body);
}

unsigned int WldSkeletonWriter::addHierSprite(WldWriter &wld, const QString &name,
                                              const HierSprite &sprite)
{
    WldBody body(&wld);
    sprite.def.writeTo(body);
    body.u32(sprite.flags);
    return wld.addFragment(HierSpriteFragment::KIND, name, body);
}

unsigned int WldSkeletonWriter::addTrackDef(WldWriter &wld, const QString &name,
                                            const TrackDef &def)
{
    WldBody body(&wld);
    body.u32(def.flags).u32(quint32(def.frames.size()));
    // The divisor is picked frame by frame, so a distant location coarsens just its own frame.
    for (const BoneTransform &frame : def.frames) {
        qint16 values[8];
        encodeFrame(frame, values);
        for (qint16 value : values) {
            body.i16(value);
        }
    }
    return wld.addFragment(TrackDefFragment::KIND, name, body);
}

unsigned int WldSkeletonWriter::addTrack(WldWriter &wld, const QString &name, const Track &track)
{
    WldBody body(&wld);
    track.def.writeTo(body);
    body.u32(track.flags);
    if (track.flags & TrackFragment::HAS_PARAM) {
        body.u32(track.param);
    }
    return wld.addFragment(TrackFragment::KIND, name, body);
}

unsigned int WldSkeletonWriter::addActorDef(WldWriter &wld, const QString &name,
                                            const ActorDef &def)
{
    WldBody body(&wld);
    body.u32(def.flags);
    def.ref1.writeTo(body);
    // Both counts precede the second reference, while the lists they count come after it.
    body.u32(quint32(def.actions.size())).u32(quint32(def.models.size()));
    def.ref2.writeTo(body);
    for (const QVector<Level> &action : def.actions) {
        body.u32(quint32(action.size()));
        for (const Level &level : action) {
            body.u32(level.value).f32(level.param);
        }
    }
    for (const WldRef &model : def.models) {
        model.writeTo(body);
    }
    return wld.addFragment(ActorDefFragment::KIND, name, body);
}

unsigned int WldSkeletonWriter::addActor(WldWriter &wld, const QString &name, const Actor &actor)
{
    WldBody body(&wld);
    actor.def.writeTo(body);
    body.u32(actor.flags);
    actor.ref.writeTo(body);
    // The location stays in floats here, unlike in track frames. A rotation of (0, 0, 90) is
    // stored as 128, 0, 0.
    body.f32(actor.location.x).f32(actor.location.y).f32(actor.location.z);
    // The first stored angle is the one about z.
    body.f32(actor.rotation.z / DEGREES_PER_UNIT)
        .f32(actor.rotation.y / DEGREES_PER_UNIT)
        .f32(actor.rotation.x / DEGREES_PER_UNIT)
        .f32(actor.param);
    body.f32(actor.scale.x).f32(actor.scale.y);
    actor.lighting.writeTo(body);
    return wld.addFragment(ActorFragment::KIND, name, body);
}

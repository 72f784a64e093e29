/*
 * Reads a track's key frames as packed 16-bit values and converts each one to a floating-point
 * bone transform.
 */
#include "core/wld/fragments/TrackDefFragment.h"

#include "core/wld/fragments/FragmentBody.h"

#include <cmath>

namespace {

struct StoredFrame
{
    qint16 values[8];
};

} // namespace

TrackDefFragment::TrackDefFragment() {}

TrackDefFragment::~TrackDefFragment() {}

BoneTransform TrackDefFragment::decodeFrame(const qint16 values[8])
{
    BoneTransform frame;
    const float a = values[0], b = values[1], c = values[2], d = values[3];
    if (values[0] != 0) {
        const float length = std::sqrt(a * a + b * b + c * c + d * d);
        // w is stored first but goes last in the vec4: stored 16384, 0, 0, 16384 becomes about (0,
        // 0, 0.707, 0.707).
        frame.rotation = vec4(b / length, c / length, d / length, a / length);
    }
    if (values[7] != 0) {
        const float divisor = 1.0f / values[7];
        // Stored 512, 0, -256 with divisor 256 gives (2, 0, -1); a zero divisor keeps the default
        // location.
        frame.location = vec3(values[4] * divisor, values[5] * divisor, values[6] * divisor);
    }
    return frame;
}

bool TrackDefFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    quint32 count = 0;
    if (!reader->unpackFields("II", &flags, &count)) {
        return true;
    }
    QVector<StoredFrame> stored;
    body.readList("hhhhhhhh", count, stored);
    frames.reserve(stored.size());
    for (const StoredFrame &s : stored) {
        frames.append(decodeFrame(s.values));
    }
    return true;
}

// Skinned vertex stage: bone i is row i of a 2 × 256 float texture (translation, rotation).
attribute vec3 a_position;
attribute vec3 a_texCoords;
attribute vec4 a_color;
attribute float a_boneIndex;

uniform mat4 u_modelViewMatrix;
uniform mat4 u_projectionMatrix;
uniform int u_mapMaterialSlots;
uniform vec3 u_materialSlotMap[256];
uniform int u_slotBase;
uniform float u_fogStart;
uniform float u_fogEnd;
uniform float u_fogDensity;
uniform sampler2D u_bones;

varying vec3 v_texCoords;
varying vec3 v_color;
varying float v_texFactor;
varying float v_fogFactor;

// Hamilton product, scalar part last.
vec4 quatMultiply(vec4 a, vec4 b)
{
    return vec4(a.w * b.xyz + b.w * a.xyz + cross(a.xyz, b.xyz), a.w * b.w - dot(a.xyz, b.xyz));
}

// Vector part of q · (v, 0) · conj(q); q is not assumed to be a unit quaternion.
vec3 rotateByQuat(vec4 q, vec3 v)
{
    return quatMultiply(quatMultiply(q, vec4(v, 0.0)), vec4(-q.xyz, q.w)).xyz;
}

void main()
{
    vec3 p = a_position;
    // Bones outside the table keep the bind pose, as on the CPU path.
    if (a_boneIndex >= 0.0 && a_boneIndex < 256.0) {
        vec4 t = texture2DLod(u_bones, vec2(0.0, a_boneIndex) / vec2(2.0, 256.0), 0.0);
        vec4 q = texture2DLod(u_bones, vec2(1.0, a_boneIndex) / vec2(2.0, 256.0), 0.0);
        p = rotateByQuat(q, a_position) + t.xyz;
    }

    vec4 view = u_modelViewMatrix * vec4(p, 1.0);
    gl_Position = u_projectionMatrix * view;

    float base = a_texCoords.z - 1.0;
    if (u_mapMaterialSlots > 0) {
        // The table holds the window of 256 slots from u_slotBase on, the one of the group
        // being drawn; unassigned coordinates (0) would index slot -1.
        vec3 m = u_materialSlotMap[int(clamp(base - float(u_slotBase), 0.0, 255.0))];
        v_texCoords = vec3(a_texCoords.xy * m.xy, m.z - 1.0);
    } else {
        v_texCoords = vec3(a_texCoords.xy, base);
    }

    v_color = vec3(0.0);
    v_texFactor = 1.0;

    float d = abs(view.z / view.w);
    float f = (u_fogEnd - d) / (u_fogEnd - u_fogStart);
    v_fogFactor = u_fogDensity > 0.0 ? 1.0 - clamp(f, 0.0, 1.0) : 0.0;
}

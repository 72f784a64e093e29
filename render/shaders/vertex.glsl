// Basic vertex stage: unskinned (or CPU-skinned) geometry with the debug lighting modes.
const int NO_LIGHTING = 0;
const int BAKED_LIGHTING = 1;
const int DEBUG_VERTEX_COLOR = 2;
const int DEBUG_TEX_FACTOR = 3;
const int DEBUG_DIFFUSE = 4;

attribute vec3 a_position;
attribute vec3 a_texCoords;
attribute vec4 a_color;

uniform mat4 u_modelViewMatrix;
uniform mat4 u_projectionMatrix;
uniform int u_mapMaterialSlots;
uniform vec3 u_materialSlotMap[256];
uniform int u_slotBase;
uniform int u_lightingMode;
uniform float u_fogStart;
uniform float u_fogEnd;
uniform float u_fogDensity;

varying vec3 v_texCoords;
varying vec3 v_color;
varying float v_texFactor;
varying float v_fogFactor;

void main()
{
    vec4 view = u_modelViewMatrix * vec4(a_position, 1.0);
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

    if (u_lightingMode == DEBUG_VERTEX_COLOR) {
        v_color = a_color.rgb;
        v_texFactor = 0.0;
    } else if (u_lightingMode == DEBUG_TEX_FACTOR) {
        v_color = vec3(a_color.a);
        v_texFactor = 0.0;
    } else {
        v_color = vec3(0.0);
        v_texFactor = 1.0;
    }

    float d = abs(view.z / view.w);
    float f = (u_fogEnd - d) / (u_fogEnd - u_fogStart);
    v_fogFactor = u_fogDensity > 0.0 ? 1.0 - clamp(f, 0.0, 1.0) : 0.0;
}

#version 140
// The basic vertex stage for many placed copies of one mesh in one draw: each instance brings
// its model-view matrix and where its baked colours start in the colour buffer.
const int DEBUG_VERTEX_COLOR = 2;
const int DEBUG_TEX_FACTOR = 3;
// An instance colour base of -1 reads the vertex's own colour, this one none.
const int NO_COLORS = -2;

in vec3 a_position;
in vec3 a_texCoords;
in vec4 a_color;
in mat4 a_modelViewMatrix;
in int a_colorBase;

uniform mat4 u_projectionMatrix;
uniform int u_mapMaterialSlots;
uniform vec3 u_materialSlotMap[256];
uniform int u_slotBase;
uniform int u_lightingMode;
uniform float u_fogStart;
uniform float u_fogEnd;
uniform float u_fogDensity;
uniform samplerBuffer u_instanceColors;

out vec3 v_texCoords;
out vec3 v_color;
out float v_texFactor;
out float v_fogFactor;

void main()
{
    vec4 view = a_modelViewMatrix * vec4(a_position, 1.0);
    gl_Position = u_projectionMatrix * view;

    float base = a_texCoords.z - 1.0;
    if (u_mapMaterialSlots > 0) {
        // As in the basic stage: the window of 256 slots of the group being drawn.
        vec3 m = u_materialSlotMap[int(clamp(base - float(u_slotBase), 0.0, 255.0))];
        v_texCoords = vec3(a_texCoords.xy * m.xy, m.z - 1.0);
    } else {
        v_texCoords = vec3(a_texCoords.xy, base);
    }

    // The colour of a vertex sits at the instance's base plus the vertex's index in the buffer,
    // as the per-object path points the colour attribute at it. An object without colours
    // reads the attribute's default, as the per-object path leaves it disabled.
    vec4 color = a_color;
    if (a_colorBase >= 0)
        color = texelFetch(u_instanceColors, a_colorBase + gl_VertexID);
    else if (a_colorBase == NO_COLORS)
        color = vec4(0.0, 0.0, 0.0, 1.0);

    if (u_lightingMode == DEBUG_VERTEX_COLOR) {
        v_color = color.rgb;
        v_texFactor = 0.0;
    } else if (u_lightingMode == DEBUG_TEX_FACTOR) {
        v_color = vec3(color.a);
        v_texFactor = 0.0;
    } else {
        v_color = vec3(0.0);
        v_texFactor = 1.0;
    }

    float d = abs(view.z / view.w);
    float f = (u_fogEnd - d) / (u_fogEnd - u_fogStart);
    v_fogFactor = u_fogDensity > 0.0 ? 1.0 - clamp(f, 0.0, 1.0) : 0.0;
}

#extension GL_EXT_texture_array : enable

uniform int u_has_texture;
uniform sampler2DArray u_material_texture;
uniform vec4 u_fogColor;

varying vec3 v_texCoords;
varying vec3 v_color;
varying float v_texFactor;
varying float v_fogFactor;

void main()
{
    vec4 colour;
    if (u_has_texture != 0) {
        vec4 c = texture2DArray(u_material_texture, v_texCoords, 0.0);
        if (c.a == 0.0)
            discard;
        colour = vec4(v_color + c.rgb * v_texFactor, c.a);
    } else {
        colour = vec4(v_color, 1.0);
    }
    gl_FragColor = mix(colour, u_fogColor, v_fogFactor);
}

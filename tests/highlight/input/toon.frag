#version 130
uniform sampler2DRect ramp;
uniform sampler1DShadow shadowMap;
in vec3 normal;
out vec4 fragColour;

void main()
{
    float intensity = dot(normalize(gl_LightSource[0].position.xyz), normalize(normal));
    vec4 colour = texture2DRect(ramp, vec2(intensity * 255.0, 0.5));
    colour *= shadow1D(shadowMap, gl_TexCoord[0].xyz).r;
    fragColour = mix(colour, gl_Fog.color, noise1(gl_FragCoord.x)); /* fog */
    gl_FragDepth = gl_FragCoord.z;
}

// Per-pixel Phong lighting for OpenGL ES 2.0
#ifdef GL_ES
precision mediump float;
#endif

uniform sampler2D uDiffuse;   // base colour
uniform vec3 uLightDir;
uniform lowp vec4 uTint;
varying highp vec2 vTexCoord;
varying vec3 vNormal;

/* The specular term uses a fixed exponent;
   a material texture would be better. */
const float kShininess = 32.0;

float specular(vec3 n, vec3 l, vec3 v)
{
    vec3 h = normalize(l + v);
    return pow(max(dot(n, h), 0.0), kShininess);
}

void main()
{
    vec3 n = normalize(vNormal);
    float diffuse = clamp(dot(n, -uLightDir), .0, 1.);
    vec4 base = texture2D(uDiffuse, vTexCoord) * uTint;
    gl_FragColor = vec4(base.rgb * diffuse + specular(n, -uLightDir, vec3(0.0, 0.0, 1.0)), base.a);
    if (gl_FragColor.a < 0.5) discard; /* alpha test */ gl_FragColor.a = 1e5;
}

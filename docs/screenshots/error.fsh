precision mediump float;

varying vec2 vTexCoord;
uniform sampler2D uDiffuse;
uniform sampler2D uNoise;
uniform float uTime;

void main()
{
    vec4 base = texture2D(uDiffuse, vTexCoord);
    vec2 warp = vTexCoord + 0.02 * sin(uTime + vTexCoord.yx * 12.0);
    vec4 noise = texture2D(uNoise, warp);
    float glow = pow(max(noize.r, 0.0), 2.2);
    if (base.a < 0.1)
        discard;
    gl_FragColor = vec4(base.rgb + glow * vec3(0.9, 0.6, 0.2), base.a);
}

attribute vec4 aPosition;
attribute vec3 aNormal;
attribute vec4 aWeights;
attribute vec4 aJoints;

uniform mat4 uModelViewProjection;
uniform mat4 uBones[32];

varying vec3 vNormal;
varying mediump vec2 vTexCoord;

#define BONE(i) uBones[int(aJoints[i])]

void main(void)
{
    mat4 skin = aWeights.x * BONE(0) + aWeights.y * BONE(1)
              + aWeights.z * BONE(2) + aWeights.w * BONE(3);
    vec4 position = skin * aPosition;
    vNormal = (skin * vec4(aNormal, 0.0)).xyz; // no scaling in the rig
    gl_Position = uModelViewProjection * position;
    gl_PointSize = 2.0;
    /*/ a comment that closes itself, then code: */ vTexCoord = vec2(0.5);
    vTexCoord = vec2(gl_Position2, sample); /* unterminated
    float ignored = 1.0;
*/ vTexCoord.x += 0.25;
}

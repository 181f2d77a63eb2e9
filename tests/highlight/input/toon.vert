#version 120
// Desktop GLSL vertex shader with the fixed-function inputs
varying vec3 normal;
varying vec4 eyePosition;

void main()
{
    normal = normalize(gl_NormalMatrix * gl_Normal);
    eyePosition = gl_ModelViewMatrix * gl_Vertex;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
    gl_FrontColor = gl_Color;
    layout(location = 0) in vec3 unused; // row_major mat2x3 dvec4
}

// The sky cones around the camera. c0-c3 sky to clip space, c4 (camera x, 0.02 x camera height,
// camera z, 0.5).
vs_3_0
dcl_position v0
dcl_texcoord0 v1
dcl_position o0
dcl_texcoord0 o1
dcl_texcoord1 o2
def c20, 0, 1, 0, 0
mov r0.xyz, v0.xyz
mov r0.w, c20.y
dp4 o0.x, r0, c0
dp4 o0.y, r0, c1
dp4 o0.z, r0, c2
dp4 o0.w, r0, c3
// the direction from the eye, kept whole for the pixel's own elevation
mov o1.xyz, v0.xyz
mov o1.w, v1.x
mov o2, c4

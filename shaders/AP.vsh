// The runway strips, in world coordinates. c0-c3 world to clip space through the runway
// projection, c5 the camera and 0.02 x its height in w, c6-c9 world to shadow-texture coordinates.
vs_3_0
dcl_position v0
dcl_texcoord0 v1
dcl_position o0
dcl_texcoord0 o1
dcl_texcoord1 o2
dcl_texcoord2 o3
def c20, 0, 1, 0.0039215686, 0
def c21, 0.5, 0.589, 0.001, 0
mov r0.xyz, v0.xyz
mov r0.w, c20.y
dp4 o0.x, r0, c0
dp4 o0.y, r0, c1
dp4 o0.z, r0, c2
dp4 o0.w, r0, c3
mov o1.xy, v1.xy
mov o1.zw, v0.xz
// haze distance and the camera's height for the fog table
add r1.xyz, r0.xyz, -c5.xyz
dp3 r1.w, r1.xyz, r1.xyz
rsq r1.w, r1.w
rcp r1.w, r1.w
mul o2.x, r1.w, c20.z
mov o2.y, c5.w
// the sky's elevation coordinate toward the point, for the haze colour
max r2.x, r1.w, c21.z
rcp r2.x, r2.x
mul r2.x, r1.y, r2.x
mad o2.z, r2.x, c21.y, c21.x
mov o2.w, c20.y
dp4 o3.x, r0, c6
dp4 o3.y, r0, c7
mov o3.zw, c20.xy

// The aircraft, lit in the part's own space.
// c0-c3 part to clip space, c4 direction toward the sun, c5 sun colour, c6 ambient colour,
// c7 highlight colour, c8 the eye.
vs_3_0
dcl_position v0
dcl_normal v1
dcl_texcoord0 v2
dcl_position o0
dcl_texcoord0 o1
dcl_texcoord1 o2
dcl_texcoord2 o3
def c20, 0, 1, 40, 0.18
def c21, 0.55, 0.7, 1.0, 0.35
dp4 o0.x, v0, c0
dp4 o0.y, v0, c1
dp4 o0.z, v0, c2
dp4 o0.w, v0, c3
mov o1.xy, v2.xy
// n.l, with a little wrap so the shaded side is not flat
nrm r1.xyz, v1
dp3 r0.x, r1, c4
max r0.x, r0.x, c20.x
mad r2.xyz, c5.xyz, r0.x, c6.xyz
// sky light from above: up-facing surfaces get a cool fill
mad r0.w, r1.y, c20.w, c20.w
mad r2.xyz, c21.xyz, r0.w, r2
// highlight toward the eye (Blinn)
add r3.xyz, c8.xyz, -v0.xyz
nrm r4.xyz, r3
add r5.xyz, r4, c4
nrm r6.xyz, r5
dp3 r0.y, r1, r6
max r0.y, r0.y, c20.x
pow r0.z, r0.y, c20.z
mul r7.xyz, c7.xyz, r0.z
// a faint rim where the surface turns away from the eye
dp3 r0.w, r1, r4
add r0.w, c20.y, -r0.w
mul r0.w, r0.w, r0.w
mul r0.w, r0.w, c21.w
mad r7.xyz, c21.xyz, r0.w, r7
mov o2.xyz, r2
mov o2.w, c20.y
mov o3.xyz, r7
mov o3.w, c20.y

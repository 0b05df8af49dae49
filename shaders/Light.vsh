// Glide-path lights: camera-facing squares in world coordinates. c0-c3 world to clip space through
// the runway projection; v1 the corner (-1 or 1 on each axis), v2 the light's colour.
vs_3_0
dcl_position v0
dcl_texcoord0 v1
dcl_texcoord1 v2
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
mov o1.xy, v1.xy
mov o1.zw, c20.xx
mov o2, v2

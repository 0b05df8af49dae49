// Screen sprite through a window of its texture: uv * c0.z + c0.xy.
vs_3_0
dcl_position v0
dcl_texcoord0 v1
dcl_position o0
dcl_texcoord0 o1
def c10, 0, 1, 0, 0
mov o0.xy, v0.xy
mov o0.zw, c10.xy
mad o1.xy, v1.xy, c0.z, c0.xy

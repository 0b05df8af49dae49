// Screen sprite: the position arrives in clip space.
vs_3_0
dcl_position v0
dcl_texcoord0 v1
dcl_position o0
dcl_texcoord0 o1
def c10, 0, 1, 0, 0
mov o0.xy, v0.xy
mov o0.zw, c10.xy
mov o1.xy, v1.xy

// The terrain disc. Each grid point takes its height from the land texture, read in this stage
// at the texel of its world grid point, so the drawn ground meets the height queries exactly.
// c0-c3 grid-local to clip space, c4 grid offset (x, 0, z, 1), c5 camera relative to the offset
// and 0.02 x camera height in w. (c6-c9, grid-local to shadow-texture coordinates, are set for the
// runways' programs; the ground's pixel stage finds its shadow from its own constants.)
// The land image's colour channels (rock, grass, sunlight) travel to the pixel stage with it;
// the sunlight is baked, so no normal is needed here.
// Two output registers in all: a software renderer sets up every triangle's inputs on the
// drawing thread, at a cost that grows with each register the pixel stage reads.
vs_3_0
dcl_position v0
dcl_position o0
dcl_texcoord0 o1
dcl_texcoord1 o2
dcl_2d s0
def c20, 0.00048828125, 0.000244140625, 50, 1
def c21, 0, 1, 0.0039215686, 0
def c22, 0.5, 0.589, 0.001, 0
// the world grid point and the texel that holds it
add r0.xy, v0.xy, c4.xz
mad r1.xy, r0.xy, c20.x, c20.y
mov r1.zw, c21.xx
texldl r2, r1, s0
// the lifted point
mov r11.x, v0.x
mul r11.y, r2.w, c20.z
mov r11.z, v0.y
mov r11.w, c21.y
dp4 o0.x, r11, c0
dp4 o0.y, r11, c1
dp4 o0.z, r11, c2
dp4 o0.w, r11, c3
// distance for the haze
add r12.xyz, r11.xyz, -c5.xyz
dp3 r12.w, r12.xyz, r12.xyz
rsq r12.w, r12.w
rcp r12.w, r12.w
// the grid-local position (the pixel stage adds the offset for the ground textures and finds the
// shadow from it), the distance, and in w the sky's elevation coordinate toward the point
// (0.5 + 0.589 x the sine of its elevation, as the sky program takes it), for the haze colour
mov o1.xy, v0.xy
mul o1.z, r12.w, c21.z
max r13.x, r12.w, c22.z
rcp r13.x, r13.x
mul r13.x, r12.y, r13.x
mad o1.w, r13.x, c22.y, c22.x
// masks of the land image, and the height in alpha
mov o2, r2

#pragma once
// The renderer's GLSL ES 3.00 programs.

namespace render::shaders {

// Lit, fogged, instanced meshes: one directional light, soft sky/ground ambient and distance
// fog, all per vertex (the software rasterizer is fill bound: a pixel only interpolates a colour).
inline const char* kMeshVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iTint;
uniform mat4 uViewProj;
uniform vec3 uLightDir;     // direction the light travels
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFogColor;
uniform vec3 uCamPos;
uniform vec2 uFog;          // start, end
out vec4 vColor;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 wp = m * vec4(aPos, 1.0);
  vec3 n = normalize(mat3(m) * aNormal);
  float diffuse = max(dot(n, -uLightDir), 0.0);
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, 0.5 + 0.5 * n.y);
  vec4 base = aColor * iTint;
  // Fog per vertex too: the art cuts long faces into pieces short enough that the distance
  // varies almost linearly across each, and a pixel then costs one interpolated colour.
  float fog = clamp((distance(wp.xyz, uCamPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  vColor = vec4(mix(base.rgb * (ambient + uLightColor * diffuse), uFogColor, fog * fog), base.a);
  gl_Position = uViewProj * wp;
}
)";

inline const char* kMeshFS = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
}
)";

// Soft blob shadows on the ground: every corner of every shadow's quad worked out on the CPU and
// drawn in one plain draw (a software rasterizer's vertex stage pays a fixed price per instance).
inline const char* kShadowVS = R"(#version 300 es
layout(location = 0) in vec4 aGroundCorner;  // x, z on the ground; the quad's corner, -1..1
layout(location = 1) in float aAlpha;        // strength
uniform mat4 uViewProj;
uniform float uGroundY;
out vec2 vLocal;
out float vAlpha;
void main() {
  vLocal = aGroundCorner.zw;
  vAlpha = aAlpha;
  gl_Position = uViewProj * vec4(aGroundCorner.x, uGroundY, aGroundCorner.y, 1.0);
}
)";

inline const char* kShadowFS = R"(#version 300 es
precision mediump float;
in vec2 vLocal;
in float vAlpha;
out vec4 fragColor;
void main() {
  float d = length(vLocal);
  float a = (1.0 - smoothstep(0.45, 1.0, d)) * vAlpha;
  fragColor = vec4(0.08, 0.1, 0.18, a);
}
)";

// Camera-facing particles: soft round dots, instanced.
inline const char* kParticleVS = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec2 vLocal;
out vec4 vColor;
void main() {
  vLocal = aCorner;
  vColor = iColor;
  vec3 p = iPosSize.xyz + (uCamRight * aCorner.x + uCamUp * aCorner.y) * iPosSize.w;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

inline const char* kParticleFS = R"(#version 300 es
precision mediump float;
in vec2 vLocal;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float d = length(vLocal);
  float a = 1.0 - smoothstep(0.35, 1.0, d);
  fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Interface quads: textured by the atlas (glyphs, sprites, a white texel for plain colour).
inline const char* kUiVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uTransform;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uTransform * vec4(aPos, 1.0);
}
)";

inline const char* kUiFS = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
  vec4 t = texture(uAtlas, vUv);  // premultiplied
  fragColor = vec4(t.rgb * vColor.rgb, t.a) * vColor.a;
}
)";

// Plain interface quads (the white texel): the colour alone, premultiplied like the atlas.
inline const char* kUiPlainFS = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vec4(vColor.rgb * vColor.a, vColor.a);
}
)";

}  // namespace render::shaders

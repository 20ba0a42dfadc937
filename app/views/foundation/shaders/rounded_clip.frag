#version 440

// The source texture with its corners cut round, antialiased over one pixel.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;    // the item's size, in the same pixels as the radius
    float radius;
};

layout(binding = 1) uniform sampler2D source;

void main()
{
    vec2 point = qt_TexCoord0 * size;
    vec2 half_size = size * 0.5;
    float r = min(radius, min(half_size.x, half_size.y));
    // Signed distance to the rounded rectangle: negative inside.
    vec2 corner = abs(point - half_size) - (half_size - vec2(r));
    float distance = length(max(corner, 0.0)) + min(max(corner.x, corner.y), 0.0) - r;
    float coverage = clamp(0.5 - distance, 0.0, 1.0);
    fragColor = texture(source, qt_TexCoord0) * coverage * qt_Opacity;
}

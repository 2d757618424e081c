// What stands fixed on the window over the drawing, drawn in the same frame: the cut/fill
// map's legend (a colour bar with its values in metres, cut above, fill below), a scale
// bar in metres that follows the zoom, and a north arrow when the grid is turned.
#pragma once

#include <map>
#include <string>

class TGLBitmapFont;

// Texts beyond the bitmap font's characters (the legend's 挖 and 填), each kept as a
// texture of its own in the current context.
class TCaptionTextures {
public:
    struct TCaption {
        unsigned Texture = 0;
        int Width = 0, Height = 0, Ascent = 0;
    };
    ~TCaptionTextures() = default;
    const TCaption& Get(const std::string& utf8);
    // Deletes the textures in the current context.
    void Release();
    // The context, and the textures with it, are gone.
    void Forget() { Captions.clear(); }

private:
    std::map<std::string, TCaption> Captions;
};

// The length of the scale bar in metres: 1, 2 or 5 times a power of ten, whose pixels lie
// between about 60 and 150 at the given metres a pixel.
double ScaleBarMetres(double metresPerPixel);

// Each inside a TWindowPixels scope of width x height pixels.
void DrawMapLegend(const TGLBitmapFont& font, TCaptionTextures& captions, double range, int width,
                   int height);
void DrawScaleBar(const TGLBitmapFont& font, double metresPerPixel, int width, int height);
void DrawNorthArrow(const TGLBitmapFont& font, double degrees, int width, int height);

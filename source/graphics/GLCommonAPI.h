// The window binding of the drawing: the OpenGL surface it asks for and the bitmap font
// its texts are drawn with (display lists for the character codes 0 … 254 at list 100,
// a texture of the same glyphs for drawing many texts in one pass, and the pixel extents
// of texts in that font).
#pragma once

#include <QFont>
#include <QSurfaceFormat>
#include <array>
#include <string>
#include <string_view>

// Double-buffered RGBA with alpha and a depth buffer, on a compatibility profile: the
// drawing uses the fixed-function pipeline. The fills blend against the destination's
// alpha, so the alpha channel is needed.
QSurfaceFormat DrawingSurfaceFormat();
// Makes it the default; to be called before the application object exists.
void UseDrawingSurfaceFormat();

// Whether this platform gives OpenGL contexts at all (a headless one may not). Needs the
// application object.
bool OpenGLAvailable();

// A text as the bytes the font's display lists are called with: Latin-1, anything beyond
// code 254 as '?'.
std::string ToFontBytes(std::string_view utf8);

class TGLBitmapFont {
public:
    static constexpr unsigned ListBase = 100;
    static constexpr int CharCount = 255;

    // The drawing's own font: a small sans serif without antialiasing.
    static QFont DrawingFont();

    explicit TGLBitmapFont(const QFont& font = DrawingFont());
    TGLBitmapFont(const TGLBitmapFont&) = delete;
    TGLBitmapFont& operator=(const TGLBitmapFont&) = delete;

    // Width in pixels of font bytes, the advance the display lists move by.
    int TextWidth(std::string_view bytes) const;
    int LineHeight() const { return Height; }
    int Ascent() const { return FontAscent; }
    int Descent() const { return FontDescent; }

    // Creates the lists ListBase … ListBase + 254 and the glyph texture in the current
    // context and sets the list base; those of an earlier build there are released first.
    void Build();
    // The glyph texture, 0 before Build.
    unsigned GlyphTexture() const { return Texture; }
    // Inside glBegin (GL_QUADS) with the glyph texture bound, in a projection of window
    // pixels: the text with the left end of its baseline at pixel (x, y), y from the
    // bottom. The texture's alpha holds the glyphs; the colour is the current one.
    void EmitText(int x, int y, std::string_view bytes) const;
    // Deletes the lists in the current context.
    void Release();
    bool Built() const { return IsBuilt; }
    // The context that held the lists is gone, and the lists with it.
    void Forget()
    {
        IsBuilt = false;
        Texture = 0;
    }

private:
    QFont Font;
    std::array<int, CharCount> Advances{};
    int Height = 0;
    int FontAscent = 0;
    int FontDescent = 0;
    bool IsBuilt = false;
    unsigned Texture = 0;
    // Each glyph's image in the texture: its width in pixels and its texture corners.
    struct TGlyph {
        int Width = 0;
        float S0 = 0, T0 = 0, S1 = 0, T1 = 0;
    };
    std::array<TGlyph, CharCount> Glyphs{};
};

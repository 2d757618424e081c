// Drawing in window pixels over a frame: a projection of the viewport's pixels (y from the
// bottom) without depth testing, and texts gathered during the frame and drawn together
// from the font's glyph texture, one primitive for all of them.
#pragma once

#include <string>
#include <vector>

class TGLBitmapFont;

struct TOverlayColour {
    float R = 1, G = 1, B = 1;
};

// While it lives, primitives are in window pixels of the viewport: (0, 0) its lower left
// corner. Everything it changes is restored when it goes.
class TWindowPixels {
public:
    TWindowPixels(int width, int height);
    ~TWindowPixels();
    TWindowPixels(const TWindowPixels&) = delete;
    TWindowPixels& operator=(const TWindowPixels&) = delete;
};

class TTextBatch {
public:
    void Clear() { Texts.clear(); }
    bool Empty() const { return Texts.empty(); }
    // The text's baseline starts at window pixel (x, y), y from the bottom; bytes are the
    // font's.
    void Add(int x, int y, std::string bytes, TOverlayColour colour);
    // All texts, inside a TWindowPixels scope.
    void Draw(const TGLBitmapFont& font) const;

private:
    struct TText {
        int X, Y;
        std::string Bytes;
        TOverlayColour Colour;
    };
    std::vector<TText> Texts;
};

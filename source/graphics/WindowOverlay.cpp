/*
 * TWindowPixels saves the enable, colour, depth, texture, line and current attributes and both
 * matrices, then restores them when destroyed, so drawing in between is in window pixels from the
 * bottom left. TTextBatch gathers texts and draws them in one quad batch with the font's glyph
 * texture.
 */
#include "WindowOverlay.h"

#include <GL/gl.h>

#include "GLCommonAPI.h"

TWindowPixels::TWindowPixels(int width, int height)
{
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT |
                 GL_LINE_BIT | GL_CURRENT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
}

TWindowPixels::~TWindowPixels()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

void TTextBatch::Add(int x, int y, std::string bytes, TOverlayColour colour)
{
    Texts.push_back({x, y, std::move(bytes), colour});
}

void TTextBatch::Draw(const TGLBitmapFont& font) const
{
    if (Texts.empty() || font.GlyphTexture() == 0)
        return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, font.GlyphTexture());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // The glyphs are all or nothing, as the bitmaps are.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    glBegin(GL_QUADS);
    for (const TText& text : Texts) {
        // Only per-vertex calls such as glColor may sit between glBegin and glEnd, so each text's
        // colour is set here and EmitText must emit vertices only.
        glColor3f(text.Colour.R, text.Colour.G, text.Colour.B);
        font.EmitText(text.X, text.Y, text.Bytes);
    }
    glEnd();
    glDisable(GL_ALPHA_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

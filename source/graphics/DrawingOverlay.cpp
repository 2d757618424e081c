/*
 * Draws the window-fixed overlay in window pixels, with y growing upwards. Each block first lays
 * down a dark translucent panel, then draws its bars and ticks in immediate mode and its numbers
 * through the bitmap font. The legend hangs from the top-right corner, the scale bar sits in the
 * bottom-left and the north arrow in the top-left, each Margin pixels from the edges. Texts the
 * bitmap font lacks are rendered once by Qt into textures cached in TCaptionTextures. Every call
 * that measures or draws them therefore needs the context that holds those textures to be current.
 */
#include "DrawingOverlay.h"

#include <GL/gl.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "CutFillColourMap.h"
#include "DecimalText.h"
#include "GLCommonAPI.h"
#include "WindowOverlay.h"

namespace {

// Gap in pixels between each overlay block and the window edges.
constexpr int Margin = 10;

// A dark panel behind a block of the overlay, so that it reads over any colour.
void Panel(int x0, int y0, int x1, int y1)
{
    // Blending is switched on only around the panel's rectangle; an alpha of 0.85 lets a trace of
    // the drawing show through.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0, 0, 0, 0.85f);
    glRecti(x0, y0, x1, y1);
    glDisable(GL_BLEND);
}

void Text(const TGLBitmapFont& font, int x, int y, const std::string& text,
          TOverlayColour colour = {})
{
    TTextBatch batch;
    batch.Add(x, y, ToFontBytes(text), colour);
    batch.Draw(font);
}

void Caption(TCaptionTextures& captions, const std::string& text, int x, int y)
{
    const auto& caption = captions.Get(text);
    // A caption without a texture is skipped rather than drawn as a blank quad.
    if (caption.Texture == 0)
        return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, caption.Texture);
    // White modulated by the texture keeps the texture's alpha, and the alpha test keeps only
    // texels above 0.5, so the caption draws as full white or nothing without blending.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    glColor3f(1, 1, 1);
    // y is the caption's baseline: the quad starts Height − Ascent pixels below it so that
    // descenders fall under the line.
    const int bottom = y - (caption.Height - caption.Ascent);
    glBegin(GL_QUADS);
    // The image's top row was uploaded first and lies at t = 0, so the quad's bottom edge takes t
    // = 1.
    glTexCoord2f(0, 1);
    glVertex2i(x, bottom);
    glTexCoord2f(1, 1);
    glVertex2i(x + caption.Width, bottom);
    glTexCoord2f(1, 0);
    glVertex2i(x + caption.Width, bottom + caption.Height);
    glTexCoord2f(0, 0);
    glVertex2i(x, bottom + caption.Height);
    glEnd();
    glDisable(GL_ALPHA_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

std::string Metres(double value)
{
    // Rounding to a millionth first drops floating noise, so a sum such as 0.1 + 0.2 reaches
    // FormatGeneral as 0.3.
    return FormatGeneral(std::round(value * 1e6) / 1e6) + " m";
}

}  // namespace

const TCaptionTextures::TCaption& TCaptionTextures::Get(const std::string& utf8)
{
    // std::map keeps its nodes in place, so the returned reference stays valid while later
    // captions are added, until Release or Forget clears the map.
    auto found = Captions.find(utf8);
    if (found != Captions.end())
        return found->second;
    QFont font = TGLBitmapFont::DrawingFont();
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    TCaption caption;
    // One pixel of room on each side of the advance, since the text is drawn from x = 1. The
    // minimum of 1 keeps an empty text from making a zero-sized image.
    caption.Width = std::max(1, metrics.horizontalAdvance(text) + 2);
    caption.Height = std::max(1, metrics.height());
    caption.Ascent = metrics.ascent();
    QImage image(caption.Width, caption.Height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(1, caption.Ascent, text);
    }
    // RGBA8888 gives the byte order that GL_RGBA with GL_UNSIGNED_BYTE expects, and its four-byte
    // pixels always meet an unpack alignment of 4.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, caption.Width, caption.Height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.constBits());
    glBindTexture(GL_TEXTURE_2D, 0);
    caption.Texture = texture;
    return Captions.emplace(utf8, caption).first->second;
}

void TCaptionTextures::Release()
{
    // The textures' context must be current; the map is emptied either way, so the next Get
    // renders afresh.
    for (auto& [text, caption] : Captions) {
        GLuint texture = caption.Texture;
        if (texture != 0)
            glDeleteTextures(1, &texture);
    }
    Captions.clear();
}

double ScaleBarMetres(double metresPerPixel)
{
    // Zero, negative, NaN and infinite inputs give 0, which DrawScaleBar takes as no bar.
    if (!(metresPerPixel > 0) || !std::isfinite(metresPerPixel))
        return 0;
    // The first of 1, 2, 5 x 10^k that reaches 60 pixels.
    double power = std::pow(10.0, std::floor(std::log10(60 * metresPerPixel)));
    // For 0.37 m a pixel: 60 × 0.37 = 22.2, so power starts at 10. Then 10 m is 27 pixels and 20 m
    // is 54, while 50 m is 135 pixels and is returned.
    for (;;) {
        for (double step : {1.0, 2.0, 5.0})
            if (step * power / metresPerPixel >= 60)
                return step * power;
        power *= 10;
    }
}

void DrawMapLegend(const TGLBitmapFont& font, TCaptionTextures& captions, double range, int width,
                   int height)
{
    const int barWidth = 14;
    // A quarter of the window height, kept between 80 and 180 pixels; a window 600 pixels high
    // gives 150.
    const int barHeight = std::clamp(height / 4, 80, 180);
    const int labelWidth = font.TextWidth(ToFontBytes(Metres(range))) + 4;
    const int boxWidth = 8 + barWidth + 6 + std::max(labelWidth, 30) + 4;
    // Measuring 挖 also renders and caches it. 填 has the same height, since both images are the
    // font's full height.
    const int captionHeight = captions.Get("挖").Height;
    const int boxHeight = barHeight + 2 * captionHeight + 16;
    // Since y grows upwards, y1 is the panel's top edge.
    const int x1 = width - Margin;
    const int x0 = x1 - boxWidth;
    const int y1 = height - Margin;
    const int y0 = y1 - boxHeight;
    Panel(x0, y0, x1, y1);
    const int barX = x0 + 8;
    const int barTop = y1 - captionHeight - 8;
    const int barBottom = barTop - barHeight;
    // Cut at the top, fill at the bottom, zero in the middle; in steps fine enough that
    // the bar looks continuous.
    constexpr int Steps = 64;
    glBegin(GL_QUAD_STRIP);
    // Row k takes the colour of −range + 2·range·k/64, so the top row shows −range and the bottom
    // one +range; with range 2, k = 16 shows −1.
    for (int k = 0; k <= Steps; ++k) {
        const double height_ = -range + 2 * range * k / Steps;
        const TMapColour c = CutFillColour(height_, range);
        glColor3ub(c.R, c.G, c.B);
        const double y = barTop - static_cast<double>(barHeight) * k / Steps;
        glVertex2d(barX, y);
        glVertex2d(barX + barWidth, y);
    }
    glEnd();
    Caption(captions, "挖", barX, barTop + 4);
    Caption(captions, "填", barX, barBottom - captionHeight + 2);
    // Five values: both ends, halves and zero, with ticks.
    glColor3f(1, 1, 1);
    glBegin(GL_LINES);
    // Ticks at quarters of the bar, by integer division: a bar of 150 gives 0, 37, 75, 112 and 150
    // pixels down.
    for (int k = 0; k <= 4; ++k) {
        const int y = barTop - barHeight * k / 4;
        glVertex2i(barX + barWidth, y);
        glVertex2i(barX + barWidth + 4, y);
    }
    glEnd();
    TTextBatch labels;
    for (int k = 0; k <= 4; ++k) {
        // Labels show magnitudes: k = 0 and 4 give range, 1 and 3 give half of it, and the middle
        // one is written as 0.
        const double value = std::fabs(range * (k - 2) / 2.0);
        const int y = barTop - barHeight * k / 4 - (font.Ascent() - font.Descent()) / 2;
        labels.Add(barX + barWidth + 7, y, ToFontBytes(k == 2 ? std::string("0") : Metres(value)),
                   {1, 1, 1});
    }
    labels.Draw(font);
}

void DrawScaleBar(const TGLBitmapFont& font, double metresPerPixel, int, int)
{
    const double metres = ScaleBarMetres(metresPerPixel);
    if (!(metres > 0))
        return;
    // Bar length in pixels: 50 m at 0.37 m a pixel gives lround(135.1) = 135.
    const int length = static_cast<int>(std::lround(metres / metresPerPixel));
    const std::string label = Metres(metres);
    const int x0 = Margin;
    const int y0 = Margin;
    const int boxWidth = std::max(length, font.TextWidth(ToFontBytes(label))) + 16;
    const int boxHeight = font.LineHeight() + 18;
    Panel(x0, y0, x0 + boxWidth, y0 + boxHeight);
    const int barX = x0 + 8;
    const int barY = y0 + 7;
    // Two halves in white and black, as on a map.
    glColor3f(1, 1, 1);
    // Both halves split at length / 2, so an odd length leaves the extra pixel in the dark half.
    glRecti(barX, barY, barX + length / 2, barY + 4);
    glColor3f(0.3f, 0.3f, 0.3f);
    glRecti(barX + length / 2, barY, barX + length, barY + 4);
    glColor3f(1, 1, 1);
    glBegin(GL_LINES);
    // Ticks at both ends and the middle reach 2 pixels below and 3 above the 4-pixel bar; the
    // label's baseline sits just over them.
    for (int x : {barX, barX + length / 2, barX + length}) {
        glVertex2i(x, barY - 2);
        glVertex2i(x, barY + 7);
    }
    glEnd();
    Text(font, barX, barY + 10, label);
}

void DrawNorthArrow(const TGLBitmapFont& font, double degrees, int, int height)
{
    // Nothing is drawn for a non-finite angle or a whole number of turns, such as 0, 360 or −720
    // degrees.
    if (!std::isfinite(degrees) || std::fabs(std::remainder(degrees, 360.0)) < 1e-9)
        return;
    constexpr int Size = 24;
    // The arrow's centre is the middle of a 60 by 60 panel in the top-left corner.
    const double cx = Margin + Size + 6;
    const double cy = height - Margin - Size - 6;
    Panel(Margin, static_cast<int>(cy) - Size - 6, Margin + 2 * Size + 12, height - Margin);
    const double a = degrees * 3.14159265358979323846 / 180;
    // Up turned counter-clockwise by the angle.
    const double ux = -std::sin(a), uy = std::cos(a);
    // p is u turned a quarter turn counter-clockwise; for an unturned (0, 1) it is (−1, 0).
    const double px = -uy, py = ux;
    glColor3f(1, 1, 1);
    // Each half of the head runs from the tip to the centre and to a back corner half a Size
    // behind and 0.4 Size aside. The white half lies on the p side and the grey half on the other.
    glBegin(GL_TRIANGLES);
    glVertex2d(cx + ux * Size, cy + uy * Size);
    glVertex2d(cx - ux * Size * 0.5 + px * Size * 0.4, cy - uy * Size * 0.5 + py * Size * 0.4);
    glVertex2d(cx, cy);
    glEnd();
    glColor3f(0.5f, 0.5f, 0.5f);
    glBegin(GL_TRIANGLES);
    glVertex2d(cx + ux * Size, cy + uy * Size);
    glVertex2d(cx, cy);
    glVertex2d(cx - ux * Size * 0.5 - px * Size * 0.4, cy - uy * Size * 0.5 - py * Size * 0.4);
    glEnd();
    // The N stands 8 pixels beyond the tip in the same direction, centred by half its width and
    // half its ascent.
    const int w = font.TextWidth("N");
    Text(font, static_cast<int>(std::lround(cx + ux * (Size + 8) - w / 2.0)),
         static_cast<int>(std::lround(cy + uy * (Size + 8) - font.Ascent() / 2.0)), "N");
}

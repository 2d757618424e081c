/*
 * Builds the drawing's bitmap font for a Qt OpenGL context and supplies the surface format that
 * context is made with. The constructor only measures glyph advances with QFontMetrics. Build,
 * which needs a current context, renders every character code with QPainter, compiles one glBitmap
 * display list per code and packs the same pixels into one alpha texture, recording each glyph's
 * corners. TextWidth, EmitText and the lists all move by the same advances, so measured and drawn
 * texts agree. ToFontBytes turns UTF-8 into the single bytes all three take.
 */
#include "GLCommonAPI.h"

#include <GL/gl.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QOpenGLContext>
#include <QPainter>
#include <algorithm>
#include <vector>

QSurfaceFormat DrawingSurfaceFormat()
{
    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return format;
}

void UseDrawingSurfaceFormat()
{
    QSurfaceFormat::setDefaultFormat(DrawingSurfaceFormat());
}

bool OpenGLAvailable()
{
    // The probe context is made once and then discarded; the answer is kept for the rest of the
    // process.
    static const bool available = [] {
        QOpenGLContext probe;
        probe.setFormat(DrawingSurfaceFormat());
        return probe.create();
    }();
    return available;
}

std::string ToFontBytes(std::string_view utf8)
{
    // Names and numbers are plain ASCII, which is its own Latin-1.
    if (std::all_of(utf8.begin(), utf8.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(utf8);
    // Each UTF-16 unit below 255 is kept as its Latin-1 byte: é (U+00E9) becomes 0xE9. 挖, ÿ
    // (U+00FF), each half of a surrogate pair and the U+FFFD that invalid UTF-8 decodes to all
    // become '?'.
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text)
        bytes.push_back(c.unicode() < TGLBitmapFont::CharCount ? static_cast<char>(c.unicode())
                                                               : '?');
    return bytes;
}

QFont TGLBitmapFont::DrawingFont()
{
    // The style hint lets Qt pick another sans serif when this family is missing. Without
    // antialiasing, the rendered glyphs come closest to the two-level bitmaps Build makes.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

TGLBitmapFont::TGLBitmapFont(const QFont& font) : Font(font)
{
    QFontMetrics metrics(Font);
    // Codes below 32 get no advance, so they take no room in TextWidth and draw nothing.
    for (int code = 0; code < CharCount; ++code)
        Advances[static_cast<std::size_t>(code)] =
            code < 32 ? 0 : metrics.horizontalAdvance(QChar(static_cast<char16_t>(code)));
    Height = metrics.height();
    FontAscent = metrics.ascent();
    FontDescent = metrics.descent();
}

int TGLBitmapFont::TextWidth(std::string_view bytes) const
{
    int width = 0;
    for (char c : bytes) {
        auto code = static_cast<unsigned char>(c);
        // Bytes of 255 add nothing, as EmitText skips them too.
        if (code < CharCount)
            width += Advances[code];
    }
    return width;
}

namespace {

// A glyph drawn on the baseline of an image as high as the font.
QImage GlyphImage(const QFont& font, int code, int width, int height, int ascent)
{
    // White on black, so a pixel's grey level is its coverage.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(0, ascent, QString(QChar(static_cast<char16_t>(code))));
    return image;
}

// For example, 224 gives 256; any value of 1 or less gives 1.
int PowerOfTwoAtLeast(int value)
{
    int p = 1;
    while (p < value) p *= 2;
    return p;
}

}  // namespace

void TGLBitmapFont::Build()
{
    Release();
    // Each glyph becomes a bitmap: rows bottom-up, most significant bit first, one byte
    // alignment; and a cell of the glyph texture, 16 glyphs to a row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int height = FontAscent + FontDescent;
    // Each glyph image is its advance plus 2 pixels wide, which sets the cell width, and 16 by 16
    // cells hold all 255 codes. A widest advance of 12 and a height of 13 give 14 by 13 cells in a
    // 256 by 256 atlas.
    const int cellWidth = *std::max_element(Advances.begin(), Advances.end()) + 2;
    const int atlasWidth = PowerOfTwoAtLeast(16 * cellWidth);
    const int atlasHeight = PowerOfTwoAtLeast(16 * std::max(height, 1));
    std::vector<GLubyte> atlas(static_cast<std::size_t>(atlasWidth) * atlasHeight, 0);
    for (int code = 0; code < CharCount; ++code) {
        const int advance = Advances[static_cast<std::size_t>(code)];
        TGlyph& glyph = Glyphs[static_cast<std::size_t>(code)];
        glyph = TGlyph{};
        // Every code gets a list, so any byte from 0 to 254 can be called. An empty glyph still
        // moves the raster position by its advance.
        glNewList(ListBase + static_cast<GLuint>(code), GL_COMPILE);
        if (advance > 0 && height > 0) {
            const QImage image = GlyphImage(Font, code, advance + 2, height, FontAscent);
            const int width = image.width();
            const int rowBytes = (width + 7) / 8;
            std::vector<GLubyte> bits(static_cast<std::size_t>(rowBytes * height), 0);
            // The texture cell's rows go bottom-up too: t grows with window y.
            const int cellX = code % 16 * cellWidth;
            const int cellY = code / 16 * height;
            for (int y = 0; y < height; ++y) {
                // Image row y = 0 is the top, while glBitmap data and the atlas both run
                // bottom-up, so that row goes last in each.
                GLubyte* row = bits.data() + static_cast<std::ptrdiff_t>(height - 1 - y) * rowBytes;
                GLubyte* texels = atlas.data() +
                                  static_cast<std::ptrdiff_t>(cellY + height - 1 - y) * atlasWidth +
                                  cellX;
                for (int x = 0; x < width; ++x) {
                    // A pixel with a grey level of 128 or more counts as ink: a set bit, most
                    // significant first, and a fully opaque texel.
                    if (qGray(image.pixel(x, y)) >= 128) {
                        row[x / 8] |= static_cast<GLubyte>(0x80 >> (x % 8));
                        texels[x] = 255;
                    }
                }
            }
            // An origin of descent pixels puts the raster position on the baseline, with the
            // bitmap's bottom that far below; the raster then moves right by the advance only.
            glBitmap(width, height, 0, static_cast<GLfloat>(FontDescent),
                     static_cast<GLfloat>(advance), 0, bits.data());
            glyph.Width = width;
            glyph.S0 = static_cast<float>(cellX) / atlasWidth;
            glyph.S1 = static_cast<float>(cellX + width) / atlasWidth;
            // T0 is the cell's bottom row, as atlas rows were written bottom-up.
            glyph.T0 = static_cast<float>(cellY) / atlasHeight;
            glyph.T1 = static_cast<float>(cellY + height) / atlasHeight;
        } else {
            glBitmap(0, 0, 0, 0, static_cast<GLfloat>(advance), 0, nullptr);
        }
        glEndList();
    }
    // With this base, glCallLists on font bytes calls list ListBase + byte.
    glListBase(ListBase);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    Texture = texture;
    glBindTexture(GL_TEXTURE_2D, Texture);
    // Nearest filtering keeps each sample inside its glyph's cell at pixel size. GL_ALPHA8 stores
    // only coverage, and the current colour supplies the rest.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, atlasWidth, atlasHeight, 0, GL_ALPHA,
                 GL_UNSIGNED_BYTE, atlas.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    IsBuilt = true;
}

void TGLBitmapFont::EmitText(int x, int y, std::string_view bytes) const
{
    // The quad spans from descent below the baseline to ascent above it, the height of a glyph's
    // cell.
    const int bottom = y - FontDescent;
    const int top = bottom + FontAscent + FontDescent;
    for (char c : bytes) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= CharCount)
            continue;
        const TGlyph& glyph = Glyphs[code];
        // The quad is the image width, but the pen moves only by the advance, so a quad may
        // overlap the next one by two pixels.
        if (glyph.Width > 0) {
            glTexCoord2f(glyph.S0, glyph.T0);
            glVertex2i(x, bottom);
            glTexCoord2f(glyph.S1, glyph.T0);
            glVertex2i(x + glyph.Width, bottom);
            glTexCoord2f(glyph.S1, glyph.T1);
            glVertex2i(x + glyph.Width, top);
            glTexCoord2f(glyph.S0, glyph.T1);
            glVertex2i(x, top);
        }
        x += Advances[code];
    }
}

void TGLBitmapFont::Release()
{
    if (!IsBuilt)
        return;
    // The building context must be current. Build compiles all of ListBase … ListBase + 254, so
    // the whole range is deleted.
    glDeleteLists(ListBase, CharCount);
    if (Texture != 0) {
        GLuint texture = Texture;
        glDeleteTextures(1, &texture);
    }
    Texture = 0;
    IsBuilt = false;
}

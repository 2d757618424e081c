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
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

TGLBitmapFont::TGLBitmapFont(const QFont& font) : Font(font)
{
    QFontMetrics metrics(Font);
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
        if (code < CharCount)
            width += Advances[code];
    }
    return width;
}

void TGLBitmapFont::Build()
{
    Release();
    // Each glyph is drawn on the baseline of an image as high as the font and turned into
    // a bitmap: rows bottom-up, most significant bit first, one byte alignment.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int height = FontAscent + FontDescent;
    for (int code = 0; code < CharCount; ++code) {
        const int advance = Advances[static_cast<std::size_t>(code)];
        glNewList(ListBase + static_cast<GLuint>(code), GL_COMPILE);
        if (advance > 0 && height > 0) {
            QImage image(advance + 2, height, QImage::Format_RGB32);
            image.fill(Qt::black);
            {
                QPainter painter(&image);
                painter.setFont(Font);
                painter.setPen(Qt::white);
                painter.drawText(0, FontAscent, QString(QChar(static_cast<char16_t>(code))));
            }
            const int width = image.width();
            const int rowBytes = (width + 7) / 8;
            std::vector<GLubyte> bits(static_cast<std::size_t>(rowBytes * height), 0);
            for (int y = 0; y < height; ++y) {
                GLubyte* row = bits.data() + static_cast<std::ptrdiff_t>(height - 1 - y) * rowBytes;
                for (int x = 0; x < width; ++x)
                    if (qGray(image.pixel(x, y)) >= 128)
                        row[x / 8] |= static_cast<GLubyte>(0x80 >> (x % 8));
            }
            glBitmap(width, height, 0, static_cast<GLfloat>(FontDescent),
                     static_cast<GLfloat>(advance), 0, bits.data());
        } else {
            glBitmap(0, 0, 0, 0, static_cast<GLfloat>(advance), 0, nullptr);
        }
        glEndList();
    }
    glListBase(ListBase);
    IsBuilt = true;
}

void TGLBitmapFont::Release()
{
    if (!IsBuilt)
        return;
    glDeleteLists(ListBase, CharCount);
    IsBuilt = false;
}

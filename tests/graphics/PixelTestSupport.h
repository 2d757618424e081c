// Reading a drawn frame back: pixel colours with the tolerance antialiasing needs, where
// a cell and its corners show, and searches in a small neighbourhood of a pixel.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "OffscreenView.h"

struct TRgb {
    int R = 0, G = 0, B = 0;
};

inline TRgb RgbAt(const QImage& image, QPoint p)
{
    if (!image.rect().contains(p))
        return {-1, -1, -1};
    const QRgb c = image.pixel(p);
    return {qRed(c), qGreen(c), qBlue(c)};
}

inline std::string Describe(const QImage& image, QPoint p)
{
    const TRgb c = RgbAt(image, p);
    std::ostringstream out;
    out << "pixel (" << p.x() << ", " << p.y() << ") = (" << c.R << ", " << c.G << ", " << c.B
        << ")";
    return out.str();
}

// Every channel within tolerance of the expected value.
inline bool Near(TRgb c, int r, int g, int b, int tolerance)
{
    return std::abs(c.R - r) <= tolerance && std::abs(c.G - g) <= tolerance &&
           std::abs(c.B - b) <= tolerance;
}

inline bool IsBlack(TRgb c)
{
    return c.R == 0 && c.G == 0 && c.B == 0;
}
inline bool IsBlue(TRgb c)
{
    return Near(c, 0, 0, 255, 3);
}
inline bool IsGrey(TRgb c)
{
    return Near(c, 128, 128, 128, 6);
}
inline bool IsDarkRed(TRgb c)
{
    return Near(c, 128, 0, 0, 6);
}
// An antialiased line pixel: the colour scaled by its coverage.
inline bool IsYellowish(TRgb c)
{
    return c.R >= 90 && c.G >= 90 && std::abs(c.R - c.G) <= 40 && c.B <= 40;
}
inline bool IsGreenish(TRgb c)
{
    return c.G >= 90 && c.R <= 60 && c.B <= 60;
}
inline bool IsReddish(TRgb c)
{
    return c.R >= 90 && c.G <= 60 && c.B <= 60;
}
// The core of a zero line, brighter than the dark red fill.
inline bool IsPureRed(TRgb c)
{
    return c.R >= 200 && c.G <= 60 && c.B <= 60;
}
inline bool IsWhitish(TRgb c)
{
    return c.R >= 200 && c.G >= 200 && c.B >= 200;
}
inline bool IsYellowText(TRgb c)
{
    return c.R >= 200 && c.G >= 200 && c.B <= 40;
}

// Some pixel within the square of the given radius around p satisfies the test.
template <class Test>
bool AnyAround(const QImage& image, QPoint p, int radius, Test test)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (image.rect().contains(p + QPoint(dx, dy)) && test(RgbAt(image, p + QPoint(dx, dy))))
                return true;
    return false;
}

template <class Test>
int CountIn(const QImage& image, QRect rect, Test test)
{
    int count = 0;
    rect = rect.intersected(image.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (test(RgbAt(image, QPoint(x, y))))
                ++count;
    return count;
}

inline QPoint CentrePixel(const TOffscreenView& view, const TSquareGraphic& cell)
{
    return view.PixelOf((cell.XMin + cell.XMax) / 2, (cell.YMin + cell.YMax) / 2);
}

// The pixel of the point a fraction t of the way from p to q.
inline QPoint PixelBetween(const TOffscreenView& view, TPlanePoint p, TPlanePoint q, double t)
{
    return view.PixelOf(p.X + (q.X - p.X) * t, p.Y + (q.Y - p.Y) * t);
}

// The window pixel rectangle a cell covers in the last frame (its corners' bounding box).
inline QRect CellPixels(const TOffscreenView& view, const TSquareGraphic& cell)
{
    QRect r;
    for (TCorner corner : {cnA, cnB, cnC, cnD}) {
        const TPlanePoint p = cell.Corner(corner);
        const QPoint q = view.PixelOf(p.X, p.Y);
        r = r.isNull() ? QRect(q, q) : r.united(QRect(q, q));
    }
    return r;
}

// With TERRAVA_TEST_IMAGES set to a folder, a frame is kept there under the name given,
// for a person to look at when a picture test fails.
inline void KeepForLooking(const QImage& image, const std::string& name)
{
    if (const char* folder = std::getenv("TERRAVA_TEST_IMAGES"))
        image.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

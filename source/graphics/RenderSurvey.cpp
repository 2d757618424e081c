// The survey layer of the drawing: crosses at the points, dots where they crowd, names and
// elevations where there is room, and the triangulation's edges.
#include <GL/gl.h>

#include <charconv>
#include <cmath>

#include "GLCommonAPI.h"
#include "Render.h"
#include "SurveyLayer.h"
#include "WindowOverlay.h"

namespace {

// Beyond this many points in view a cross each is a blot: dots instead.
constexpr std::size_t MaxCrosses = 40000;
// Names and elevations only where they can be read.
constexpr std::size_t MaxLabels = 1500;
// The half-length of a cross arm in screen pixels. Labels start 2 pixels beyond it.
constexpr double CrossPixels = 3.5;

TOverlayColour MarkColour(bool natural)
{
    // Natural points are green and the others magenta, as are their labels.
    return natural ? TOverlayColour{0.25f, 0.9f, 0.3f} : TOverlayColour{1.0f, 0.4f, 1.0f};
}

std::string ElevationText(float elevation)
{
    // Fixed notation with three decimals: 12.5 becomes "12.500".
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(elevation),
                                   std::chars_format::fixed, 3);
    return std::string(text, end.ptr);
}

}  // namespace

void TSGRender::SetSurveyLayer(std::shared_ptr<const TSurveyLayer> layer)
{
    // Each setter stores its value and asks for a new frame.
    Survey = std::move(layer);
    Redraw();
}

void TSGRender::SetShowSurveyPoints(bool value)
{
    SurveyPointsShown = value;
    Redraw();
}

void TSGRender::SetShowTriangulation(bool value)
{
    TriangulationShown = value;
    Redraw();
}

void TSGRender::DrawSurvey()
{
    // Nothing is drawn before the view's plane bounds and pixel size are known.
    if (!Survey || (!SurveyPointsShown && !TriangulationShown) || !ViewKnown || !(PixelSize > 0))
        return;
    // Eight pixels of slack keep crosses and labels whose centre lies just outside the view.
    const double margin = 8 * PixelSize;
    const auto inView = [&](double x, double y) {
        return x >= ViewXMin - margin && x <= ViewXMax + margin && y >= ViewYMin - margin &&
               y <= ViewYMax + margin;
    };
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    glLineWidth(1);
    if (TriangulationShown && !Survey->Edges.empty()) {
        glBegin(GL_LINES);
        // Both groups share one GL_LINES block, with the colour changed once between them and not
        // per edge.
        for (bool natural : {true, false}) {
            if (natural)
                glColor3f(0.5f, 0.55f, 0.6f);
            else
                glColor3f(0.6f, 0.35f, 0.6f);
            // Ends holds x0, y0, x1, y1.
            for (const auto& edge : Survey->Edges) {
                const auto& e = edge.Ends;
                if (edge.Natural != natural)
                    continue;
                // Both ends beyond the same side of the view: not seen.
                if ((e[0] < ViewXMin && e[2] < ViewXMin) || (e[0] > ViewXMax && e[2] > ViewXMax) ||
                    (e[1] < ViewYMin && e[3] < ViewYMin) || (e[1] > ViewYMax && e[3] > ViewYMax))
                    continue;
                glVertex2f(e[0], e[1]);
                glVertex2f(e[2], e[3]);
            }
        }
        glEnd();
    }
    // Kept for the label pass below, so points are filtered once.
    std::vector<std::size_t> shown;
    if (SurveyPointsShown) {
        for (std::size_t k = 0; k < Survey->Marks.size(); ++k)
            if (inView(Survey->Marks[k].X, Survey->Marks[k].Y))
                shown.push_back(k);
        // Above 40000 points each becomes a single point vertex.
        const bool crosses = shown.size() <= MaxCrosses;
        const double arm = CrossPixels * PixelSize;
        glBegin(crosses ? GL_LINES : GL_POINTS);
        for (std::size_t k : shown) {
            const TSurveyMark& m = Survey->Marks[k];
            const TOverlayColour c = MarkColour(m.Natural);
            glColor3f(c.R, c.G, c.B);
            if (!crosses) {
                glVertex2f(m.X, m.Y);
                continue;
            }
            // Two diagonal segments form an X, each arm 3.5 pixels long in plane units.
            glVertex2d(m.X - arm, m.Y - arm);
            glVertex2d(m.X + arm, m.Y + arm);
            glVertex2d(m.X - arm, m.Y + arm);
            glVertex2d(m.X + arm, m.Y - arm);
        }
        glEnd();
    }
    glPopAttrib();
    Blend = TBlendState::Unknown;
    // Labels are skipped when more than 1500 points are in view.
    if (!DetailShown || !DC || shown.empty() || shown.size() > MaxLabels)
        return;
    // Name above right of the cross, elevation below right.
    TTextBatch labels;
    const int height = View.Viewport[3];
    for (std::size_t k : shown) {
        const TSurveyMark& m = Survey->Marks[k];
        // Points with no screen position get no label.
        const auto at = PlaneToScreen(View, m.X, m.Y);
        if (!at)
            continue;
        // Positions are rounded to whole pixels; the vertical one is flipped against the viewport
        // height.
        const int x = static_cast<int>(std::lround((*at)[0] + CrossPixels + 2));
        const int y = static_cast<int>(std::lround(height - 1 - (*at)[1]));
        const TOverlayColour c = MarkColour(m.Natural);
        if (k < Survey->Names.size() && !Survey->Names[k].empty())
            labels.Add(x, y + 2, ToFontBytes(Survey->Names[k]), c);
        // The elevation is dropped by the font's ascent so that it sits below the point.
        labels.Add(x, y - 2 - static_cast<int>(DC->Ascent()), ElevationText(m.Elevation), c);
    }
    TWindowPixels pixels(View.Viewport[2], View.Viewport[3]);
    labels.Draw(*DC);
}

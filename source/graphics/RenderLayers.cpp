// The renderer's colour layers: the cut/fill map square by square, the squares' texels
// for the drawing at a distance, the colours that change with the map, and what stands
// over the drawing.
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "CutFillColourMap.h"
#include "DecimalText.h"
#include "Render.h"
#include "SquareBase.h"
#include "SquareGrid.h"

double TSGRender::CurrentMapRange() const
{
    if (FixedMapRange > 0)
        return FixedMapRange;
    return DataMapRange > 0 ? DataMapRange : 1;
}

TOverlayColour TSGRender::CornerTextColour() const
{
    // Over the map's light colours dark texts read best.
    return MapShown ? TOverlayColour{0, 0, 0} : TOverlayColour{1, 1, 1};
}

TOverlayColour TSGRender::CentreTextColour() const
{
    return MapShown ? TOverlayColour{0, 0, 0} : TOverlayColour{1, 1, 0};
}

bool TSGRender::StateFill(const TSquareGraphic& cell, TOverlayColour& colour) const
{
    const TSquareBase* square = cell.LinkedSquare;
    if (cell.Selected)
        colour = {0, 0, 1};
    else if (square && IsLeftOut(*square))
        colour = {0.5f, 0.5f, 0.5f};
    else if (square && !square->CanCalc() && !square->NaturalHA().empty() &&
             !square->NaturalHB().empty() && !square->NaturalHC().empty() &&
             !square->NaturalHD().empty())
        colour = {0.5f, 0, 0};
    else
        return false;
    return true;
}

namespace {

// The map's colour ramp: texel i stands for the height (i - RampMiddle) / RampMiddle of
// the range, so that zero falls on a texel's centre and shows pure white.
constexpr int RampMiddle = 128;
constexpr int RampTexels = 2 * RampMiddle + 1;

}  // namespace

void TSGRender::BeginMapPass()
{
    if (RampTexture == 0) {
        std::array<GLubyte, 3 * RampTexels> ramp{};
        for (int i = 0; i < RampTexels; ++i) {
            const TMapColour c = CutFillColour(static_cast<double>(i - RampMiddle) / RampMiddle, 1);
            ramp[static_cast<std::size_t>(3 * i)] = c.R;
            ramp[static_cast<std::size_t>(3 * i + 1)] = c.G;
            ramp[static_cast<std::size_t>(3 * i + 2)] = c.B;
        }
        GLuint texture = 0;
        glGenTextures(1, &texture);
        RampTexture = texture;
        glBindTexture(GL_TEXTURE_1D, RampTexture);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB8, RampTexels, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     ramp.data());
    }
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT | GL_TRANSFORM_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_SMOOTH);
    // The map lies under everything and keeps no depth, so that lines blend over it.
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_1D);
    glBindTexture(GL_TEXTURE_1D, RampTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The squares give heights in metres as texture coordinates; the range places them on
    // the ramp, so a new range needs no new lists. The heights run linearly across each
    // triangle and are coloured pixel by pixel.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glTranslated((RampMiddle + 0.5) / RampTexels, 0, 0);
    glScaled(RampMiddle / (RampTexels * CurrentMapRange()), 1, 1);
    glMatrixMode(GL_MODELVIEW);
}

void TSGRender::EndMapPass()
{
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glBindTexture(GL_TEXTURE_1D, 0);
    glPopAttrib();
}

void TSGRender::DrawMapCell(const TSquareGraphic& cell)
{
    for (const auto& child : cell.Cells) DrawMapCell(*child);
    if (cell.HasCells())
        return;
    const TSquareBase* square = cell.LinkedSquare;
    TOverlayColour flat;
    const TCorner corners[4] = {cnA, cnB, cnC, cnD};
    if (StateFill(cell, flat)) {
        glDisable(GL_TEXTURE_1D);
        glColor3f(flat.R, flat.G, flat.B);
        glBegin(GL_TRIANGLES);
        for (int k : {0, 1, 2, 0, 2, 3}) {
            const TPlanePoint p = cell.Corner(corners[k]);
            glVertex2d(p.X, p.Y);
        }
        glEnd();
        glEnable(GL_TEXTURE_1D);
        return;
    }
    std::array<double, 4> heights{};
    for (int k = 0; k < 4; ++k) {
        auto h = square ? ParseFloatText(square->ConstructH(corners[k])) : std::nullopt;
        if (!h)
            return;
        heights[static_cast<std::size_t>(k)] = *h;
    }
    // A prism square's triangles are its own.
    const bool alongDB = square->CalcMode() == 2;
    const std::array<int, 6> order =
        alongDB ? std::array<int, 6>{0, 1, 3, 1, 2, 3} : std::array<int, 6>{0, 1, 2, 0, 2, 3};
    glBegin(GL_TRIANGLES);
    for (int k : order) {
        glTexCoord1d(heights[static_cast<std::size_t>(k)]);
        const TPlanePoint p = cell.Corner(corners[k]);
        glVertex2d(p.X, p.Y);
    }
    glEnd();
}

TRenderLod::TSquareState TSGRender::DistantState(int row, int col) const
{
    TRenderLod::TSquareState state;
    const TSquareGraphic* cell = RootCell->CellAt(row, col);
    if (!cell)
        return state;
    bool selected = cell->Selected;
    for (const auto& child : cell->Cells) selected = selected || child->Selected;
    if (selected)
        state.Flags |= TRenderLod::lfSelected;
    const TSquareBase* square = cell->LinkedSquare;
    if (!square)
        return state;
    double sum = 0;
    bool all = true, negative = false, positive = false;
    for (TCorner corner : {cnA, cnB, cnC, cnD}) {
        auto h = ParseFloatText(square->ConstructH(corner));
        if (!h) {
            all = false;
            continue;
        }
        sum += *h;
        negative = negative || *h < 0;
        positive = positive || *h > 0;
    }
    if (all)
        state.Height = static_cast<float>(sum / 4);
    const bool counted = !IsLeftOut(*square);
    const bool computable = square->CanCalc();
    if (!counted)
        state.Flags |= TRenderLod::lfExcluded;
    else if (!computable && !square->NaturalHA().empty() && !square->NaturalHB().empty() &&
             !square->NaturalHC().empty() && !square->NaturalHD().empty())
        state.Flags |= TRenderLod::lfIncomputable;
    if (counted && computable && negative && positive)
        state.Flags |= TRenderLod::lfZeroLine;
    return state;
}

std::uint32_t TSGRender::DistantTexel(const TRenderLod::TSquareState& state) const
{
    using L = TRenderLod;
    // The same colours as the fills square by square.
    if (state.Flags & L::lfSelected)
        return L::Texel(0, 0, 255, L::lkSelected);
    if (state.Flags & L::lfIncomputable)
        return L::Texel(128, 0, 0, L::lkIncomputable);
    if (state.Flags & L::lfExcluded)
        return L::Texel(128, 128, 128, L::lkExcluded);
    // With the map on, its white band shows where the zero lines run.
    if (ZeroLineShown && !MapShown && (state.Flags & L::lfZeroLine))
        return L::Texel(255, 0, 0, L::lkZeroLine);
    if (MapShown && std::isfinite(state.Height)) {
        const TMapColour c = CutFillColour(state.Height, CurrentMapRange());
        return L::Texel(c.R, c.G, c.B, L::lkMap);
    }
    return L::Texel(0, 0, 0, L::lkEmpty);
}

void TSGRender::DrawOverlay()
{
    const int w = View.Viewport[2];
    const int h = View.Viewport[3];
    if (!DC || w <= 0 || h <= 0)
        return;
    TWindowPixels pixels(w, h);
    const int below = std::max(h - OverlayTopInset, 0);
    if (MapShown)
        DrawMapLegend(*DC, Captions, CurrentMapRange(), w, below);
    if (ScaleBarShown && PixelSize > 0)
        DrawScaleBar(*DC, PixelSize * SquareGrid.SideLength(), w, h);
    DrawNorthArrow(*DC, North, w, below);
    Blend = TBlendState::Unknown;
}

// The renderer's texts of a square: node numbers, elevations and construction heights
// around its corners, its name and volumes in the middle, each where it fits, and a mark
// where something does not. They are gathered in window pixels and drawn together.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GLCommonAPI.h"
#include "Render.h"
#include "ResultLabels.h"
#include "SquareBase.h"

namespace {

// Centre texts are the square's name and volumes; a mark stands for texts not shown.
enum class TLabelGroup { Corner, Centre, Mark };

constexpr const char* HiddenTextMark = "...";

struct TLabel {
    TLabelGroup Group;
    double X, Y;
    std::string Bytes;
    int Width;
};

}  // namespace

void TSGRender::DrawTexts(const TSquareGraphic& cell)
{
    const double p = PixelSize;
    if (!DC || !(p > 0) || !cell.ParentCell)
        return;
    const TSquareBase& square = *cell.LinkedSquare;
    const TSquareGraphic& parent = *cell.ParentCell;
    const double h = DC->LineHeight();
    const bool firstRow = cell.CellRow == 1;
    const bool lastRow = cell.CellRow == parent.SubRows;
    const bool firstCol = cell.CellCol == 1;
    const bool lastCol = cell.CellCol == parent.SubCols;
    const double cw = (cell.XMax - cell.XMin) / p;
    const double ch = (cell.YMax - cell.YMin) / p;
    const double a = DC->Ascent();
    const double d = DC->Descent();
    const double cx = (cell.XMin + cell.XMax) / 2;
    const double cy = (cell.YMin + cell.YMax) / 2;

    // Where not even one text can fit, the values need not be read: the mark alone.
    const bool centreRoom = 2 * (1.5 * h + d) + 2 <= ch;
    if (!centreRoom && !(h + d + 1 <= ch / 2 && 4 + a + 1 <= ch / 2)) {
        const std::string mark = HiddenTextMark;
        const int width = DC->TextWidth(mark);
        if (width + 4 <= cw && h + 2 <= ch) {
            TextColour = CentreTextColour();
            DrawText(cx - p * width / 2, cy - p * (a - d) / 2, mark, width);
        }
        return;
    }

    std::vector<TLabel> labels;
    labels.reserve(20);
    auto add = [&](TLabelGroup group, std::string text, auto place) {
        if (text.empty())
            return;
        TLabel label{group, 0, 0, ToFontBytes(text), 0};
        label.Width = DC->TextWidth(label.Bytes);
        auto [x, y] = place(static_cast<double>(label.Width));
        label.X = x;
        label.Y = y;
        labels.push_back(std::move(label));
    };
    // The four kinds of label around a corner.
    auto nodeNumber = [&](const TSquareGraphic& at, TCorner corner, int number) {
        TPlanePoint P = at.Corner(corner);
        add(TLabelGroup::Corner, std::to_string(number), [&](double w) {
            return std::pair{P.X - p * (w + 1), P.Y + 4 * p};
        });
    };
    auto natural = [&](TCorner corner) {
        TPlanePoint P = cell.Corner(corner);
        add(TLabelGroup::Corner, NodeLabelText(square.NaturalH(corner)), [&](double w) {
            return std::pair{P.X - p * (w + 1), P.Y - p * h};
        });
    };
    auto construct = [&](TCorner corner) {
        std::string naturalText = square.NaturalH(corner);
        if (naturalText.empty())
            return;
        auto text = ConstructionHeightText(square.DesignH(corner), naturalText);
        if (!text)
            return;
        TPlanePoint P = cell.Corner(corner);
        add(TLabelGroup::Corner, *text, [&](double) {
            return std::pair{P.X + 4 * p, P.Y + 4 * p};
        });
    };
    auto design = [&](TCorner corner) {
        TPlanePoint P = cell.Corner(corner);
        add(TLabelGroup::Corner, NodeLabelText(square.DesignH(corner)), [&](double) {
            return std::pair{P.X + 4 * p, P.Y - p * h};
        });
    };
    auto centre = [&](std::string text, double lines) {
        add(TLabelGroup::Centre, std::move(text), [&](double w) {
            return std::pair{cx - p * w / 2, cy + lines * h * p};
        });
    };

    if (!cell.IsChild) {
        nodeNumber(cell, cnC, square.NodeIndexC());
    } else if (const TSquareBase* owner = parent.LinkedSquare) {
        nodeNumber(parent, cnA, owner->NodeIndexA());
        nodeNumber(parent, cnB, owner->NodeIndexB());
        nodeNumber(parent, cnC, owner->NodeIndexC());
        nodeNumber(parent, cnD, owner->NodeIndexD());
    }
    natural(cnB);
    construct(cnD);
    design(cnA);
    const std::size_t beforeName = labels.size();
    centre(square.Name(), 0.5);
    const std::size_t nameLabel = labels.size() > beforeName ? beforeName : labels.size();
    centre(FormatThreeDecimals(square.ExcavationVolume() + square.ExtraExcavationVolume()), -0.5);
    centre(FormatThreeDecimals(square.FillingVolume() + square.ExtraFillingVolume()), -1.5);
    if (lastRow) {
        natural(cnD);
        design(cnD);
        if (lastCol)
            natural(cnC);
    }
    if (lastCol) {
        construct(cnC);
        design(cnC);
    }
    if (firstRow) {
        construct(cnA);
        if (firstCol)
            natural(cnA);
        if (lastCol) {
            construct(cnB);
            design(cnB);
        }
    }
    if (firstCol)
        natural(cnD);
    if (!cell.IsChild) {
        if (firstRow) {
            nodeNumber(cell, cnA, square.NodeIndexA());
            if (lastCol)
                nodeNumber(cell, cnB, square.NodeIndexB());
        }
        if (firstCol)
            nodeNumber(cell, cnD, square.NodeIndexD());
    }

    // A text is drawn only where it fits its cell beside the others, so texts never run
    // into each other; zooming in brings them out. The square's name and volumes take the
    // middle; each corner text needs half the cell's width and a line clear of them.
    auto centreFits = [&](const TLabel& label) { return centreRoom && label.Width + 4 <= cw; };
    const bool anyCentre = std::any_of(labels.begin(), labels.end(), [&](const TLabel& label) {
        return label.Group == TLabelGroup::Centre && centreFits(label);
    });
    const double above = h + d + (anyCentre ? 0.5 * h + a : 0) + 1;
    const double below = 4 + a + (anyCentre ? 1.5 * h + d : 0) + 1;
    const bool cornerRoom = above <= ch / 2 && below <= ch / 2;
    auto fits = [&](const TLabel& label) {
        if (label.Group == TLabelGroup::Centre)
            return centreFits(label);
        return cornerRoom && label.Width + 5 <= cw / 2;
    };

    // A value that does not fit must not read as no value: the name then carries a mark
    // that more shows further in, or the mark stands alone where not even the name fits.
    const bool hidden = std::any_of(labels.begin(), labels.end(),
                                    [&](const TLabel& label) { return !fits(label); });
    if (hidden && nameLabel < labels.size()) {
        TLabel& name = labels[nameLabel];
        const bool nameShown = fits(name);
        std::string marked = ToFontBytes(square.Name()) + HiddenTextMark;
        const int markedWidth = DC->TextWidth(marked);
        if (nameShown && markedWidth + 4 <= cw) {
            name.Bytes = std::move(marked);
            name.Width = markedWidth;
            name.X = cx - p * markedWidth / 2;
        } else if (!nameShown) {
            // The mark alone: on the name's line beside volumes, else across the middle.
            name.Bytes = HiddenTextMark;
            name.Width = DC->TextWidth(name.Bytes);
            name.X = cx - p * name.Width / 2;
            if (!anyCentre)
                name.Y = cy - p * (a - d) / 2;
            if (name.Width + 4 <= cw && h + 2 <= ch)
                name.Group = TLabelGroup::Mark;
        }
    }

    for (const TLabel& label : labels) {
        if (label.Group != TLabelGroup::Mark && !fits(label))
            continue;
        TextColour = label.Group == TLabelGroup::Corner ? CornerTextColour() : CentreTextColour();
        DrawText(label.X, label.Y, label.Bytes, label.Width);
    }
}

void TSGRender::DrawText(double x, double y, const std::string& bytes, int)
{
    const auto window = PlaneToScreen(View, x, y);
    if (!window || !std::isfinite((*window)[0]) || !std::isfinite((*window)[1]))
        return;
    // Window pixels from the bottom, as the bitmaps were placed at their raster position.
    const double gx = std::floor((*window)[0] + 0.5);
    const double gy = std::floor(View.Viewport[3] - 1 - (*window)[1] + 0.5);
    const double limit = 4.0 * (View.Viewport[2] + View.Viewport[3]);
    if (std::fabs(gx) > limit || std::fabs(gy) > limit)
        return;
    Texts.Add(static_cast<int>(gx), static_cast<int>(gy), bytes, TextColour);
}

// A square or a child square as an object over its engine record. The object holds no
// value of its own: every property reads or writes the record when it is used, so the
// table view and the drawing always see what the square sees.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "DesignPlane.h"
#include "ExactSum.h"
#include "KDMInterface.h"
#include "SquareCover.h"
#include "SquareFields.h"
#include "VolumeCalculator.h"

class TSingleSquare;
class TChildSquare;

// What the automatic design elevation averages: the weighted means of the counted squares
// with all their natural elevations, and how many counted squares were left out for
// lack of one.
struct TNaturalMean {
    TExactSum Sum;
    double Weight = 0;
    std::int64_t LeftOut = 0;
};

// A: top left, B: top right, C: bottom right, D: bottom left.
enum TCorner { cnA, cnB, cnC, cnD };

// 'A' … 'D'.
char CornerLetter(TCorner corner);

// The squares of a net of rows x cols squares that have a corner on node (i, j), each
// with that corner, in the order the node's copies are written: (i, j) A, (i, j - 1) B,
// (i - 1, j - 1) C, (i - 1, j) D. The grid and every subdivision are such nets.
template <class Visit>
void ForEachSquareAtNode(int i, int j, int rows, int cols, Visit visit)
{
    if (i <= rows && j <= cols)
        visit(i, j, cnA);
    if (i <= rows && j > 1)
        visit(i, j - 1, cnB);
    if (i > 1 && j > 1)
        visit(i - 1, j - 1, cnC);
    if (i > 1 && j <= cols)
        visit(i - 1, j, cnD);
}

// The child of an n x n subdivision whose corner lies on its parent's same corner:
// A (1, 1), B (1, n), C (n, n), D (n, 1).
inline int CornerChildRow(TCorner corner, int n)
{
    return corner == cnA || corner == cnB ? 1 : n;
}
inline int CornerChildCol(TCorner corner, int n)
{
    return corner == cnA || corner == cnD ? 1 : n;
}

class TSquareBase {
public:
    // Reads Name, Row and Col from the record. The field positions of the record's table
    // may be shared by the squares of one table; they are found here when not given.
    TSquareBase(TKDMPtr<IKDMRecord> record, TSingleSquare* parent,
                std::shared_ptr<const TSquareFields> fields = nullptr);
    virtual ~TSquareBase();
    TSquareBase(const TSquareBase&) = delete;
    TSquareBase& operator=(const TSquareBase&) = delete;

    IKDMRecord* DataRecord() const { return Record.Get(); }
    const std::string& Name() const { return OwnName; }
    // The square's row and column, or the child's within its parent.
    std::int32_t Row() const { return OwnRow; }
    std::int32_t Col() const { return OwnCol; }
    // None for a top-level square.
    TSingleSquare* ParentSquare() const { return Parent; }
    // "方格 FG1_3" or "子方格 FG1_3:1_2", for messages.
    std::string RecordLabel() const;

    // Elevations as typed; empty when not entered.
    std::string NaturalH(TCorner corner) const;
    std::string NaturalHA() const { return NaturalH(cnA); }
    std::string NaturalHB() const { return NaturalH(cnB); }
    std::string NaturalHC() const { return NaturalH(cnC); }
    std::string NaturalHD() const { return NaturalH(cnD); }
    // Stores the text and passes it to every copy of the node.
    virtual void SetNaturalH(TCorner corner, const std::string& text);
    void SetNaturalHA(const std::string& text) { SetNaturalH(cnA, text); }
    void SetNaturalHB(const std::string& text) { SetNaturalH(cnB, text); }
    void SetNaturalHC(const std::string& text) { SetNaturalH(cnC, text); }
    void SetNaturalHD(const std::string& text) { SetNaturalH(cnD, text); }

    // The design elevation that applies: the corner's own when entered, else the square's
    // own H0, else the project's design surface at the corner.
    std::string DesignH(TCorner corner) const;
    std::string DesignHA() const { return DesignH(cnA); }
    std::string DesignHB() const { return DesignH(cnB); }
    std::string DesignHC() const { return DesignH(cnC); }
    std::string DesignHD() const { return DesignH(cnD); }
    // The corner's own design elevation as stored, without the fallback.
    std::string StoredDesignH(TCorner corner) const;
    virtual void SetDesignH(TCorner corner, const std::string& text);
    void SetDesignHA(const std::string& text) { SetDesignH(cnA, text); }
    void SetDesignHB(const std::string& text) { SetDesignH(cnB, text); }
    void SetDesignHC(const std::string& text) { SetDesignH(cnC, text); }
    void SetDesignHD(const std::string& text) { SetDesignH(cnD, text); }

    // The square's own H0 when entered, else the project's (which may be empty). A child
    // square falls back to the project, not to its parent.
    std::string H0() const;
    // The square's own H0 as stored, without the fallback.
    std::string OwnH0() const;
    void SetH0(const std::string& text);

    // The corner's place in the grid. A square lies at its row and column; a child square
    // within its parent.
    virtual TSitePoint CornerPlace(TCorner corner) const;

    // The corner's value was filled in from the parent's corners by a subdivision and not
    // typed since; the views show it as a value not entered by hand.
    bool IsInterpolated(TCorner corner, bool isNatural) const;

    // Design minus natural elevation, computed by the engine; empty while either is missing.
    std::string ConstructH(TCorner corner) const;
    std::string ConstructHA() const { return ConstructH(cnA); }
    std::string ConstructHB() const { return ConstructH(cnB); }
    std::string ConstructHC() const { return ConstructH(cnC); }
    std::string ConstructHD() const { return ConstructH(cnD); }

    // 0 four-corner prisms; 1 triangular prisms along A–C; 2 along B–D.
    std::int32_t CalcMode() const;
    void SetCalcMode(std::int32_t mode);
    bool CanCalc() const;
    // The square counts in the totals and in the automatic design elevation.
    bool NeedCalc() const;
    void SetNeedCalc(bool value);
    // Only the extra volumes count; the square's own are 0.
    bool OnlyCalcByUser() const;
    void SetOnlyCalcByUser(bool value);
    // 0 earth, 1 loose rock, 2 hard rock, 3 silt.
    std::int32_t SoilComposition() const;
    void SetSoilComposition(std::int32_t value);
    double SideLength() const;
    double ExcavationVolume() const;  // zero or negative
    double FillingVolume() const;     // zero or positive
    double ExtraExcavationVolume() const;
    void SetExtraExcavationVolume(double value);
    double ExtraFillingVolume() const;
    void SetExtraFillingVolume(double value);
    // Metres from A on AB and AD, from C on CB and CD; -1 where the edge has none.
    double ZeroPointAB() const;
    double ZeroPointAD() const;
    double ZeroPointCB() const;
    double ZeroPointCD() const;

    // Node numbers counted from 1 in row-major order over the grid; -1 for a child square.
    virtual int NodeIndexA() const { return -1; }
    virtual int NodeIndexB() const { return -1; }
    virtual int NodeIndexC() const { return -1; }
    virtual int NodeIndexD() const { return -1; }

    // The n of an n x n subdivision, 0 when the square is not subdivided.
    virtual std::int32_t GetChildRow() const { return 0; }
    virtual void SetChildRow(std::int32_t) {}
    virtual TChildSquare* ChildAt(int, int) const { return nullptr; }

    // Writes a node value into the copies of every square around node (i, j) of the
    // grid, or of the parent's subdivision for a child; nothing for the base.
    virtual void SetNodeValue(int, int, bool, const std::string&) {}
    // Passes the corner's value to SetNodeValue for the node at that corner; any letter
    // other than 'A' … 'D' does nothing.
    void SetCorner(char corner, const std::string& text, bool isNatural);

    virtual void Subdivide(int, bool = false) {}
    virtual void RemoveChildren() {}

    // Brings the zero points, volumes and CanCalc of the record up to date.
    virtual void Calculate();
    // The site's cover of the grid, none when every square is whole.
    virtual const ISquareCover* Cover() const;
    // Where the square lies, as the cover knows it.
    virtual TSquareSpot Spot() const;
    // Why a square that cannot be computed (CanCalc false) counts as 0, in words for the
    // user: an elevation missing, or the four-corner formulas having no solution.
    std::string UncomputedReason() const;
    // Mean natural elevation of the four corners; none while a corner has none.
    std::optional<double> AverageNatural() const;
    // Adds the square to the automatic design elevation's mean with the given weight (a
    // child square weighs its share of its parent): when counted and every corner has a
    // natural elevation, else it is counted as left out. Not counted: nothing.
    virtual void AddToNaturalMean(TNaturalMean& mean, double weight = 1) const;

protected:
    TKDMPtr<IKDMField> Field(TSquareField field) const;
    // The record of "Project" in the square's database.
    TKDMPtr<IKDMRecord> ProjectRecord() const;

    // The square's own part of a computation: false when a corner is not computable
    // (no natural elevation, or no design elevation applies), and the zero points are
    // then left alone. Otherwise runs the formulas and writes the zero points.
    bool ComputeOwn(TSquareCalcRec& rec);
    void WriteResults(bool canCalc, double excavation, double filling);
    // The clipped path beside the whole-square one: with a cover, writes the square's
    // part inside and, for a square not wholly inside, replaces the volumes in rec by
    // those of the part inside (none outside). computed says whether rec holds heights.
    void ApplyCover(bool computed, TSquareCalcRec& rec, bool& canCalc);

    // Stores the corner's field without passing it on.
    void StoreCorner(TCorner corner, bool isNatural, const std::string& text);

private:
    TKDMPtr<IKDMRecord> Record;
    std::shared_ptr<const TSquareFields> Fields;
    std::string OwnName;
    std::int32_t OwnRow;
    std::int32_t OwnCol;
    TSingleSquare* Parent;
};

// The record field names of a corner: "NaturalHA", "DesignHC", "ConstructHB" …
const std::string& NaturalFieldName(TCorner corner);
const std::string& DesignFieldName(TCorner corner);
const std::string& ConstructFieldName(TCorner corner);
const std::string& CornerFieldName(TCorner corner, bool isNatural);

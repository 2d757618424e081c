/*
 * Models a top-level square over its record in the square table, with an optional n×n subdivision
 * whose children live in the ChildSquare table. The constructor reads the grid size from the
 * project record and rebuilds the children from the stored subdivision count. Subdivide creates
 * child records, optionally interpolating their inner corners from the parent's surfaces, and
 * RemoveChildren deletes them. Calculate either takes the square's own result or sums its
 * children's volumes. SetNodeValue copies a node's elevation into every square, and every child
 * corner, that shares the node.
 */
#include "SingleSquare.h"

#include <stdexcept>

#include "ChildSquare.h"
#include "ExactSum.h"
#include "KDMUpdateScope.h"
#include "SquareNames.h"
#include "SquareRecordCheck.h"

namespace {

const std::string ChildRowField = "ChildRow";
const std::string NameField = "Name";

// Subdivisions the program offers; anything else in a file is not ours.
constexpr int MinChildCount = 2;
constexpr int MaxChildCount = 10;

}  // namespace

TSingleSquare::TSingleSquare(TKDMPtr<IKDMRecord> record, TSingleSquare* parent,
                             std::shared_ptr<const TSquareFields> fields)
    : TSquareBase(std::move(record), parent, std::move(fields))
{
    auto project = ProjectRecord();
    // The grid size is read once, here; the node indices and SetNodeValue rely on it.
    RowCount = static_cast<std::int32_t>(project->FieldByName("RowCount")->AsInteger());
    ColCount = static_cast<std::int32_t>(project->FieldByName("ColCount")->AsInteger());
    // The whole stored value: cut to 32 bits, 2^32 + 3 would read as 3.
    std::int64_t n = Field(sfChildRow)->AsInteger();
    // Both 0 and 1 mean the square is not subdivided, and the square is built without children.
    if (n == 0 || n == 1)
        return;
    if (n < MinChildCount || n > MaxChildCount) {
        throw EKDMEngine("方格 " + Name() + " 的二次划分数 " + std::to_string(n) + " 无效",
                         kdmeFile);
    }
    TKDMUpdateScope update(DataRecord()->Table()->Model().Get());
    BuildChildren(static_cast<int>(n));
}

TSingleSquare::~TSingleSquare() = default;

void TSingleSquare::BuildChildren(int n)
{
    auto table = ChildTable();
    auto fields = ChildFields();
    const std::int64_t id = DataRecord()->FieldByName("ID")->AsInteger();
    std::vector<std::unique_ptr<TChildSquare>> children;
    // Children are kept in row-major order, which is the order ChildAt indexes: for n = 3, child
    // (2,3) sits at (2-1)*3 + (3-1) = 5.
    children.reserve(static_cast<std::size_t>(n) * n);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            std::string name = ChildSquareName(Name(), i, j);
            auto record = table->FindRecord(NameField, name);
            if (!record)
                throw EKDMEngine("方格 " + Name() + " 的子方格 " + name + " 不存在", kdmeFile);
            // A child is found by its name, but its side and whether it counts follow its
            // parent number, and its corners its place.
            std::int64_t pid = record->FieldByName("PID")->AsInteger();
            if (pid != id) {
                throw EKDMEngine("子方格 " + name + " 的 PID 为 " + std::to_string(pid) +
                                     "，应为方格 " + Name() + " 的 ID " + std::to_string(id),
                                 kdmeFile);
            }
            auto child = std::make_unique<TChildSquare>(record, this, fields);
            if (child->Row() != i || child->Col() != j) {
                throw EKDMEngine("子方格 " + name + " 的 Row、Col 为 " +
                                     std::to_string(child->Row()) + "、" +
                                     std::to_string(child->Col()) + "，应为 " + std::to_string(i) +
                                     "、" + std::to_string(j),
                                 kdmeFile);
            }
            CheckSquareRecord(*record, *fields, child->RecordLabel());
            children.push_back(std::move(child));
        }
    }
    // Children is replaced only after all n×n records have been found and checked, so a throw
    // midway leaves the member as it was.
    Children = std::move(children);
    ChildCount = n;
}

TKDMPtr<IKDMTable> TSingleSquare::ChildTable() const
{
    return DataRecord()->Table()->Database()->TableByName("ChildSquare");
}

std::shared_ptr<const TSquareFields> TSingleSquare::ChildFields() const
{
    // A new field table is made on each call; BuildChildren and Subdivide make one each and share
    // it among all the children they create.
    return std::make_shared<const TSquareFields>(*ChildTable());
}

int TSingleSquare::NodeIndexA() const
{
    // Nodes are numbered row by row, with ColCount + 1 nodes in each row. A and B lie on node row
    // Row-1, D and C on node row Row. For ColCount 4, square (2,3) has A = 8, B = 9, D = 13, C =
    // 14.
    return (Row() - 1) * (ColCount + 1) + Col();
}

int TSingleSquare::NodeIndexB() const
{
    return (Row() - 1) * (ColCount + 1) + Col() + 1;
}

int TSingleSquare::NodeIndexC() const
{
    return Row() * (ColCount + 1) + Col() + 1;
}

int TSingleSquare::NodeIndexD() const
{
    return Row() * (ColCount + 1) + Col();
}

void TSingleSquare::SetNaturalH(TCorner corner, const std::string& text)
{
    StoreCorner(corner, true, text);
    SetCorner(CornerLetter(corner), text, true);
}

void TSingleSquare::SetDesignH(TCorner corner, const std::string& text)
{
    StoreCorner(corner, false, text);
    SetCorner(CornerLetter(corner), text, false);
}

std::int32_t TSingleSquare::GetChildRow() const
{
    return static_cast<std::int32_t>(Field(sfChildRow)->AsInteger());
}

void TSingleSquare::SetChildRow(std::int32_t n)
{
    Field(sfChildRow)->SetAsInteger(n);
}

TChildSquare* TSingleSquare::ChildAt(int row, int col) const
{
    // Places out of range, and every place while ChildCount is 0, give null.
    if (row < 1 || row > ChildCount || col < 1 || col > ChildCount)
        return nullptr;
    return Children[static_cast<std::size_t>(row - 1) * ChildCount + (col - 1)].get();
}

void TSingleSquare::SetNodeValue(int i, int j, bool isNatural, const std::string& text)
{
    auto squares = DataRecord()->Table();
    TKDMPtr<IKDMTable> children;
    // The neighbour's copy, and the copy in its child at the same corner.
    auto write = [&](int row, int col, TCorner corner) {
        std::string name = SquareName(row, col);
        auto record = squares->FindRecord(NameField, name);
        // A square that does not exist, as beside a border node, is skipped.
        if (!record)
            return;
        const std::string& field = CornerFieldName(corner, isNatural);
        record->FieldByName(field)->SetAsString(text);
        auto n = static_cast<int>(record->FieldByName(ChildRowField)->AsInteger());
        // A ChildRow of 0 or 1 means no children, so only the square's own field is written.
        if (n <= 1)
            return;
        // The child table is fetched only once, for the first subdivided square met.
        if (!children)
            children = ChildTable();
        auto childName =
            ChildSquareName(name, CornerChildRow(corner, n), CornerChildCol(corner, n));
        if (auto child = children->FindRecord(NameField, childName))
            child->FieldByName(field)->SetAsString(text);
    };
    ForEachSquareAtNode(i, j, RowCount, ColCount, write);
}

TCornerSurface TSingleSquare::NaturalSurface() const
{
    return TCornerSurface::FromTexts({NaturalH(cnA), NaturalH(cnB), NaturalH(cnC), NaturalH(cnD)});
}

TCornerSurface TSingleSquare::DesignSurface() const
{
    // Only the square's own values: where H0 applies, the children fall back to it too.
    return TCornerSurface::FromTexts(
        {StoredDesignH(cnA), StoredDesignH(cnB), StoredDesignH(cnC), StoredDesignH(cnD)});
}

void TSingleSquare::Subdivide(int n, bool interpolate)
{
    // Allowed counts are 2 to 10, the same range the constructor accepts from a file.
    if (n < MinChildCount || n > MaxChildCount)
        throw std::invalid_argument("二次方格化的划分数应在 2 到 10 之间");
    // A square already subdivided, whether in its record or in memory, is refused.
    if (GetChildRow() != 0 || !Children.empty())
        throw std::logic_error("方格 " + Name() + " 已经二次方格化");
    SetChildRow(n);
    {
        TKDMUpdateScope update(DataRecord()->Table()->Model().Get());
        auto table = ChildTable();
        auto fields = ChildFields();
        std::string parentId = DataRecord()->FieldByName("ID")->AsString();
        // Both surfaces are taken from the parent's corners before any child record is written. A
        // surface that tests false leaves that elevation of the inner corners unwritten and
        // unmarked.
        const TCornerSurface natural = interpolate ? NaturalSurface() : TCornerSurface();
        const TCornerSurface design = interpolate ? DesignSurface() : TCornerSurface();
        Children.reserve(static_cast<std::size_t>(n) * n);
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= n; ++j) {
                auto record = table->NewRecord();
                record->FieldByName(NameField)->SetAsString(ChildSquareName(Name(), i, j));
                record->FieldByName("Row")->SetAsInteger(i);
                record->FieldByName("Col")->SetAsInteger(j);
                record->FieldByName("PID")->SetAsString(parentId);
                // The parent's corners are the outer corners of the subdivision.
                auto inherit = [&](TCorner corner) {
                    record->FieldByName(NaturalFieldName(corner))->SetAsString(NaturalH(corner));
                    record->FieldByName(DesignFieldName(corner))
                        ->SetAsString(StoredDesignH(corner));
                };
                int interpolated = 0;
                for (TCorner corner : {cnA, cnB, cnC, cnD}) {
                    // The child in a corner of the subdivision shares that parent corner, so it
                    // copies the parent's values and gets no interpolated bit.
                    if (i == CornerChildRow(corner, n) && j == CornerChildCol(corner, n)) {
                        inherit(corner);
                        continue;
                    }
                    // The child's corner as a node (p, q) of the subdivision, from 0 to n.
                    const int p = i - 1 + (corner == cnC || corner == cnD ? 1 : 0);
                    const int q = j - 1 + (corner == cnB || corner == cnC ? 1 : 0);
                    if (natural) {
                        record->FieldByName(NaturalFieldName(corner))
                            ->SetAsString(natural.At(p, q, n));
                        interpolated |= InterpolatedBit(corner, true);
                    }
                    if (design) {
                        record->FieldByName(DesignFieldName(corner))
                            ->SetAsString(design.At(p, q, n));
                        interpolated |= InterpolatedBit(corner, false);
                    }
                }
                // The mark field is written only when some corner was interpolated; the dispatcher
                // clears a corner's bit once its value is overwritten.
                if (interpolated)
                    record->FieldByName(InterpolatedField)->SetAsInteger(interpolated);
                table->AddRecord(record.Get());
                Children.push_back(std::make_unique<TChildSquare>(record, this, fields));
            }
        }
        ChildCount = n;
    }
    // A freshly subdivided square starts with NeedCalc set, no extra volumes, and OnlyCalcByUser
    // cleared.
    SetNeedCalc(true);
    SetExtraExcavationVolume(0);
    SetExtraFillingVolume(0);
    SetOnlyCalcByUser(false);
    // The square now reports its children's sums; none of the writes above may change a
    // field that triggers a recomputation, so do it here, children first (filled in, they
    // have volumes of their own).
    for (const auto& child : Children) child->Calculate();
    Calculate();
}

void TSingleSquare::RemoveChildren()
{
    TKDMUpdateScope update(DataRecord()->Table()->Model().Get());
    auto table = ChildTable();
    // Loops over the count built in memory and finds each record by name, so a record already gone
    // is skipped.
    for (int i = 1; i <= ChildCount; ++i) {
        for (int j = 1; j <= ChildCount; ++j) {
            if (auto record = table->FindRecord(NameField, ChildSquareName(Name(), i, j)))
                record->Delete();
        }
    }
    Children.clear();
    ChildCount = 0;
    // The stored count is reset only after the records are deleted, inside the same update scope.
    SetChildRow(0);
}

void TSingleSquare::RebuildChildren()
{
    // Drops the child objects without touching their records, then rebuilds them from the stored
    // count. A count outside 2 to 10 leaves the square without children instead of throwing as the
    // constructor does.
    Children.clear();
    ChildCount = 0;
    int n = GetChildRow();
    if (n >= MinChildCount && n <= MaxChildCount)
        BuildChildren(n);
}

const ISquareCover* TSingleSquare::Cover() const
{
    return CoverSlot ? CoverSlot->get() : nullptr;
}

void TSingleSquare::Calculate()
{
    int n = GetChildRow();
    TSquareCalcRec rec;
    // The square's own result and its cover are computed even when the square is subdivided; with
    // children, canCalc is then forced true and the volumes come from the children.
    const bool computed = ComputeOwn(rec);
    bool canCalc = computed && !rec.NoSolution;
    ApplyCover(computed, rec, canCalc);
    double excavation = 0, filling = 0;
    if (n > 1) {
        canCalc = true;
        TExactSum cut, fill;
        for (const auto& child : Children) {
            cut.Add(child->ExcavationVolume());
            fill.Add(child->FillingVolume());
        }
        excavation = cut.Value();
        filling = fill.Value();
    } else if (canCalc) {
        excavation = rec.ExcavationPart;
        filling = rec.FillingPart;
    }
    // A square that cannot be computed, or one marked OnlyCalcByUser, reports zero volumes whether
    // or not it has children.
    if (!canCalc || OnlyCalcByUser())
        excavation = filling = 0;
    WriteResults(canCalc, excavation, filling);
}

void TSingleSquare::AddToNaturalMean(TNaturalMean& mean, double weight) const
{
    // A square without children adds itself as the base class does.
    if (GetChildRow() == 0 || Children.empty()) {
        TSquareBase::AddToNaturalMean(mean, weight);
        return;
    }
    // A subdivided square whose NeedCalc is off adds nothing.
    if (!NeedCalc())
        return;
    // The weight is split evenly over the n² children: weight 1 over a 3×3 subdivision gives each
    // child 1/9.
    const double share = weight / static_cast<double>(ChildCount * ChildCount);
    for (const auto& child : Children) child->AddToNaturalMean(mean, share);
}

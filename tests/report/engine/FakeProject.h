// A project's three sources (Project, Square, ChildSquare) as the program hands them to
// the report engine, with made-up but consistent figures.
#pragma once

#include <cmath>
#include <string>

#include "FakeDataSource.h"
#include "LVXDataStore.h"

// These options shape MakeFakeProject's figures. The defaults give a 3 x 4 grid with its first
// square divided.
struct TFakeProjectOptions {
    int Rows = 3;
    int Cols = 4;
    bool SoilMode = false;  // Project.CalcWithSoilComposition
    bool Subdivide = true;  // the first square is divided 2 x 2
    // The project's extra volumes, which tip the balance of cut and fill.
    double ExtraCut = 10;
    double ExtraFill = 4;
    double Rotation = 0;  // Project.Rotation, degrees counter-clockwise
};

// The filled store, handles to its three sources, and the square totals that the Project record's
// volumes were built from.
struct TFakeProject {
    TLVXPtr<TLVXDataStore> Store;
    TLVXPtr<TFakeDataSource> Project;
    TLVXPtr<TFakeDataSource> Square;
    TLVXPtr<TFakeDataSource> ChildSquare;
    double SquareCut = 0;   // sum of |ExcavationVolume| over all squares
    double SquareFill = 0;  // sum of FillingVolume over all squares
};

// These are the fields of Square (child false) or ChildSquare (child true). Values are matched to
// fields by position, so this order must match the value order of the AddRecord calls in
// MakeFakeProject. The child list adds PID after ID and has no trailing ChildRow.
inline std::vector<TFakeField> FakeSquareFields(bool child)
{
    // The Items properties give the choice texts of the enumerated fields, separated by
    // semicolons.
    const std::pair<std::string, std::string> soil{"Items", "土方;松次石;普坚石;淤泥"};
    const std::pair<std::string, std::string> mode{
        "Items", "四角棱柱法;三角棱柱法(AC对角线);三角棱柱法(BD对角线)"};
    std::vector<TFakeField> fields{{"ID", ldtInteger, "编号", {}}};
    if (child)
        fields.push_back({"PID", ldtInteger, "所属方格编号", {}});
    for (const TFakeField& field : std::vector<TFakeField>{
             {"Name", ldtString, "名称", {}},
             {"Row", ldtInteger, "行", {}},
             {"Col", ldtInteger, "列", {}},
             {"ConstructHA", ldtFloat, "角点A施工高度", {}},
             {"ConstructHB", ldtFloat, "角点B施工高度", {}},
             {"ConstructHC", ldtFloat, "角点C施工高度", {}},
             {"ConstructHD", ldtFloat, "角点D施工高度", {}},
             {"CalcMode", ldtInteger, "计算方法", {mode}},
             {"NeedCalc", ldtBoolean, "本方格计算", {}},
             {"CanCalc", ldtBoolean, "可计算", {}},
             {"ExtraExcavationVolume", ldtFloat, "其他挖方量", {}},
             {"ExtraFillingVolume", ldtFloat, "其他填方量", {}},
             {"SoilComposition", ldtInteger, "土质", {soil}},
             {"ExcavationVolume", ldtFloat, "挖方量", {}},
             {"FillingVolume", ldtFloat, "填方量", {}},
             {"ZeroPointAB", ldtFloat, "AB边零点", {}},
             {"ZeroPointCB", ldtFloat, "CB边零点", {}},
             {"ZeroPointCD", ldtFloat, "CD边零点", {}},
             {"ZeroPointAD", ldtFloat, "AD边零点", {}},
         })
        fields.push_back(field);
    if (!child)
        fields.push_back({"ChildRow", ldtInteger, "二次划分数", {}});
    return fields;
}

// Squares get ids from 1 in row-major order. A divided first square also gets four children. Then
// a single Project record is added whose volumes add the extras to the square sums. Last, all
// three sources are registered in a new store.
inline TFakeProject MakeFakeProject(const TFakeProjectOptions& options = {})
{
    TFakeProject project;
    project.Project = new TFakeDataSource(
        "Project", {{"Name", ldtString, "工程名称", {}},
                    {"RowCount", ldtInteger, "行数", {}},
                    {"ColCount", ldtInteger, "列数", {}},
                    {"SideLength", ldtInteger, "方格边长", {}},
                    {"H0", ldtString, "设计标高", {}},
                    {"AutoH0", ldtBoolean, "自动计算设计标高", {}},
                    {"CalcWithSoilComposition", ldtBoolean, "按土质组成计算", {}},
                    {"PersentOfMud", ldtFloat, "淤泥比例", {}},
                    {"PersentOfEarth", ldtFloat, "土方比例", {}},
                    {"PersentOfFlabbyStone", ldtFloat, "松次石比例", {}},
                    {"PersentOfNormalStone", ldtFloat, "普坚石比例", {}},
                    {"ExtraExcavationVolume", ldtFloat, "其他挖方量", {}},
                    {"ExtraFillingVolume", ldtFloat, "其他填方量", {}},
                    {"Area", ldtFloat, "面积", {}},
                    {"ExcavationVolume", ldtFloat, "挖方量", {}},
                    {"FillingVolume", ldtFloat, "填方量", {}},
                    {"Rotation", ldtFloat, "网格旋转角", {}}});
    project.Square = new TFakeDataSource("Square", FakeSquareFields(false));
    project.ChildSquare = new TFakeDataSource("ChildSquare", FakeSquareFields(true));

    // This matches the stored SideLength of 20 and gives the area: 20 * 20 * 3 * 4 = 4800 by
    // default.
    const double side = 20;
    std::int64_t id = 1;
    for (int r = 1; r <= options.Rows; ++r)
        for (int c = 1; c <= options.Cols; ++c) {
            const int i = static_cast<int>(id - 1);
            // Cut cycles 0, -1.25, -2.5, -3.75, -5 and fill cycles 0, 2.5, 5. For the default 12
            // squares, SquareCut comes to 21 * 1.25 = 26.25 and SquareFill to 12 * 2.5 = 30.
            const double cut = -(i % 5) * 1.25;
            const double fill = (i % 3) * 2.5;
            project.SquareCut += std::fabs(cut);
            project.SquareFill += fill;
            // Only the square with id 1 can be divided. Its cut and fill are 0, so its children's
            // volumes are 0 too.
            const bool divided = options.Subdivide && id == 1;
            // Rows A..Z, then AA, AB, ...
            std::string row(1, static_cast<char>('A' + (r - 1) % 26));
            if (r > 26)
                row.insert(row.begin(), static_cast<char>('A' + (r - 1) / 26 - 1));
            const std::string name = row + std::to_string(c);
            // Values follow FakeSquareFields(false) in order. HA falls by 0.1 per square, NeedCalc
            // is false for i = 6, 13, 20 and so on, and SoilComposition cycles through the four
            // soils. ChildRow is 2 only on the divided square.
            project.Square->AddRecord({id,
                                       name,
                                       std::int64_t{r},
                                       std::int64_t{c},
                                       0.5 - i * 0.1,
                                       0.3,
                                       -0.2,
                                       0.1 * (i % 3),
                                       std::int64_t{0},
                                       i % 7 != 6,
                                       true,
                                       0.0,
                                       0.0,
                                       std::int64_t{i % 4},
                                       cut,
                                       fill,
                                       12.5,
                                       -1.0,
                                       8.0,
                                       -1.0,
                                       std::int64_t{divided ? 2 : 0}});
            if (divided)
                for (int cr = 1; cr <= 2; ++cr)
                    for (int cc = 1; cc <= 2; ++cc) {
                        // The children's ids run 1 to 4 in row-major order, (1,1)=1, (1,2)=2,
                        // (2,1)=3, (2,2)=4, giving names such as "A1-3". The second value, PID, is
                        // the parent's id.
                        const std::int64_t childId = cr * 2 + cc - 2;
                        // Each child holds a quarter of the parent's cut and fill, so the four
                        // children add up to it.
                        project.ChildSquare->AddRecord({childId,
                                                        id,
                                                        name + "-" + std::to_string(childId),
                                                        std::int64_t{cr},
                                                        std::int64_t{cc},
                                                        0.5,
                                                        0.4,
                                                        -0.1,
                                                        0.2,
                                                        std::int64_t{0},
                                                        true,
                                                        true,
                                                        0.0,
                                                        0.0,
                                                        std::int64_t{0},
                                                        cut / 4,
                                                        fill / 4,
                                                        5.0,
                                                        -1.0,
                                                        3.0,
                                                        -1.0});
                    }
            ++id;
        }
    const double extraCut = options.ExtraCut;
    const double extraFill = options.ExtraFill;
    // The values follow the Project fields in order. H0 is given as the text "12.35", and the
    // shares for mud, earth, flabby stone and normal stone are 0.1, 0.6, 0.2 and 0.1, which sum to
    // 1. By default the excavation is -(26.25 + 10) = -36.25 and the filling is 30 + 4 = 34.
    project.Project->AddRecord(
        {std::string("示例工程"), std::int64_t{options.Rows}, std::int64_t{options.Cols},
         std::int64_t{20}, std::string("12.35"), true, options.SoilMode, 0.1, 0.6, 0.2, 0.1,
         extraCut, extraFill, side * side * options.Rows * options.Cols,
         -(project.SquareCut + extraCut), project.SquareFill + extraFill, options.Rotation});

    project.Store = new TLVXDataStore;
    const std::vector<ILVXDataSource*> sources{project.Project.Get(), project.Square.Get(),
                                               project.ChildSquare.Get()};
    // The sources are registered in the order Project, Square, ChildSquare.
    for (ILVXDataSource* source : sources) project.Store->AddDataSource(source, "", "", "", "");
    return project;
}

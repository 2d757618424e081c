#include "ProjectSchema.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "ProjectSchemaHistory.h"

namespace {

TKDMFieldInfo Field(const char* name, const char* caption, TKDMDataType type,
                    const char* defaultValue = "")
{
    TKDMFieldInfo f;
    f.Name = name;
    f.Caption = caption;
    f.DataType = type;
    f.DefaultValue = defaultValue;
    return f;
}

TKDMFieldInfo Computed(const char* name, const char* caption, TKDMDataType type,
                       std::string formula)
{
    TKDMFieldInfo f = Field(name, caption, type);
    f.Kind = fkExpr;
    f.Formula = std::move(formula);
    return f;
}

TKDMFieldInfo Choice(const char* name, const char* caption, const char* items)
{
    TKDMFieldInfo f = Field(name, caption, dtInteger, "0");
    f.Kind = fkEnum;
    f.Properties.emplace_back("Items", items);
    return f;
}

TKDMFieldInfo AutoId()
{
    TKDMFieldInfo f = Field("ID", "编号", dtInteger);
    f.Properties.emplace_back("AutoInc", "True");
    f.Properties.emplace_back("ReadOnly", "True");
    return f;
}

// The design elevation that applies at a corner: its own, else the square's H0, else the
// project's; minus the natural elevation, exactly in decimal.
std::string ConstructHeight(char corner)
{
    std::string c(1, corner);
    return "DecimalSub(Coalesce(DesignH" + c + ", H0, Project.H0), NaturalH" + c + ")";
}

// The fields a square and a child square share, from the natural elevations on.
void AddSquareFields(std::vector<TKDMFieldInfo>& fields, const std::string& sideFormula)
{
    for (char corner : {'A', 'B', 'C', 'D'}) {
        std::string name = std::string("NaturalH") + corner;
        std::string caption = std::string("角点") + corner + "自然标高";
        fields.push_back(Field(name.c_str(), caption.c_str(), dtString));
    }
    for (char corner : {'A', 'B', 'C', 'D'}) {
        std::string name = std::string("DesignH") + corner;
        std::string caption = std::string("角点") + corner + "设计标高";
        fields.push_back(Field(name.c_str(), caption.c_str(), dtString));
    }
    fields.push_back(Field("H0", "方格设计标高", dtString));
    for (char corner : {'A', 'B', 'C', 'D'}) {
        std::string name = std::string("ConstructH") + corner;
        std::string caption = std::string("角点") + corner + "施工高度";
        fields.push_back(
            Computed(name.c_str(), caption.c_str(), dtString, ConstructHeight(corner)));
    }
    fields.push_back(Computed("SideLength", "边长", dtFloat, sideFormula));
    fields.push_back(
        Choice("CalcMode", "计算方法", "四角棱柱法;三角棱柱法(AC对角线);三角棱柱法(BD对角线)"));
    fields.push_back(Field("NeedCalc", "本方格计算", dtBoolean, "True"));
    fields.push_back(Field("OnlyCalcByUser", "只按其他挖填量计算", dtBoolean, "False"));
    fields.push_back(Field("ExtraExcavationVolume", "其他挖方量", dtFloat, "0"));
    fields.push_back(Field("ExtraFillingVolume", "其他填方量", dtFloat, "0"));
    fields.push_back(Choice("SoilComposition", "土质", "土方;松次石;普坚石;淤泥"));
    fields.push_back(Field("CanCalc", "可计算", dtBoolean, "False"));
    fields.push_back(Field("ExcavationVolume", "挖方量", dtFloat, "0"));
    fields.push_back(Field("FillingVolume", "填方量", dtFloat, "0"));
    fields.push_back(Field("ZeroPointAB", "AB边零点", dtFloat, "-1"));
    fields.push_back(Field("ZeroPointCB", "CB边零点", dtFloat, "-1"));
    fields.push_back(Field("ZeroPointCD", "CD边零点", dtFloat, "-1"));
    fields.push_back(Field("ZeroPointAD", "AD边零点", dtFloat, "-1"));
}

// Totals keep their sign whatever sign a user typed into an extra volume: cut is zero
// or negative, fill zero or positive. A child's extras count when its parent counts.
std::string Total(const char* volume, const char* extra)
{
    std::string v(volume), e(extra);
    return "Sum(Square, Abs(" + v + ") + Abs(" + e + "), NeedCalc)" + " + Sum(ChildSquare, Abs(" +
           e + "), Lookup(Square, ID, PID, NeedCalc))" + " + Abs(" + e + ")";
}

}  // namespace

std::vector<TKDMTableInfo> ProjectSchemaTablesOfVersion1()
{
    TKDMTableInfo project{"Project", "工程", {}};
    auto& p = project.Fields;
    p.push_back(Field("Name", "工程名称", dtString));
    p.push_back(Field("RowCount", "行数", dtInteger));
    p.push_back(Field("ColCount", "列数", dtInteger));
    p.push_back(Field("SideLength", "方格边长", dtInteger));
    p.push_back(Field("H0", "设计标高", dtString));
    p.push_back(Field("AutoH0", "自动计算设计标高", dtBoolean, "False"));
    p.push_back(Field("CalcWithSoilComposition", "按土质组成计算", dtBoolean, "False"));
    p.push_back(Field("PersentOfMud", "淤泥比例", dtFloat, "0"));
    p.push_back(Field("PersentOfEarth", "土方比例", dtFloat, "0"));
    p.push_back(Field("PersentOfFlabbyStone", "松次石比例", dtFloat, "0"));
    p.push_back(Field("PersentOfNormalStone", "普坚石比例", dtFloat, "0"));
    p.push_back(Field("ExtraExcavationVolume", "其他挖方量", dtFloat, "0"));
    p.push_back(Field("ExtraFillingVolume", "其他填方量", dtFloat, "0"));
    p.push_back(Field("SavePath", "保存路径", dtString));
    p.push_back(
        Computed("Area", "面积", dtFloat, "Sum(Square, SideLength * SideLength, NeedCalc)"));
    p.push_back(Computed("ExcavationVolume", "挖方量", dtFloat,
                         "0 - (" + Total("ExcavationVolume", "ExtraExcavationVolume") + ")"));
    p.push_back(
        Computed("FillingVolume", "填方量", dtFloat, Total("FillingVolume", "ExtraFillingVolume")));

    TKDMTableInfo square{"Square", "方格", {}};
    auto& s = square.Fields;
    s.push_back(AutoId());
    s.push_back(Field("Name", "名称", dtString));
    s.push_back(Field("Row", "行", dtInteger));
    s.push_back(Field("Col", "列", dtInteger));
    AddSquareFields(s, "Project.SideLength");
    s.push_back(Field("ChildRow", "二次划分数", dtInteger, "0"));

    TKDMTableInfo child{"ChildSquare", "子方格", {}};
    auto& c = child.Fields;
    c.push_back(AutoId());
    c.push_back(Field("PID", "所属方格编号", dtInteger));
    c.push_back(Field("Name", "名称", dtString));
    c.push_back(Field("Row", "行", dtInteger));
    c.push_back(Field("Col", "列", dtInteger));
    // The parent's side divided by its subdivision; 0 for a child whose parent is gone.
    AddSquareFields(c,
                    "If(Lookup(Square, ID, PID, ChildRow) > 0,"
                    " Lookup(Square, ID, PID, SideLength) / Lookup(Square, ID, PID, ChildRow), 0)");

    return {project, square, child};
}

namespace {

TKDMTableInfo& TableNamed(std::vector<TKDMTableInfo>& tables, const std::string& name)
{
    for (auto& table : tables)
        if (table.Name == name)
            return table;
    throw std::logic_error("the project schema has no table " + name);
}

// New fields go where a new project of that version has them: the project's settings
// before its computed totals, a child square's marks after its own fields.
void InsertBeforeComputed(TKDMTableInfo& table, TKDMFieldInfo field)
{
    auto at = std::find_if(table.Fields.begin(), table.Fields.end(),
                           [](const TKDMFieldInfo& f) { return f.Kind == fkExpr; });
    table.Fields.insert(at, std::move(field));
}

}  // namespace

TProjectSchemaStep ProjectSchemaStepToVersion2()
{
    TProjectSchemaStep step;
    step.Extend = [](std::vector<TKDMTableInfo>& tables) {
        // Off keeps the totals of earlier projects: a saddle then counts as 0 and is listed.
        InsertBeforeComputed(TableNamed(tables, "Project"),
                             Field("SaddleByPrisms", "鞍形方格按三棱柱法计算", dtBoolean, "False"));
        // Corners whose elevations were filled in from the parent's corners and not typed
        // since: bits 0 … 3 natural A … D, bits 4 … 7 design A … D. Nothing of an older
        // file was filled in that way.
        TableNamed(tables, "ChildSquare")
            .Fields.push_back(Field("InterpolatedCorners", "插值角点", dtInteger, "0"));
    };
    return step;
}

TProjectSchemaStep ProjectSchemaStepToVersion3()
{
    TProjectSchemaStep step;
    step.Extend = [](std::vector<TKDMTableInfo>& tables) {
        // Where the grid stands in the world: its first node (row 1, column 1) and its
        // turn counter-clockwise about that node in degrees. Older grids stand at 0, 0.
        auto& project = TableNamed(tables, "Project");
        InsertBeforeComputed(project, Field("OriginEasting", "网格原点东坐标", dtFloat, "0"));
        InsertBeforeComputed(project, Field("OriginNorthing", "网格原点北坐标", dtFloat, "0"));
        InsertBeforeComputed(project, Field("Rotation", "网格旋转角", dtFloat, "0"));
        // The survey points the node elevations were taken from, as imported.
        TKDMTableInfo points{SurveyPointTableName, "测量点", {}};
        auto& f = points.Fields;
        f.push_back(AutoId());
        f.push_back(Field("Name", "点名", dtString));
        f.push_back(Field("Code", "编码", dtString));
        f.push_back(Field("Easting", "东坐标", dtFloat, "0"));
        f.push_back(Field("Northing", "北坐标", dtFloat, "0"));
        f.push_back(Field("Elevation", "高程", dtFloat, "0"));
        f.push_back(Choice("Surface", "地面", "自然地面;设计地面"));
        tables.push_back(std::move(points));
    };
    return step;
}

namespace {

// The project plane's height at (x, y), for corners without a design of their own or of
// their square. A level plane gives the project's H0 as typed, so older projects compute
// as they did; the model's TDesignPlane::At follows the same operations.
std::string PlaneHeight(const std::string& x, const std::string& y)
{
    return "If(IsBlank(Project.H0) or (Project.DesignSlopeX = 0 and Project.DesignSlopeY = 0),"
           " Project.H0, Project.H0 + Project.DesignSlopeX / 1000 * ((" +
           x + ") - Project.DesignRefX) + Project.DesignSlopeY / 1000 * ((" + y +
           ") - Project.DesignRefY))";
}

// Metres from the grid's first node to a corner, along the columns or rows: `origin` where
// the square's net starts, `place` its column (or row) field, `step` 1 for a corner on the
// far side.
std::string CornerOffset(const std::string& origin, const char* place, int step)
{
    return origin + "(" + place + " - 1 + " + std::to_string(step) + ") * SideLength";
}

void FollowPlane(TKDMTableInfo& table, bool child)
{
    const std::string parentCol =
        child ? "(Lookup(Square, ID, PID, Col) - 1) * Lookup(Square, ID, PID, SideLength) + " : "";
    const std::string parentRow =
        child ? "(Lookup(Square, ID, PID, Row) - 1) * Lookup(Square, ID, PID, SideLength) + " : "";
    for (char corner : {'A', 'B', 'C', 'D'}) {
        const int right = corner == 'B' || corner == 'C' ? 1 : 0;
        const int down = corner == 'C' || corner == 'D' ? 1 : 0;
        const std::string c(1, corner);
        for (auto& field : table.Fields) {
            if (field.Name != "ConstructH" + c)
                continue;
            field.Formula = "DecimalSub(Coalesce(DesignH" + c + ", H0, " +
                            PlaneHeight(CornerOffset(parentCol, "Col", right),
                                        CornerOffset(parentRow, "Row", down)) +
                            "), NaturalH" + c + ")";
        }
    }
}

}  // namespace

TProjectSchemaStep ProjectSchemaStepToVersion4()
{
    TProjectSchemaStep step;
    step.Extend = [](std::vector<TKDMTableInfo>& tables) {
        // Older projects have a level plane at their H0 and no swell.
        auto& project = TableNamed(tables, "Project");
        InsertBeforeComputed(project,
                             Choice(DesignKindField, "设计面", "水平面;坡度面;最佳拟合面"));
        InsertBeforeComputed(project, Field(DesignSlopeXField, "列向坡度(‰)", dtFloat, "0"));
        InsertBeforeComputed(project, Field(DesignSlopeYField, "行向坡度(‰)", dtFloat, "0"));
        InsertBeforeComputed(project, Field(DesignRefXField, "基准点列向坐标", dtFloat, "0"));
        InsertBeforeComputed(project, Field(DesignRefYField, "基准点行向坐标", dtFloat, "0"));
        InsertBeforeComputed(project, Field(DesignMinSlopeField, "最小排水坡度(‰)", dtFloat, "0"));
        InsertBeforeComputed(project, Field(SwellKsField, "最初可松性系数", dtFloat, "1"));
        InsertBeforeComputed(project, Field(SwellKsFinalField, "最终可松性系数", dtFloat, "1"));
        InsertBeforeComputed(project, Field(ImportVolumeField, "计划借土量", dtFloat, "0"));
        InsertBeforeComputed(project, Field(ExportVolumeField, "计划弃土量", dtFloat, "0"));
        FollowPlane(TableNamed(tables, "Square"), false);
        FollowPlane(TableNamed(tables, "ChildSquare"), true);
    };
    return step;
}

TProjectSchemaStep ProjectSchemaStepToVersion5()
{
    TProjectSchemaStep step;
    step.Extend = [](std::vector<TKDMTableInfo>& tables) {
        auto& project = TableNamed(tables, "Project");
        // Side slopes 1:m on the site's edge, 0 for none, and their volumes as last
        // computed (cut zero or negative).
        InsertBeforeComputed(project, Field("SlopeCut", "挖方边坡系数", dtFloat, "0"));
        InsertBeforeComputed(project, Field("SlopeFill", "填方边坡系数", dtFloat, "0"));
        InsertBeforeComputed(project,
                             Field("SlopesInTotals", "边坡土方计入总量", dtBoolean, "True"));
        InsertBeforeComputed(project, Field("SlopeExcavationVolume", "边坡挖方", dtFloat, "0"));
        InsertBeforeComputed(project, Field("SlopeFillingVolume", "边坡填方", dtFloat, "0"));
        for (auto& field : project.Fields) {
            if (field.Name == "Area")
                field.Formula = "Sum(Square, InsideArea, NeedCalc)";
            else if (field.Name == "ExcavationVolume")
                field.Formula =
                    "(" + field.Formula + ") - If(SlopesInTotals, Abs(SlopeExcavationVolume), 0)";
            else if (field.Name == "FillingVolume")
                field.Formula =
                    "(" + field.Formula + ") + If(SlopesInTotals, Abs(SlopeFillingVolume), 0)";
        }
        // How the site boundary covers each square: whole squares keep their full area,
        // the others the area inside as last computed.
        for (const char* name : {"Square", "ChildSquare"}) {
            auto& fields = TableNamed(tables, name).Fields;
            fields.push_back(
                Choice("BoundaryCover", "边界覆盖", "全在边界内;部分在边界内;在边界外"));
            fields.push_back(Field("ClippedArea", "边界内部分面积", dtFloat, "0"));
            fields.push_back(Computed("InsideArea", "边界内面积", dtFloat,
                                      "If(BoundaryCover = 0, SideLength * SideLength, "
                                      "ClippedArea)"));
        }
        // The boundary's vertices in world coordinates, in order: ring 0 the boundary,
        // 1, 2 … the keep-outs.
        TKDMTableInfo vertices{BoundaryVertexTableName, "边界顶点", {}};
        auto& v = vertices.Fields;
        v.push_back(AutoId());
        v.push_back(Field("Ring", "环", dtInteger, "0"));
        v.push_back(Field("Easting", "东坐标", dtFloat, "0"));
        v.push_back(Field("Northing", "北坐标", dtFloat, "0"));
        tables.push_back(std::move(vertices));
    };
    // Slopes did not count in the totals of older projects; they keep their totals.
    step.Upgrade = [](IKDMModel& model) {
        auto project = model.DatabaseByName(ProjectDatabaseName)->TableByName("Project");
        if (project->RecordCount() > 0)
            project->RecordAt(0)->FieldByName("SlopesInTotals")->SetAsBoolean(false);
    };
    return step;
}

std::vector<TKDMTableInfo> ProjectSchemaTables()
{
    const auto& history = TProjectSchemaHistory::Program();
    return history.TablesOf(history.LatestVersion());
}

void DefineProjectSchema(IKDMModel* model)
{
    TProjectSchemaHistory::Program().Define(*model);
}

/*
 * Binds each column of the grid settings to field indices in the square, child and project tables,
 * and derives how the column is edited, shown and typed. BindGridColumns walks the columns in
 * order through one TBinder. The binder resolves the main field and each fallback, and fails
 * through the settings on a name a table lacks. It also collects, in lower case, the project
 * fields a column reads directly or through a formula. The total row's filter field is resolved
 * last.
 */
#include "KDMGridColumnBinding.h"

#include <cctype>

#include "KDMGridContent.h"

namespace {

// Keys are matched with KDMSameFieldName; a missing property gives an empty string.
std::string Property(const TKDMFieldInfo& info, const std::string& name)
{
    for (const auto& [key, value] : info.Properties) {
        if (KDMSameFieldName(key, name))
            return value;
    }
    return {};
}

std::string Lower(std::string text)
{
    // Casting through unsigned char keeps bytes above 127 from reaching tolower as negative
    // values.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The project fields a formula reads as "Project.X".
void AddProjectReferences(const std::string& formula, std::vector<std::string>& names)
{
    const std::string text = Lower(formula);
    const std::string prefix = "project.";
    // The search runs on a lowered copy, so "PROJECT.Cost" yields "cost", and it resumes one past
    // each hit. A name ends at the first character that is not a letter, digit or underscore, so
    // "Project." followed by a space adds an empty name.
    for (auto at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        std::size_t end = at + prefix.size();
        while (end < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            ++end;
        names.push_back(text.substr(at + prefix.size(), end - at - prefix.size()));
    }
}

class TBinder {
public:
    TBinder(const TKDMGridSettings& settings, IKDMTable& squares, IKDMTable& children,
            IKDMTable* project)
        : Settings(settings), Squares(squares), Children(children), Project(project)
    {
    }

    TKDMFieldBinding Bind(const std::string& name, int line) const
    {
        TKDMGridColumn probe;
        probe.FieldName = name;
        const std::string bare = probe.BareFieldName();
        TKDMFieldBinding binding;
        // A project field counts as missing when there is no project table at all, as well as when
        // the table lacks it.
        if (probe.FromProject()) {
            binding.FromProject = true;
            binding.ProjectField = Project ? Project->FieldIndex(bare) : -1;
            if (binding.ProjectField < 0)
                Missing(line, "Project", bare);
        } else {
            binding.SquareField = Squares.FieldIndex(bare);
            if (binding.SquareField < 0)
                Missing(line, Squares.Name(), bare);
            // Only the square field is checked; a child table without the field leaves ChildField
            // at -1 without failing.
            binding.ChildField = Children.FieldIndex(bare);
        }
        return binding;
    }

    const TKDMFieldInfo& InfoOf(const TKDMFieldBinding& binding) const
    {
        // Bind fails on any negative index it would return, so the index read here is always a
        // valid one.
        return binding.FromProject ? Project->FieldInfo(binding.ProjectField)
                                   : Squares.FieldInfo(binding.SquareField);
    }

    TKDMBoundColumn Column(const TKDMGridColumn& def, std::vector<std::string>& projectFields) const
    {
        TKDMBoundColumn column;
        column.Def = def;
        column.Field = Bind(def.FieldName, def.Line);
        for (const std::string& name : def.Fallbacks) {
            column.Fallbacks.push_back(Bind(name, def.Line));
            // A fallback taken from the project is recorded under the name its table gives,
            // lowered.
            if (column.Fallbacks.back().FromProject)
                projectFields.push_back(Lower(InfoOf(column.Fallbacks.back()).Name));
        }
        const TKDMFieldInfo& info = InfoOf(column.Field);
        column.Info = &info;
        // A column is read-only when the settings say so, when its field is an expression or
        // nested table, or when the field's ReadOnly property reads true.
        column.ReadOnly = def.ReadOnly || info.Kind == fkExpr || info.Kind == fkNestedTable ||
                          KDMSameFieldName(Property(info, "ReadOnly"), "true");
        const QString items = QString::fromStdString(Property(info, "Items"));
        // An enum without Items is treated as a plain field of its data type.
        column.IsList = info.Kind == fkEnum && !items.isEmpty();
        column.IsBoolean = !column.IsList && info.DataType == dtBoolean;
        if (column.IsList) {
            // A list column gets 12 whatever the field's own type, since it is shown as text.
            column.TypeCode = kdtStored + kdtText;
            column.Items = items.split(QLatin1Char(';'));
        } else {
            // Any data type other than integer, float or string falls to boolean; a stored float
            // gives 11, a computed integer 30.
            const int type = info.DataType == dtInteger  ? kdtInteger
                             : info.DataType == dtFloat  ? kdtFloat
                             : info.DataType == dtString ? kdtText
                                                         : kdtBoolean;
            column.TypeCode = (info.Kind == fkExpr ? kdtComputed : kdtStored) + type;
            if (column.IsBoolean)
                column.Items = {KDMTrueText, KDMFalseText};
        }
        // Vertical centring is always added to the horizontal alignment.
        column.Align = Alignment(def.Alignment, info, column.IsList) | Qt::AlignVCenter;

        if (column.Field.FromProject)
            projectFields.push_back(Lower(info.Name));
        if (info.Kind == fkExpr)
            AddProjectReferences(info.Formula, projectFields);
        // The child table's field may be an expression of its own, and its project references
        // count too.
        if (column.Field.ChildField >= 0) {
            const TKDMFieldInfo& child = Children.FieldInfo(column.Field.ChildField);
            if (child.Kind == fkExpr)
                AddProjectReferences(child.Formula, projectFields);
        }
        return column;
    }

    int Filter() const
    {
        // The filter is -1 when there is no total row or the filter name is empty.
        if (!Settings.HasTotalRow() || Settings.TotalFilter().empty())
            return -1;
        const int filter = Squares.FieldIndex(Settings.TotalFilter());
        // Fails when the named filter field is missing from Square or is not boolean.
        if (filter < 0 || Squares.FieldInfo(filter).DataType != dtBoolean) {
            Settings.Fail(Settings.TotalLine(),
                          QStringLiteral("合计的筛选字段 %1 不是表 %2 的逻辑字段")
                              .arg(QString::fromStdString(Settings.TotalFilter()),
                                   QString::fromStdString(Squares.Name())));
        }
        return filter;
    }

private:
    [[noreturn]] void Missing(int line, const std::string& table, const std::string& field) const
    {
        Settings.Fail(line, QStringLiteral("表 %1 没有字段 %2")
                                .arg(QString::fromStdString(table), QString::fromStdString(field)));
    }

    // General puts numbers right and everything else left.
    static Qt::Alignment Alignment(TKDMAlignment alignment, const TKDMFieldInfo& info, bool list)
    {
        switch (alignment) {
            case TKDMAlignment::Left:
                return Qt::AlignLeft;
            case TKDMAlignment::Right:
                return Qt::AlignRight;
            case TKDMAlignment::Center:
                return Qt::AlignHCenter;
            case TKDMAlignment::General:
                break;
        }
        const bool numeric = info.DataType == dtInteger || info.DataType == dtFloat;
        // A numeric field shown as a list still goes left.
        return numeric && !list ? Qt::AlignRight : Qt::AlignLeft;
    }

    const TKDMGridSettings& Settings;
    IKDMTable& Squares;
    IKDMTable& Children;
    IKDMTable* Project;
};

}  // namespace

// Columns keep the settings' order; ProjectFieldsUsed may hold duplicates, one entry per reference
// found.
TKDMColumnLayout BindGridColumns(const TKDMGridSettings& settings, IKDMTable& squares,
                                 IKDMTable& children, IKDMTable* project)
{
    TBinder binder(settings, squares, children, project);
    TKDMColumnLayout layout;
    for (const TKDMGridColumn& def : settings.Columns())
        layout.Columns.push_back(binder.Column(def, layout.ProjectFieldsUsed));
    layout.FilterField = binder.Filter();
    return layout;
}

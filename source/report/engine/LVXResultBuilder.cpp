// Walks the template band by band, reading the data through the evaluation context.
#include "LVXResultBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "DecimalText.h"
#include "ExactSum.h"
#include "LVXDataContext.h"
#include "LVXGridPlan.h"
#include "LVXResultMatrix.h"

namespace {

// Table bands report progress every 200 rows and again at their last row.
constexpr int ProgressEvery = 200;
// 72 points per inch over 25.4 mm per inch gives about 0.3528 mm per point.
constexpr double MmPerPoint = 25.4 / 72.0;
// The ideographic space put before the first column's text in child rows.
const QString ChildIndent = QStringLiteral("\u3000");

// Where an error of the template shows up: its line and element.
struct TWhere {
    int Line = 0;
    QString Element;
};

// Wraps an engine error with the template line and element. [[noreturn]] lets the wrappers below
// end after their catch without a return.
[[noreturn]] void Rethrow(const TWhere& where, const ELVXEngine& error)
{
    throw ELVXEngine(QStringLiteral("报表模板第 %1 行 %2：%3")
                         .arg(where.Line)
                         .arg(where.Element, QString::fromStdString(error.what()))
                         .toStdString());
}

// Compile and CompileText turn parse errors into errors that carry the template location; other
// exceptions pass through unchanged.
TLVXExpression Compile(const QString& text, const TWhere& where)
{
    try {
        return TLVXExpression::Parse(text);
    } catch (const ELVXEngine& error) {
        Rethrow(where, error);
    }
}

TLVXTextTemplate CompileText(const QString& text, const TWhere& where)
{
    try {
        return TLVXTextTemplate::Parse(text);
    } catch (const ELVXEngine& error) {
        Rethrow(where, error);
    }
}

// Column spans of slots laid over the matrix columns so that each slot's share of the
// width comes closest to its weight; every slot gets at least one column.
std::vector<int> Spans(const std::vector<double>& weights, const std::vector<double>& widths)
{
    const int columns = static_cast<int>(widths.size());
    // There is at least one slot and no more slots than columns, so every slot can get a column.
    const int count = std::clamp(static_cast<int>(weights.size()), 1, columns);
    double weightTotal = 0;
    // Negative weights count as zero.
    for (int k = 0; k < count; ++k) weightTotal += std::max(0.0, weights[k]);
    std::vector<double> edge(columns + 1, 0.0);  // width before each column
    for (int c = 0; c < columns; ++c) edge[c + 1] = edge[c] + widths[c];
    std::vector<int> spans;
    int used = 0;
    double weightSoFar = 0;
    // Each slot but the last ends at the column edge nearest its cumulative share of the total
    // width. The search starts just after the previous edge and leaves one column for each later
    // slot. For example, weights 1 and 1.6 over four 40 mm columns give a target of 160 × 1/2.6 ≈
    // 61.5 mm; edge 80 is 18.5 mm away and edge 40 is 21.5 mm away, so the spans are 2 and 2.
    for (int k = 0; k + 1 < count; ++k) {
        weightSoFar += std::max(0.0, weights[k]);
        // When all weights are zero, the width is shared evenly between the slots.
        const double target = weightTotal > 0 ? weightSoFar / weightTotal * edge[columns]
                                              : edge[columns] * (k + 1) / count;
        int best = used + 1;
        // On a tie the earlier edge is kept.
        for (int b = used + 1; b <= columns - (count - 1 - k); ++b)
            if (std::fabs(edge[b] - target) < std::fabs(edge[best] - target))
                best = b;
        spans.push_back(best - used);
        used = best;
    }
    // The last slot takes all the remaining columns.
    spans.push_back(columns - used);
    return spans;
}

// Builds one result matrix from a template in a single pass: first the column count and widths,
// then the title and page texts, then every band in order, each appending rows through AddRow. The
// data context holds the current record for expressions, so EnterRow and LeaveRow must pair around
// every evaluation inside a record. Band and NewPage are per-band state that AddRow stamps on the
// rows it adds.
class TResultBuilder {
public:
    TResultBuilder(const TLVXTemplate& source, ILVXDataStore* store, ILVXParameters* parameters,
                   ILVXProgressHandler* progress)
        : Template(source), Context(store, parameters), Progress(progress)
    {
    }

    TLVXPtr<ILVXResultMatrix> Build()
    {
        Columns = 1;
        const TLVXBand* widest = nullptr;
        // The matrix is as wide as the widest table band and takes that band's column widths.
        // Summary bands, and field bands at two columns per pair, may make it wider still. Any
        // column without a table width gets an equal share of the printable width.
        for (const TLVXBand& band : Template.Bands)
            if (band.Kind == TLVXBandKind::Table &&
                static_cast<int>(band.Columns.size()) > Columns) {
                Columns = static_cast<int>(band.Columns.size());
                widest = &band;
            }
        for (const TLVXBand& band : Template.Bands) {
            if (band.Kind == TLVXBandKind::Summary)
                Columns = std::max(Columns, static_cast<int>(band.Columns.size()));
            if (band.Kind == TLVXBandKind::Fields)
                Columns = std::max(Columns, 2 * band.PairsPerRow);
        }
        Matrix = new TLVXResultMatrix(Columns);
        const double printable =
            Template.Page.PageWidthMm() - Template.Page.MarginLeftMm - Template.Page.MarginRightMm;
        for (int c = 0; c < Columns; ++c)
            Matrix->SetColumnWidthMm(c, widest && c < static_cast<int>(widest->Columns.size())
                                            ? widest->Columns[c].WidthMm
                                            : printable / Columns);
        Matrix->Page = Template.Page;
        Matrix->Title = Template.Title.trimmed().isEmpty()
                            ? Template.Name
                            : EvaluateText(Template.Title, {0, QStringLiteral("<report title>")});
        Matrix->Header = PageText(Template.Header, QStringLiteral("<header>"));
        Matrix->Footer = PageText(Template.Footer, QStringLiteral("<footer>"));
        // Bands are built in template order, and each may add zero or more rows.
        for (std::size_t i = 0; i < Template.Bands.size(); ++i) BuildBand(static_cast<int>(i));
        Report(QStringLiteral("报表数据已生成"), true);
        return TLVXPtr<ILVXResultMatrix>(Matrix.Get());
    }

private:
    const TLVXTemplate& Template;
    TLVXDataContext Context;
    ILVXProgressHandler* Progress;
    TLVXPtr<TLVXResultMatrix> Matrix;
    int Columns = 1;
    // The index of the band being built, stamped on each row it adds.
    int Band = -1;
    bool NewPage = false;  // the next row starts a page

    void Report(const QString& text, bool finished)
    {
        if (Progress)
            Progress->Progress(text.toStdString(), finished);
    }

    // Evaluates against the context's current record; engine errors come back with the template
    // location.
    TLVXValue Evaluate(const TLVXExpression& expression, const TWhere& where)
    {
        try {
            return expression.Evaluate(Context);
        } catch (const ELVXEngine& error) {
            Rethrow(where, error);
        }
    }

    QString EvaluateText(const QString& text, const TWhere& where)
    {
        // The text is parsed again on every call.
        const TLVXTextTemplate parsed = CompileText(text, where);
        try {
            return parsed.Evaluate(Context);
        } catch (const ELVXEngine& error) {
            Rethrow(where, error);
        }
    }

    // The three parts are evaluated with the context in page-text mode, which is switched off
    // again afterwards. Other members of the page text are copied unchanged.
    TLVXPageText PageText(const TLVXPageText& text, const QString& element)
    {
        const TWhere where{0, element};
        Context.SetPageTextMode(true);
        TLVXPageText result = text;
        result.Left = EvaluateText(text.Left, where);
        result.Center = EvaluateText(text.Center, where);
        result.Right = EvaluateText(text.Right, where);
        Context.SetPageTextMode(false);
        return result;
    }

    int AddRow(TLVXRowKind kind, double heightMm, double fontPt, bool framed = true)
    {
        TLVXRowInfo info;
        info.Kind = kind;
        info.Band = Band;
        info.HeightMm = heightMm;
        info.FontSizePt = fontPt;
        info.Framed = framed;
        // NewPage is taken and cleared, so only the first row after a band that starts a page
        // carries the break.
        info.NewPage = std::exchange(NewPage, false);
        return Matrix->AddRow(info);
    }

    double FontPt() const { return Template.Page.FontSizePt; }

    std::vector<double> Widths() const
    {
        std::vector<double> widths;
        for (int c = 0; c < Columns; ++c) widths.push_back(Matrix->ColumnWidthMm(c));
        return widths;
    }

    static std::vector<double> ColumnWeights(const std::vector<TLVXColumn>& columns)
    {
        std::vector<double> weights;
        for (const TLVXColumn& column : columns) weights.push_back(column.WidthMm);
        return weights;
    }
    // The height is at least 6 mm; at 10 pt it is 10 × 0.3528 × 1.9 ≈ 6.70 mm.
    double RowHeight(double fontPt) const { return std::max(6.0, fontPt * MmPerPoint * 1.9); }

    static TLVXResultCell Cell(const QString& text, int alignment, bool bold = false,
                               bool header = false)
    {
        TLVXResultCell cell;
        cell.Text = text.toStdString();
        cell.Alignment = alignment;
        cell.Bold = bold;
        cell.Header = header;
        return cell;
    }

    static TLVXResultCell ValueCell(const TLVXValue& value, int decimals, const QString& suffix,
                                    int alignment)
    {
        // A cell counts as a number only when there is no suffix and the value is either a plain
        // number without enumeration text or, when decimals are set, a text that passes
        // IsDecimalText.
        TLVXResultCell cell = Cell(value.ToText(decimals) + suffix, alignment);
        const bool decimalText = decimals >= 0 && value.Kind == TLVXValue::TKind::Text &&
                                 IsDecimalText(value.Text.toStdString());
        cell.Number =
            suffix.isEmpty() &&
            ((value.Kind == TLVXValue::TKind::Number && value.EnumText.isEmpty()) || decimalText);
        return cell;
    }

    // A single cell over the whole width.
    void WideRow(TLVXRowKind kind, const QString& text, TLVXAlign align, double fontPt, bool bold,
                 bool framed)
    {
        // One cell at column 0 spans the whole matrix; on title rows it is marked as a header.
        const int row = AddRow(kind, RowHeight(fontPt), fontPt, framed);
        TLVXResultCell cell = Cell(text, static_cast<int>(align), bold, kind == TLVXRowKind::Title);
        cell.ColumnSpan = Columns;
        Matrix->SetCell(row, 0, cell);
    }

    void Caption(const TLVXBand& band)
    {
        // A band caption uses the page font plus one point, bold and unframed; an empty text adds
        // no row.
        if (!band.Text.isEmpty())
            WideRow(
                TLVXRowKind::Text,
                EvaluateText(band.Text, {band.Line, QLatin1Char('<') + LVXBandKindName(band.Kind) +
                                                        QLatin1Char('>')}),
                TLVXAlign::Left, FontPt() + 1, true, false);
    }

    void BuildBand(int index)
    {
        Band = index;
        const TLVXBand& band = Template.Bands[index];
        const TWhere where{band.Line,
                           QLatin1Char('<') + LVXBandKindName(band.Kind) + QLatin1Char('>')};
        // A band whose condition is false adds nothing. Its page break is not carried to the next
        // band either, because NewPage is set only after this check.
        if (!band.Condition.trimmed().isEmpty() &&
            !Evaluate(Compile(band.Condition, where), where).ToBool())
            return;
        NewPage = band.NewPage;
        switch (band.Kind) {
            case TLVXBandKind::Title: {
                // Titles default to 16 pt, and text bands default to the page font.
                const double size = band.FontSizePt > 0 ? band.FontSizePt : 16;
                WideRow(TLVXRowKind::Title, EvaluateText(band.Text, where), band.Align, size, true,
                        false);
                break;
            }
            case TLVXBandKind::Text: {
                const double size = band.FontSizePt > 0 ? band.FontSizePt : FontPt();
                WideRow(TLVXRowKind::Text, EvaluateText(band.Text, where), band.Align, size,
                        band.Bold, false);
                break;
            }
            case TLVXBandKind::Fields:
                BuildFields(band);
                break;
            case TLVXBandKind::Table:
                BuildTable(band);
                break;
            case TLVXBandKind::Summary:
                BuildSummary(band);
                break;
            case TLVXBandKind::Plan:
                BuildPlan(band, where);
                break;
            case TLVXBandKind::Spacer:
                // A spacer row has only a height and no frame.
                AddRow(TLVXRowKind::Spacer, band.HeightMm, FontPt(), false);
                break;
        }
    }

    void BuildFields(const TLVXBand& band)
    {
        Caption(band);
        // There are no more pairs per row than the matrix has column pairs: PairsPerRow 3 on 4
        // columns gives 2.
        const int pairs = std::clamp(band.PairsPerRow, 1, std::max(1, Columns / 2));
        // Values get more room than their captions.
        std::vector<double> weights;
        // The weights run caption, value, caption, value, one pair of weights per slot pair.
        for (int i = 0; i < pairs; ++i) weights.insert(weights.end(), {1.0, 1.6});
        const std::vector<int> spans = Spans(weights, Widths());
        int row = -1;
        int slot = 0;
        for (std::size_t i = 0; i < band.Fields.size(); ++i) {
            const TLVXField& field = band.Fields[i];
            const TWhere where{field.Line,
                               QStringLiteral("<field caption=\"%1\">").arg(field.Caption)};
            // The value is evaluated before its row is added, so a failing first field of a row
            // leaves no empty row behind.
            const TLVXValue value = Evaluate(Compile(field.Value, where), where);
            // A new row starts every pairs fields, so the last row may be only partly filled.
            if (i % pairs == 0) {
                row = AddRow(TLVXRowKind::Fields, RowHeight(FontPt()), FontPt());
                slot = 0;
            }
            int column = 0;
            // The start column is the sum of the spans of the slots before it.
            for (int s = 0; s < slot; ++s) column += spans[s];
            TLVXResultCell caption = Cell(field.Caption, 0, false, true);
            caption.ColumnSpan = spans[slot];
            Matrix->SetCell(row, column, caption);
            TLVXResultCell cell = ValueCell(value, field.Decimals, field.Suffix, 0);
            cell.ColumnSpan = spans[slot + 1];
            Matrix->SetCell(row, column + spans[slot], cell);
            slot += 2;
        }
    }

    void BuildHeader(const TLVXBand& band)
    {
        const auto& columns = band.Columns;
        // When any column is grouped, the header takes two rows. Ungrouped captions span both
        // rows, group titles fill the first row over their run, and grouped captions sit in the
        // second row.
        const bool grouped = std::any_of(columns.begin(), columns.end(),
                                         [](const TLVXColumn& c) { return !c.Group.isEmpty(); });
        const std::vector<int> spans = Spans(ColumnWeights(columns), Widths());
        const int first = AddRow(TLVXRowKind::Header, RowHeight(FontPt()), FontPt());
        if (grouped)
            AddRow(TLVXRowKind::Header, RowHeight(FontPt()), FontPt());
        int column = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            TLVXResultCell caption = Cell(columns[i].Caption, 1, true, true);
            caption.ColumnSpan = spans[i];
            if (!grouped || columns[i].Group.isEmpty()) {
                caption.RowSpan = grouped ? 2 : 1;
                Matrix->SetCell(first, column, caption);
            } else {
                // The group title spans its run of columns; set once at the run's start.
                if (i == 0 || columns[i - 1].Group != columns[i].Group) {
                    int span = 0;
                    // A run is a sequence of adjacent columns with the same group; the same group
                    // name appearing later starts a new run.
                    for (std::size_t j = i;
                         j < columns.size() && columns[j].Group == columns[i].Group; ++j)
                        span += spans[j];
                    TLVXResultCell group = Cell(columns[i].Group, 1, true, true);
                    group.ColumnSpan = span;
                    Matrix->SetCell(first, column, group);
                }
                Matrix->SetCell(first + 1, column, caption);
            }
            column += spans[i];
        }
    }

    // Record indexes of source passing filter, in the given order.
    std::vector<int> Records(const QString& source, const QString& filter, const QString& order,
                             const TWhere& where)
    {
        // The filter and keys are compiled once for all records, and an empty filter keeps every
        // record.
        const TLVXExpression condition = Compile(filter, where);
        std::vector<TLVXExpression> keys;
        // Order keys are comma-separated expressions, each evaluated as a number for comparison.
        for (const QString& part : order.split(QLatin1Char(','), Qt::SkipEmptyParts))
            keys.push_back(Compile(part.trimmed(), where));
        int count = 0;
        try {
            count = Context.RecordCount(source);
        } catch (const ELVXEngine& error) {
            Rethrow(where, error);
        }
        std::vector<int> result;
        std::vector<std::vector<double>> sortKeys;
        for (int i = 0; i < count; ++i) {
            // Each record is entered around both its filter and its key evaluation, so the
            // expressions see that record.
            Context.EnterRow(source, i);
            const bool keep = condition.IsEmpty() || Evaluate(condition, where).ToBool();
            if (keep) {
                result.push_back(i);
                std::vector<double> key;
                for (const TLVXExpression& expression : keys)
                    key.push_back(Evaluate(expression, where).ToNumber());
                sortKeys.push_back(std::move(key));
            }
            Context.LeaveRow();
        }
        if (!keys.empty()) {
            std::vector<std::size_t> positions(result.size());
            for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
            // The sort is stable and runs over positions, comparing key vectors lexicographically,
            // so records with equal keys keep their source order.
            std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
                return sortKeys[a] < sortKeys[b];
            });
            std::vector<int> sorted;
            for (std::size_t p : positions) sorted.push_back(result[p]);
            result = std::move(sorted);
        }
        return result;
    }

    void DataRow(TLVXRowKind kind, const TLVXBand& band, const std::vector<TLVXExpression>& values,
                 const std::vector<TWhere>& places, const std::vector<int>& spans,
                 std::vector<TExactSum>* totals)
    {
        // Evaluates every column in the current record into one row. When totals are given, each
        // column's numeric value is added to them.
        const int row = AddRow(kind, RowHeight(FontPt()), FontPt());
        int column = 0;
        for (std::size_t i = 0; i < band.Columns.size(); ++i) {
            const TLVXColumn& layout = band.Columns[i];
            const TLVXValue value = Evaluate(values[i], places[i]);
            TLVXResultCell cell =
                ValueCell(value, layout.Decimals, {}, static_cast<int>(layout.Align));
            // Child rows are told apart by the indent in front of their first cell.
            if (kind == TLVXRowKind::Child && i == 0)
                cell.Text = (ChildIndent + QString::fromStdString(cell.Text)).toStdString();
            cell.ColumnSpan = spans[i];
            Matrix->SetCell(row, column, cell);
            // Child rows pass no totals, so the sums count parent records only.
            if (totals)
                (*totals)[i].Add(value.ToNumber());
            column += spans[i];
        }
    }

    void BuildTable(const TLVXBand& band)
    {
        const TWhere where{band.Line, QStringLiteral("<table source=\"%1\">").arg(band.Source)};
        Caption(band);
        const std::vector<int> spans = Spans(ColumnWeights(band.Columns), Widths());
        std::vector<TLVXExpression> values;
        std::vector<TLVXExpression> childValues;
        // Where each column stands in the template, made once for the messages of all rows.
        std::vector<TWhere> places;
        for (const TLVXColumn& column : band.Columns) {
            const TWhere& at = places.emplace_back(
                TWhere{column.Line, QStringLiteral("<column caption=\"%1\">").arg(column.Caption)});
            values.push_back(Compile(column.Value, at));
            // A column without its own child expression uses the parent expression for child rows.
            childValues.push_back(column.ChildValue.isEmpty() ? values.back()
                                                              : Compile(column.ChildValue, at));
        }
        const std::vector<int> rows = Records(band.Source, band.Filter, band.Order, where);

        // Children by the parent key they hold.
        std::map<QString, std::vector<int>> children;
        // Every child record is read once and grouped under the text of its link expression, in
        // child order. Each parent then finds its children by the text of its ParentKey.
        if (!band.ChildSource.isEmpty()) {
            const TWhere at{band.Line,
                            QStringLiteral("<table child=\"%1\">").arg(band.ChildSource)};
            const TLVXExpression link = Compile(band.ChildLink, at);
            for (int i : Records(band.ChildSource, {}, band.ChildOrder, at)) {
                Context.EnterRow(band.ChildSource, i);
                const QString key = Evaluate(link, at).ToText();
                Context.LeaveRow();
                children[key].push_back(i);
            }
        }
        // Without a child source the parent key stays empty, and no child lookup happens.
        const TLVXExpression parentKey =
            band.ChildSource.isEmpty() ? TLVXExpression() : Compile(band.ParentKey, where);

        // The header row is added only after all records have been read, filtered and sorted, so
        // an error while reading them adds no header row.
        BuildHeader(band);
        std::vector<TExactSum> totals(band.Columns.size());
        int done = 0;
        // Each parent record stays entered while its children are entered on top of it and left
        // again.
        for (int index : rows) {
            Context.EnterRow(band.Source, index);
            DataRow(TLVXRowKind::Data, band, values, places, spans, &totals);
            if (!parentKey.IsEmpty()) {
                const auto found = children.find(Evaluate(parentKey, where).ToText());
                if (found != children.end())
                    for (int child : found->second) {
                        Context.EnterRow(band.ChildSource, child);
                        DataRow(TLVXRowKind::Child, band, childValues, places, spans, nullptr);
                        Context.LeaveRow();
                    }
            }
            Context.LeaveRow();
            // Progress is reported after every 200 rows and after the last one: 450 rows report at
            // 200, 400 and 450.
            if (++done % ProgressEvery == 0 || done == static_cast<int>(rows.size())) {
                Report(QStringLiteral("正在生成 %1：%2/%3")
                           .arg(band.Source)
                           .arg(done)
                           .arg(rows.size()),
                       false);
                if (Progress)
                    Progress->Advance(LVXRowsBuiltStep, done,
                                      static_cast<std::int64_t>(rows.size()));
            }
        }
        BuildTotals(band, spans, totals);
    }

    void BuildTotals(const TLVXBand& band, const std::vector<int>& spans,
                     const std::vector<TExactSum>& totals)
    {
        const auto& columns = band.Columns;
        // A total row is added only when some column has a total. "sum", in any case, takes the
        // exact sum collected for the column; any other text is an expression evaluated after the
        // record loop. The first column, when it has no total, holds the band's total caption.
        // Every cell is bold and keeps its column's span.
        if (std::none_of(columns.begin(), columns.end(),
                         [](const TLVXColumn& c) { return !c.Total.isEmpty(); }))
            return;
        const int row = AddRow(TLVXRowKind::Total, RowHeight(FontPt()), FontPt());
        int column = 0;
        bool captioned = false;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const TLVXColumn& layout = columns[i];
            TLVXResultCell cell;
            if (layout.Total.compare(QLatin1String("sum"), Qt::CaseInsensitive) == 0) {
                cell = ValueCell(TLVXValue::FromNumber(totals[i].Value()), layout.Decimals, {},
                                 static_cast<int>(layout.Align));
            } else if (!layout.Total.isEmpty()) {
                const TWhere where{
                    layout.Line,
                    QStringLiteral("<column caption=\"%1\" total>").arg(layout.Caption)};
                cell = ValueCell(Evaluate(Compile(layout.Total, where), where), layout.Decimals, {},
                                 static_cast<int>(layout.Align));
            } else if (!captioned && i == 0) {
                cell = Cell(band.TotalCaption, 1);
                captioned = true;
            }
            cell.Bold = true;
            cell.ColumnSpan = spans[i];
            Matrix->SetCell(row, column, cell);
            column += spans[i];
        }
    }

    void BuildSummary(const TLVXBand& band)
    {
        Caption(band);
        const std::vector<int> spans = Spans(ColumnWeights(band.Columns), Widths());
        // A header row of captions comes first, then one row per summary line whose condition
        // holds. Cells beyond the spans are ignored, and cell i takes the alignment of column i.
        const int header = AddRow(TLVXRowKind::SummaryHeader, RowHeight(FontPt()), FontPt());
        int column = 0;
        for (std::size_t i = 0; i < band.Columns.size() && i < spans.size(); ++i) {
            TLVXResultCell caption = Cell(band.Columns[i].Caption, 1, true, true);
            caption.ColumnSpan = spans[i];
            Matrix->SetCell(header, column, caption);
            column += spans[i];
        }
        for (const TLVXSummaryRow& line : band.SummaryRows) {
            const TWhere where{line.Line, QStringLiteral("<row>")};
            if (!line.Condition.trimmed().isEmpty() &&
                !Evaluate(Compile(line.Condition, where), where).ToBool())
                continue;
            const int row = AddRow(TLVXRowKind::Summary, RowHeight(FontPt()), FontPt());
            column = 0;
            for (std::size_t i = 0; i < line.Cells.size() && i < spans.size(); ++i) {
                const TLVXField& field = line.Cells[i];
                const TWhere at{field.Line, QStringLiteral("<cell value=\"%1\">").arg(field.Value)};
                TLVXResultCell cell =
                    ValueCell(Evaluate(Compile(field.Value, at), at), field.Decimals, field.Suffix,
                              static_cast<int>(band.Columns[i].Align));
                cell.Bold = line.Bold;
                cell.ColumnSpan = spans[i];
                Matrix->SetCell(row, column, cell);
                column += spans[i];
            }
        }
    }

    // The plan prints its figures with the decimals of the table's columns of the same
    // fields, so the two never disagree.
    void UseTableDecimals(TLVXGridPlan& plan) const
    {
        const TLVXBand* table = Template.MainTable();
        if (!table)
            return;
        // Returns the decimals of the first table column, in table order, that sets decimals and
        // whose value text contains any of the names, or -1 when none does.
        const auto decimalsOf = [&](std::initializer_list<const char*> fields) {
            for (const TLVXColumn& column : table->Columns)
                for (const char* field : fields)
                    if (column.Decimals >= 0 && column.Value.contains(QLatin1String(field)))
                        return column.Decimals;
            return -1;
        };
        // Heights set both the height and the elevation decimals; elevation fields, when found,
        // then override the elevation decimals.
        if (const int heights = decimalsOf({"ConstructH"}); heights >= 0)
            plan.HeightDecimals = plan.ElevationDecimals = heights;
        if (const int elevations = decimalsOf({"NaturalH", "DesignH"}); elevations >= 0)
            plan.ElevationDecimals = elevations;
        if (const int volumes = decimalsOf({"ExcavationVolume", "FillingVolume"}); volumes >= 0)
            plan.VolumeDecimals = volumes;
    }

    void BuildPlan(const TLVXBand& band, const TWhere& where)
    {
        // The plan is read first, so a failed read adds no caption row.
        std::shared_ptr<TLVXGridPlan> plan;
        try {
            plan = LVXReadGridPlan(Context, band.PlanSquare, band.PlanChild, band.PlanProject);
        } catch (const ELVXEngine& error) {
            Rethrow(where, error);
        }
        Caption(band);
        // The printable width and height are what the plan is divided and fitted into.
        const double width =
            Template.Page.PageWidthMm() - Template.Page.MarginLeftMm - Template.Page.MarginRightMm;
        const double height =
            Template.Page.PageHeightMm() - Template.Page.MarginTopMm - Template.Page.MarginBottomMm;
        UseTableDecimals(*plan);
        plan->ShowMap = band.PlanMap;
        // A positive map range in the band wins; otherwise the plan's own data range is used.
        if (plan->ShowMap)
            plan->MapRange = band.PlanMapRange > 0 ? band.PlanMapRange : plan->DataMapRange();
        // Figures about the size of the report's smallest texts.
        plan->FigureMm = std::clamp(FontPt() * MmPerPoint * 0.57, 1.2, 3.0);
        // A plan of a given height is fitted into it; otherwise it is drawn at a scale.
        if (band.HeightMm <= 0)
            plan->Division = plan->Divide(QSizeF(width, height));
        const TLVXPlanDivision& division = plan->Division;
        // The plan's position in the matrix's list, which each of its rows records.
        const int index = static_cast<int>(Matrix->Plans.size());
        Matrix->Plans.push_back(plan);
        // Each plan row has one cell spanning the matrix that holds the caption text. The band's
        // pending page break is combined with the sheet's own break.
        const auto addRow = [&](int sheet, double heightMm, bool newPage, const QString& text) {
            TLVXRowInfo info;
            info.Kind = TLVXRowKind::Plan;
            info.Band = Band;
            info.FontSizePt = FontPt();
            info.Framed = false;
            info.NewPage = std::exchange(NewPage, false) || newPage;
            info.Plan = index;
            info.PlanSheet = sheet;
            info.HeightMm = heightMm;
            const int row = Matrix->AddRow(info);
            TLVXResultCell cell = Cell(text, 1);
            cell.ColumnSpan = Columns;
            Matrix->SetCell(row, 0, cell);
        };
        const QString grid =
            QStringLiteral("方格网图（%1 行 × %2 列）").arg(plan->Rows).arg(plan->Cols);
        if (division.Sheets.empty()) {
            // Without sheets the plan takes one row of its fitted height plus 2 mm; a band height,
            // when given, caps it.
            const double natural = plan->FitLayout(width, height).SizeMm.height() + 2;
            addRow(-1, band.HeightMm > 0 ? std::min(band.HeightMm, natural) : natural, false, grid);
            return;
        }
        // With more than one sheet, a key plan row comes first, a third of the printable height
        // but at most 90 mm.
        const int sheets = static_cast<int>(division.Sheets.size());
        // Several sheets: a key plan first, then every sheet on a page of its own.
        if (sheets > 1)
            addRow(-1, std::min(90.0, height / 3), false,
                   QStringLiteral("%1，共 %2 张").arg(grid).arg(sheets));
        // With several sheets, each sheet fills the printable height and starts a page of its own.
        // A single sheet keeps its own height and adds no page break. Sheet numbers in the text
        // are one-based.
        for (int k = 0; k < sheets; ++k)
            addRow(
                k, sheets > 1 ? height : division.SheetHeightMm, sheets > 1,
                QStringLiteral("%1 第 %2 张，比例 1:%3").arg(grid).arg(k + 1).arg(division.Scale));
    }
};

}  // namespace

TLVXPtr<ILVXResultMatrix> LVXBuildResult(const TLVXTemplate& source, ILVXDataStore* store,
                                         ILVXParameters* parameters, ILVXProgressHandler* progress)
{
    // A fresh builder is made for each call, and errors leave as ELVXEngine carrying the template
    // location.
    return TResultBuilder(source, store, parameters, progress).Build();
}

// Reads the XML form of a template. Templates come from outside the program, so a DTD or
// an entity declaration is refused and every element and attribute must be known.
#include <QXmlStreamReader>

#include <cmath>
#include <initializer_list>

#include "LVXInterface.h"
#include "LVXTemplate.h"

namespace {

// Pulls tokens from one QXmlStreamReader and fills Result as it goes. Each Read* method starts on
// its element's start tag and must consume everything up to the matching end tag, because
// NextChild assumes the next end tag it meets is the parent's.
class TTemplateReader {
public:
    TTemplateReader(const QString& xml, const QString& fileName) : Xml(xml), File(fileName) {}

    TLVXTemplate Read()
    {
        // Only the top level is walked here. ReadReport consumes the whole root element, so this
        // loop sees only the prolog and what follows the root.
        while (!Xml.atEnd()) {
            const auto token = Xml.readNext();
            if (token == QXmlStreamReader::DTD)
                Fail(QStringLiteral("不允许 DTD 或实体声明"));
            if (token == QXmlStreamReader::StartElement) {
                if (Xml.name() != QLatin1String("report"))
                    Fail(QStringLiteral("根元素应为 <report>，而不是 <%1>").arg(Xml.name()));
                ReadReport();
            }
        }
        // A parse error after the root is reported as it is. Without a root, the missing root is
        // named first and the parser's text follows in brackets.
        if (Xml.hasError())
            Fail(SawRoot ? Xml.errorString()
                         : QStringLiteral("缺少根元素 <report>（%1）").arg(Xml.errorString()));
        // A document that ends without ever entering ReadReport fails even when the parser reports
        // no error.
        if (!SawRoot)
            Fail(QStringLiteral("缺少根元素 <report>"));
        return Result;
    }

private:
    QXmlStreamReader Xml;
    QString File;
    TLVXTemplate Result;
    // Set on entering the root, so that Read's final checks can tell a malformed document from one
    // with no root.
    bool SawRoot = false;

    // Never returns, which lets Boolean and Align end on a Fail call without a return statement.
    // The message names the file when one was given, plus the reader's current line and column.
    [[noreturn]] void Fail(const QString& reason)
    {
        const QString where =
            File.isEmpty() ? QStringLiteral("报表模板") : QStringLiteral("报表模板 %1 ").arg(File);
        throw ELVXEngine(QStringLiteral("%1第 %2 行第 %3 列：%4")
                             .arg(where)
                             .arg(Xml.lineNumber())
                             .arg(Xml.columnNumber())
                             .arg(reason)
                             .toStdString());
    }

    // Rejects attributes outside the allowed names.
    void Allow(std::initializer_list<const char*> names)
    {
        // Every attribute present must be in the list, so one unlisted name fails the element. The
        // attribute readers that run after this can then only find accepted names.
        for (const QXmlStreamAttribute& attribute : Xml.attributes()) {
            bool known = false;
            for (const char* name : names)
                if (attribute.name() == QLatin1String(name))
                    known = true;
            if (!known)
                Fail(QStringLiteral("元素 <%1> 不认识属性 %2")
                         .arg(Xml.name(), attribute.name().toString()));
        }
    }

    // An absent attribute gives fallback, but a present empty one gives the empty string. So
    // paper="" reaches ApplyPaper as an empty name and fails, and key="" leaves ParentKey empty.
    QString Text(const char* name, const QString& fallback = {})
    {
        const auto attributes = Xml.attributes();
        return attributes.hasAttribute(QLatin1String(name))
                   ? attributes.value(QLatin1String(name)).toString()
                   : fallback;
    }

    // Empty or all-space text counts as absent. Only unparsable or negative values fail:
    // width="12.5" gives 12.5 and width="-1" fails. Callers add their own lower bounds.
    double Number(const char* name, double fallback)
    {
        const QString text = Text(name).trimmed();
        if (text.isEmpty())
            return fallback;
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || value < 0)
            Fail(QStringLiteral("属性 %1 的值“%2”不是有效的非负数").arg(QLatin1String(name), text));
        return value;
    }

    // Whole numbers only, so "2.5" fails. No range is checked here.
    int Integer(const char* name, int fallback)
    {
        const QString text = Text(name).trimmed();
        if (text.isEmpty())
            return fallback;
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok)
            Fail(QStringLiteral("属性 %1 的值“%2”不是整数").arg(QLatin1String(name), text));
        return value;
    }

    // Case does not matter: "TRUE", "1", "false" and "0" are accepted, and anything else, such as
    // "yes", fails.
    bool Boolean(const char* name, bool fallback)
    {
        const QString text = Text(name).trimmed().toLower();
        if (text.isEmpty())
            return fallback;
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0"))
            return false;
        Fail(QStringLiteral("属性 %1 的值“%2”应为 true 或 false").arg(QLatin1String(name), text));
    }

    TLVXAlign Align(TLVXAlign fallback)
    {
        const QString text = Text("align").trimmed().toLower();
        if (text.isEmpty())
            return fallback;
        if (text == QLatin1String("left"))
            return TLVXAlign::Left;
        if (text == QLatin1String("center"))
            return TLVXAlign::Center;
        if (text == QLatin1String("right"))
            return TLVXAlign::Right;
        Fail(QStringLiteral("属性 align 的值“%1”应为 left、center 或 right").arg(text));
    }

    // Read just after the element's start tag, so the stored line points at that element for later
    // messages.
    int Line() const { return static_cast<int>(Xml.lineNumber()); }

    // Moves to the next child element; false at the parent's end. Text other than white
    // space is an error: all values live in attributes.
    bool NextChild()
    {
        // Comments and processing instructions match none of the checks and are skipped.
        while (!Xml.atEnd()) {
            const auto token = Xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                return true;
            // The first end tag met is the parent's own, since every child was already consumed up
            // to its end tag.
            if (token == QXmlStreamReader::EndElement)
                return false;
            if (token == QXmlStreamReader::DTD)
                Fail(QStringLiteral("不允许 DTD 或实体声明"));
            if (token == QXmlStreamReader::EntityReference)
                Fail(QStringLiteral("不允许实体引用 &%1;").arg(Xml.name()));
            if (token == QXmlStreamReader::Characters && !Xml.isWhitespace())
                Fail(QStringLiteral("此处不应有文本“%1”").arg(Xml.text().trimmed()));
        }
        if (Xml.hasError())
            Fail(Xml.errorString());
        return false;
    }

    void NoChildren()
    {
        // The name is saved first because after NextChild, Xml.name() refers to the child. When
        // there is no child, NextChild has already consumed this element's end tag.
        const QString name = Xml.name().toString();
        if (NextChild())
            Fail(QStringLiteral("元素 <%1> 不能包含 <%2>").arg(name, Xml.name()));
    }

    [[noreturn]] void Unknown(const QString& parent)
    {
        Fail(QStringLiteral("<%1> 中不认识的元素 <%2>").arg(parent, Xml.name()));
    }

    void ReadReport()
    {
        SawRoot = true;
        Allow({"name", "title"});
        Result.Name = Text("name");
        Result.Title = Text("title");
        // Page, header and footer may appear anywhere among the bands, and a repeated one is read
        // again into the same member. Bands keep document order, and any other name goes to
        // ReadBand, which refuses names it does not know.
        while (NextChild()) {
            const auto name = Xml.name();
            if (name == QLatin1String("page"))
                ReadPage();
            else if (name == QLatin1String("header"))
                ReadPageText(Result.Header);
            else if (name == QLatin1String("footer"))
                ReadPageText(Result.Footer);
            else
                ReadBand();
        }
    }

    void ReadPage()
    {
        Allow({"paper", "width", "height", "orientation", "margin-left", "margin-top",
               "margin-right", "margin-bottom", "font-size"});
        TLVXPageSetup& page = Result.Page;
        // Custom is matched without regard to case and stored in this spelling. The writer
        // compares that spelling exactly when deciding whether to write the sizes.
        page.Paper = Text("paper", QStringLiteral("A4"));
        if (page.Paper.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0) {
            page.Paper = QStringLiteral("Custom");
            // Only Custom reads width and height. For a named paper, ApplyPaper fills them, and
            // width or height attributes are allowed but ignored.
            page.WidthMm = Number("width", 210);
            page.HeightMm = Number("height", 297);
            if (page.WidthMm < 50 || page.HeightMm < 50)
                Fail(QStringLiteral("自定义纸张不能小于 50 毫米"));
        } else if (!page.ApplyPaper()) {
            Fail(QStringLiteral("不认识的纸张 %1").arg(page.Paper));
        }
        // Lower-cased so "Landscape" is accepted. Unlike the numeric attributes, it is not
        // trimmed.
        const QString orientation = Text("orientation", QStringLiteral("portrait")).toLower();
        if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
            Fail(QStringLiteral("属性 orientation 应为 portrait 或 landscape"));
        // Set before the margin check below, which measures against the page as turned.
        page.Landscape = orientation == QLatin1String("landscape");
        // Each margin falls back to the current value, which is the struct default on the first
        // page element.
        page.MarginLeftMm = Number("margin-left", page.MarginLeftMm);
        page.MarginTopMm = Number("margin-top", page.MarginTopMm);
        page.MarginRightMm = Number("margin-right", page.MarginRightMm);
        page.MarginBottomMm = Number("margin-bottom", page.MarginBottomMm);
        page.FontSizePt = Number("font-size", page.FontSizePt);
        if (page.FontSizePt < 4)
            Fail(QStringLiteral("字号不能小于 4 磅"));
        // At least 30 mm must remain across and 50 mm down. On A4 portrait (210 wide), left plus
        // right may reach 180. In landscape the vertical limit is 210 - 50 = 160.
        if (page.MarginLeftMm + page.MarginRightMm > page.PageWidthMm() - 30 ||
            page.MarginTopMm + page.MarginBottomMm > page.PageHeightMm() - 50)
            Fail(QStringLiteral("页边距过大"));
        NoChildren();
    }

    void ReadPageText(TLVXPageText& text)
    {
        Allow({"left", "center", "right", "rule"});
        text.Left = Text("left");
        text.Center = Text("center");
        text.Right = Text("right");
        text.Rule = Boolean("rule", true);
        NoChildren();
    }

    void ReadBand()
    {
        TLVXBand band;
        band.Line = Line();
        const QString name = Xml.name().toString();
        if (name == QLatin1String("title")) {
            band.Kind = TLVXBandKind::Title;
            // Each kind allows its own attributes before any is read, so the shared reads after
            // the branch only find names this kind accepts. For example, "size" is allowed only on
            // title and text, so other kinds keep 0.
            Allow({"text", "if", "size", "align", "new-page"});
            band.Align = Align(TLVXAlign::Center);
            // A title is always bold; no attribute controls it.
            band.Bold = true;
        } else if (name == QLatin1String("text")) {
            band.Kind = TLVXBandKind::Text;
            Allow({"text", "if", "size", "align", "bold", "new-page"});
            band.Align = Align(TLVXAlign::Left);
            band.Bold = Boolean("bold", false);
        } else if (name == QLatin1String("fields")) {
            band.Kind = TLVXBandKind::Fields;
            Allow({"title", "if", "pairs", "new-page"});
            band.PairsPerRow = Integer("pairs", 2);
            if (band.PairsPerRow < 1 || band.PairsPerRow > 4)
                Fail(QStringLiteral("pairs 应在 1 到 4 之间"));
        } else if (name == QLatin1String("table")) {
            band.Kind = TLVXBandKind::Table;
            Allow({"title", "if", "source", "filter", "order", "child", "link", "key",
                   "child-order", "total-caption", "new-page"});
            band.Source = Text("source");
            // An empty source counts as missing.
            if (band.Source.isEmpty())
                Fail(QStringLiteral("<table> 缺少属性 source"));
            band.Filter = Text("filter");
            band.Order = Text("order");
            band.ChildSource = Text("child");
            band.ChildLink = Text("link");
            // key, total-caption and the plan sources take their defaults only when the attribute
            // is absent; an empty attribute stores an empty value.
            band.ParentKey = Text("key", QStringLiteral("ID"));
            band.ChildOrder = Text("child-order");
            band.TotalCaption = Text("total-caption", band.TotalCaption);
            if (!band.ChildSource.isEmpty() && band.ChildLink.isEmpty())
                Fail(QStringLiteral("<table> 有 child 时必须给出 link"));
        } else if (name == QLatin1String("summary")) {
            band.Kind = TLVXBandKind::Summary;
            Allow({"title", "if", "new-page"});
        } else if (name == QLatin1String("plan")) {
            band.Kind = TLVXBandKind::Plan;
            Allow({"title", "if", "height", "square", "child", "project", "map", "map-range",
                   "new-page"});
            band.HeightMm = Number("height", 0);
            band.PlanMap = Boolean("map", false);
            band.PlanMapRange = Number("map-range", 0);
            // Number refuses only unparsable or negative text, so this check is what refuses a
            // non-finite range.
            if (!std::isfinite(band.PlanMapRange))
                Fail(QStringLiteral("属性 map-range 的值“%1”不是有限的数").arg(Text("map-range")));
            band.PlanSquare = Text("square", band.PlanSquare);
            band.PlanChild = Text("child", band.PlanChild);
            band.PlanProject = Text("project", band.PlanProject);
        } else if (name == QLatin1String("spacer")) {
            band.Kind = TLVXBandKind::Spacer;
            Allow({"height", "if", "new-page"});
            // A spacer without a height is 5 mm, not the struct's 0.
            band.HeightMm = Number("height", 5);
        } else {
            Unknown(QStringLiteral("report"));
        }
        band.Condition = Text("if");
        band.NewPage = Boolean("new-page", false);
        // Title and text bands take their text from "text", the others their caption from "title".
        // A spacer allows neither, so its Text stays empty.
        band.Text = Text(
            band.Kind == TLVXBandKind::Title || band.Kind == TLVXBandKind::Text ? "text" : "title");
        band.FontSizePt = Number("size", 0);

        // Only fields, table and summary bands take children, each limited to its own element
        // names; every other kind must be empty.
        if (band.Kind == TLVXBandKind::Fields) {
            while (NextChild()) {
                if (Xml.name() != QLatin1String("field"))
                    Unknown(name);
                band.Fields.push_back(ReadField(true));
            }
        } else if (band.Kind == TLVXBandKind::Table) {
            while (NextChild()) {
                if (Xml.name() != QLatin1String("column"))
                    Unknown(name);
                band.Columns.push_back(ReadColumn(true));
            }
            if (band.Columns.empty())
                Fail(QStringLiteral("<table> 至少要有一个 <column>"));
        } else if (band.Kind == TLVXBandKind::Summary) {
            while (NextChild()) {
                // Columns and rows may be interleaved; each list keeps its own order.
                if (Xml.name() == QLatin1String("column"))
                    band.Columns.push_back(ReadColumn(false));
                else if (Xml.name() == QLatin1String("row"))
                    band.SummaryRows.push_back(ReadSummaryRow());
                else
                    Unknown(name);
            }
            if (band.Columns.empty())
                Fail(QStringLiteral("<summary> 至少要有一个 <column>"));
        } else {
            NoChildren();
        }
        Result.Bands.push_back(std::move(band));
    }

    TLVXField ReadField(bool withCaption)
    {
        // Summary cells have no caption, so the attribute is refused there and Caption stays
        // empty.
        if (withCaption)
            Allow({"caption", "value", "decimals", "suffix"});
        else
            Allow({"value", "decimals", "suffix"});
        TLVXField field;
        field.Line = Line();
        field.Caption = Text("caption");
        field.Value = Text("value");
        field.Decimals = Integer("decimals", -1);
        field.Suffix = Text("suffix");
        // Only an upper bound is checked; -1, the default, means the general number format.
        if (field.Decimals > 10)
            Fail(QStringLiteral("decimals 不能大于 10"));
        NoChildren();
        return field;
    }

    TLVXColumn ReadColumn(bool inTable)
    {
        // Summary columns accept only caption, width and align. The other reads below then find
        // nothing and keep their defaults.
        if (inTable)
            Allow({"caption", "group", "value", "child-value", "width", "align", "decimals",
                   "total"});
        else
            Allow({"caption", "width", "align"});
        TLVXColumn column;
        column.Line = Line();
        column.Caption = Text("caption");
        column.Group = Text("group");
        column.Value = Text("value");
        column.ChildValue = Text("child-value");
        column.WidthMm = Number("width", 20);
        // An absent width is 20 mm; widths under 3 mm fail.
        if (column.WidthMm < 3)
            Fail(QStringLiteral("列宽不能小于 3 毫米"));
        column.Align = Align(TLVXAlign::Left);
        column.Decimals = Integer("decimals", -1);
        if (column.Decimals > 10)
            Fail(QStringLiteral("decimals 不能大于 10"));
        column.Total = Text("total");
        NoChildren();
        return column;
    }

    TLVXSummaryRow ReadSummaryRow()
    {
        Allow({"if", "bold"});
        TLVXSummaryRow row;
        row.Line = Line();
        row.Condition = Text("if");
        row.Bold = Boolean("bold", false);
        // Only cell children are allowed; a row with no cells is accepted.
        while (NextChild()) {
            if (Xml.name() != QLatin1String("cell"))
                Unknown(QStringLiteral("row"));
            row.Cells.push_back(ReadField(false));
        }
        return row;
    }
};

}  // namespace

TLVXTemplate ReadLVXTemplate(const QString& xml, const QString& fileName)
{
    // A fresh reader for each call, so no state carries over between templates. Errors leave as
    // ELVXEngine exceptions.
    return TTemplateReader(xml, fileName).Read();
}

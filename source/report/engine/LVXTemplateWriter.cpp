// Writes a template in the form the reader takes, leaving out values at their defaults.
#include <QXmlStreamWriter>

#include "LVXTemplate.h"

namespace {

// Uses ten significant digits with no trailing zeros: 215.9 gives "215.9" and 1.0/3 gives
// "0.3333333333", so longer values are saved rounded.
QString Number(double value)
{
    return QString::number(value, 'g', 10);
}

class TTemplateWriter {
public:
    // Writes into the caller's QString through the pointer. Auto-formatting adds line breaks and
    // indentation.
    explicit TTemplateWriter(QString* out) : Xml(out) { Xml.setAutoFormatting(true); }

    void Write(const TLVXTemplate& source)
    {
        Xml.writeStartDocument();
        // The page is always written, header and footer only when they have text, then the bands
        // in order, in the shape ReadReport accepts.
        Xml.writeStartElement(QStringLiteral("report"));
        Optional("name", source.Name);
        Optional("title", source.Title);
        WritePage(source.Page);
        WritePageText("header", source.Header);
        WritePageText("footer", source.Footer);
        for (const TLVXBand& band : source.Bands) WriteBand(band);
        Xml.writeEndElement();
        Xml.writeEndDocument();
    }

private:
    QXmlStreamWriter Xml;

    // Empty text is left out, and the reader reads an absent attribute back as empty.
    void Optional(const char* name, const QString& value)
    {
        if (!value.isEmpty())
            Xml.writeAttribute(QLatin1String(name), value);
    }
    // Exact comparison: a value equal to its default is left out, and the reader supplies the same
    // default.
    void Optional(const char* name, double value, double fallback)
    {
        if (value != fallback)
            Xml.writeAttribute(QLatin1String(name), Number(value));
    }

    void WritePage(const TLVXPageSetup& page)
    {
        // Freshly built defaults hold the values the reader falls back to for margins and font
        // size.
        const TLVXPageSetup defaults;
        Xml.writeEmptyElement(QStringLiteral("page"));
        Xml.writeAttribute(QStringLiteral("paper"), page.Paper);
        // Only Custom needs sizes; for named papers the reader takes them from its paper table.
        if (page.Paper == QLatin1String("Custom")) {
            Xml.writeAttribute(QStringLiteral("width"), Number(page.WidthMm));
            Xml.writeAttribute(QStringLiteral("height"), Number(page.HeightMm));
        }
        Xml.writeAttribute(QStringLiteral("orientation"), page.Landscape
                                                              ? QStringLiteral("landscape")
                                                              : QStringLiteral("portrait"));
        Optional("margin-left", page.MarginLeftMm, defaults.MarginLeftMm);
        Optional("margin-top", page.MarginTopMm, defaults.MarginTopMm);
        Optional("margin-right", page.MarginRightMm, defaults.MarginRightMm);
        Optional("margin-bottom", page.MarginBottomMm, defaults.MarginBottomMm);
        Optional("font-size", page.FontSizePt, defaults.FontSizePt);
    }

    void WritePageText(const char* name, const TLVXPageText& text)
    {
        // Left out when all three texts are empty, whatever Rule is.
        if (text.IsEmpty())
            return;
        Xml.writeEmptyElement(QLatin1String(name));
        Optional("left", text.Left);
        Optional("center", text.Center);
        Optional("right", text.Right);
        // Written only when false, because the reader defaults rule to true.
        if (!text.Rule)
            Xml.writeAttribute(QStringLiteral("rule"), QStringLiteral("false"));
    }

    void WriteBand(const TLVXBand& band)
    {
        const TLVXBand defaults;
        // Title, text, plan and spacer bands have no children, so they are written as empty
        // elements. Either way, all attributes are written before any child element.
        const bool empty = band.Kind != TLVXBandKind::Fields && band.Kind != TLVXBandKind::Table &&
                           band.Kind != TLVXBandKind::Summary;
        if (empty)
            Xml.writeEmptyElement(LVXBandKindName(band.Kind));
        else
            Xml.writeStartElement(LVXBandKindName(band.Kind));
        switch (band.Kind) {
            case TLVXBandKind::Title:
            case TLVXBandKind::Text:
                Xml.writeAttribute(QStringLiteral("text"), band.Text);
                // Align is left out when it equals the reader's default for the kind: centre for a
                // title, left for text.
                if (band.Align !=
                    (band.Kind == TLVXBandKind::Title ? TLVXAlign::Center : TLVXAlign::Left))
                    Xml.writeAttribute(QStringLiteral("align"), LVXAlignName(band.Align));
                Optional("size", band.FontSizePt, 0);
                // Only Text writes bold, because the reader makes every title bold and refuses
                // bold on it.
                if (band.Kind == TLVXBandKind::Text && band.Bold)
                    Xml.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
                break;
            case TLVXBandKind::Fields:
                Optional("title", band.Text);
                // The int count goes through the double overload; the default of 2 is left out.
                Optional("pairs", band.PairsPerRow, defaults.PairsPerRow);
                break;
            case TLVXBandKind::Table:
                Optional("title", band.Text);
                Xml.writeAttribute(QStringLiteral("source"), band.Source);
                Optional("filter", band.Filter);
                Optional("order", band.Order);
                Optional("child", band.ChildSource);
                Optional("link", band.ChildLink);
                // Compared with the default rather than passed to Optional. An empty key differs
                // from "ID" and is written as key="", which the reader keeps empty instead of
                // restoring "ID".
                if (band.ParentKey != defaults.ParentKey)
                    Xml.writeAttribute(QStringLiteral("key"), band.ParentKey);
                Optional("child-order", band.ChildOrder);
                // Same rule as key, so an empty total caption survives saving.
                if (band.TotalCaption != defaults.TotalCaption)
                    Xml.writeAttribute(QStringLiteral("total-caption"), band.TotalCaption);
                break;
            case TLVXBandKind::Summary:
                Optional("title", band.Text);
                break;
            case TLVXBandKind::Plan:
                Optional("title", band.Text);
                Optional("height", band.HeightMm, 0);
                // The three plan sources follow the same rule as key.
                if (band.PlanSquare != defaults.PlanSquare)
                    Xml.writeAttribute(QStringLiteral("square"), band.PlanSquare);
                if (band.PlanChild != defaults.PlanChild)
                    Xml.writeAttribute(QStringLiteral("child"), band.PlanChild);
                if (band.PlanProject != defaults.PlanProject)
                    Xml.writeAttribute(QStringLiteral("project"), band.PlanProject);
                if (band.PlanMap)
                    Xml.writeAttribute(QStringLiteral("map"), QStringLiteral("true"));
                Optional("map-range", band.PlanMapRange, 0);
                break;
            case TLVXBandKind::Spacer:
                // Always written, because the reader's default height for a spacer is 5, not the
                // struct's 0.
                Xml.writeAttribute(QStringLiteral("height"), Number(band.HeightMm));
                break;
        }
        Optional("if", band.Condition);
        if (band.NewPage)
            Xml.writeAttribute(QStringLiteral("new-page"), QStringLiteral("true"));
        if (empty)
            return;
        // These loops write whatever the band holds. The reader fills Fields for fields bands and
        // Columns for table and summary bands.
        for (const TLVXField& field : band.Fields) WriteField("field", field, true);
        for (const TLVXColumn& column : band.Columns)
            WriteColumn(column, band.Kind == TLVXBandKind::Table);
        for (const TLVXSummaryRow& row : band.SummaryRows) {
            Xml.writeStartElement(QStringLiteral("row"));
            Optional("if", row.Condition);
            if (row.Bold)
                Xml.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
            // Cells are written without a caption, since the reader refuses one on a cell.
            for (const TLVXField& cell : row.Cells) WriteField("cell", cell, false);
            Xml.writeEndElement();
        }
        Xml.writeEndElement();
    }

    void WriteField(const char* element, const TLVXField& field, bool withCaption)
    {
        Xml.writeEmptyElement(QLatin1String(element));
        if (withCaption)
            Xml.writeAttribute(QStringLiteral("caption"), field.Caption);
        // Value is always written, even when empty.
        Xml.writeAttribute(QStringLiteral("value"), field.Value);
        Optional("decimals", field.Decimals, -1);
        Optional("suffix", field.Suffix);
    }

    void WriteColumn(const TLVXColumn& column, bool inTable)
    {
        Xml.writeEmptyElement(QStringLiteral("column"));
        Xml.writeAttribute(QStringLiteral("caption"), column.Caption);
        if (inTable) {
            Optional("group", column.Group);
            Xml.writeAttribute(QStringLiteral("value"), column.Value);
            Optional("child-value", column.ChildValue);
        }
        // Width is always written, even at 20 mm.
        Xml.writeAttribute(QStringLiteral("width"), Number(column.WidthMm));
        if (column.Align != TLVXAlign::Left)
            Xml.writeAttribute(QStringLiteral("align"), LVXAlignName(column.Align));
        if (inTable) {
            Optional("decimals", column.Decimals, -1);
            Optional("total", column.Total);
        }
    }
};

}  // namespace

QString WriteLVXTemplate(const TLVXTemplate& source)
{
    QString out;
    // The temporary writer finishes writing before out is returned.
    TTemplateWriter(&out).Write(source);
    return out;
}

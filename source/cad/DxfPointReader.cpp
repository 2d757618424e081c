/*
 * Turns DXF bytes into survey points: CheckDxfGroups validates them, then dxflib streams them into
 * a TCountingCollector. For each entity, dxflib calls an add method. The counting subclass first
 * calls Next, which flushes any pending insert and advances the entity number. The base class then
 * filters by block depth, layer and the chosen kinds, and appends points tagged with that number.
 * An insert of the chosen block is held until a numeric attribute gives its elevation, or until
 * the next counted entity, the end of its sequence or the end of the file falls back to its Z. Run
 * with default options, the same scan gathers the sorted decoded layer and block names.
 */
#include "DxfPointReader.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "BlankText.h"
#include "BoundedFile.h"
#include "DecimalText.h"
#include "DxfGroupCheck.h"
#include "DxfTextDecoding.h"
#include "PointImport.h"

namespace {

// An elevation text as drawings hold it: a number, perhaps inside MTEXT formatting.
std::optional<double> ElevationOfText(const std::string& text)
{
    // Strips MTEXT markup before parsing. Braces are dropped, \P becomes a space, and a listed
    // formatting code is skipped through its ';'. For example, "{\fArial|b0;12.345}" leaves
    // "12.345". Any other backslash pair drops only the backslash and keeps the next character.
    std::string plain;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '{' || c == '}')
            continue;
        if (c == '\\' && k + 1 < text.size()) {
            const char code = text[k + 1];
            if (code == 'P') {
                plain += ' ';
                ++k;
            } else if (std::string("fFHCTQWApcL").find(code) != std::string::npos) {
                // A formatting code, up to its ';' (or a lone switch such as \L).
                const std::size_t end = text.find(';', k);
                // \L takes no ';', and a code with no ';' after it also skips only its letter, so
                // the text after it is kept.
                if (code == 'L' || code == 'l' || end == std::string::npos)
                    ++k;
                else
                    k = end;
            }
            continue;
        }
        plain += c;
    }
    auto value = ParseFloatText(TrimBlanks(plain));
    // Infinite and NaN results are refused, so they never become elevations.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// Receives dxflib's callbacks and accumulates points, layer names and block names; whatever lies
// inside a block definition is ignored through BlockDepth.
class TPointCollector : public DL_CreationAdapter {
public:
    explicit TPointCollector(const TDxfPointOptions& options) : Options(options) {}

    std::vector<TSurveyPoint> Points;
    std::set<std::string> Layers;
    std::set<std::string> Blocks;

    // The decoder needs the version and code page before it decodes any name; in a DXF the HEADER
    // section comes before the entities.
    void setVariableString(const std::string& key, const std::string& value, int) override
    {
        if (key == "$ACADVER")
            Text.SetVersion(value);
        else if (key == "$DWGCODEPAGE")
            Text.SetCodePage(value);
    }

    // endBlock is clamped at zero, so an unmatched end cannot make later model entities look as if
    // they were inside a block.
    void addBlock(const DL_BlockData&) override { ++BlockDepth; }
    void endBlock() override { BlockDepth = std::max(0, BlockDepth - 1); }

    void addPoint(const DL_PointData& data) override
    {
        if (Take() && Options.Points)
            Add(data.x, data.y, data.z);
    }

    void addText(const DL_TextData& data) override
    {
        if (!Take() || !Options.Texts)
            return;
        if (auto elevation = ElevationOfText(data.text))
            Add(data.ipx, data.ipy, *elevation);
    }

    void addMText(const DL_MTextData& data) override
    {
        if (!Take() || !Options.Texts)
            return;
        if (auto elevation = ElevationOfText(data.text))
            Add(data.ipx, data.ipy, *elevation);
    }

    // Every model insert that passes the layer filter records its block name, even when no block
    // is chosen or it is another block.
    void addInsert(const DL_InsertData& data) override
    {
        Pending.reset();
        if (!Take())
            return;
        const std::string block = Text.Decode(data.name);
        Blocks.insert(block);
        if (Options.Block.empty() || block != Options.Block)
            return;
        // The elevation of the insert's first numeric attribute, else its Z.
        Pending = data;
        // The insert's number is kept because Entity moves on as later entities arrive.
        PendingEntity = Entity;
    }

    void addAttribute(const DL_AttributeData& data) override
    {
        // Only the first numeric attribute counts: Pending is cleared once it gives a point, and
        // attributes whose text is not a number are passed over.
        if (!Pending || BlockDepth > 0)
            return;
        if (auto elevation = ElevationOfText(data.text)) {
            Add(Pending->ipx, Pending->ipy, *elevation, PendingEntity);
            Pending.reset();
        }
    }

    void endSequence() override { FlushInsert(); }

    void addPolyline(const DL_PolylineData& data) override
    {
        FlushInsert();
        InPolyline = Take() && Options.Polylines;
        // Flag bit 8 marks a 3D polyline, whose vertices carry their own Z.
        PolylineIs3d = (data.flags & 8) != 0;
        PolylineElevation = data.elevation;
    }

    void addVertex(const DL_VertexData& data) override
    {
        if (!InPolyline || BlockDepth > 0)
            return;
        // Example: a 2D polyline at elevation 35.2 gives each vertex Z 35.2. At elevation 0 the
        // vertex's own z is used, and a result of 0 gives no point.
        const double z = PolylineIs3d || PolylineElevation == 0 ? data.z : PolylineElevation;
        // A flat polyline at 0 is a boundary or a drawing line, not a contour.
        if (PolylineIs3d || z != 0)
            Add(data.x, data.y, z);
    }

    // Every entity other than the attributes and vertices of the one before it.
    void Next()
    {
        FlushInsert();
        ++Entity;
    }
    void Finish() { FlushInsert(); }

private:
    // Decodes the entity's layer only when the raw name changes, and records it in Layers even
    // when the layer filter then rejects the entity.
    bool Take()
    {
        if (BlockDepth > 0)
            return false;
        const std::string raw = attributes.getLayer();
        if (raw != LastRawLayer) {
            LastRawLayer = raw;
            LastLayer = Text.Decode(raw);
            Layers.insert(LastLayer);
        }
        const std::string& layer = LastLayer;
        return Options.Layer.empty() || layer == Options.Layer;
    }

    void Add(double x, double y, double z, int entity = -1)
    {
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
            return;
        TSurveyPoint point;
        point.Easting = x;
        point.Northing = y;
        point.Elevation = z;
        // -1 means the current entity; a pending insert passes the number it saved.
        point.Line = entity < 0 ? Entity : entity;
        Points.push_back(std::move(point));
    }

    // An insert of the chosen block without a numeric attribute: its Z.
    void FlushInsert()
    {
        // An insert at Z 0 with no numeric attribute gives no point.
        if (Pending && Pending->ipz != 0)
            Add(Pending->ipx, Pending->ipy, Pending->ipz, PendingEntity);
        Pending.reset();
    }

    const TDxfPointOptions& Options;
    TDxfTextDecoder Text;
    // A one-NUL string differs from the first layer name read, so that name is always decoded.
    std::string LastRawLayer = std::string(1, '\0');  // no layer name: decoded at first
    std::string LastLayer;
    int BlockDepth = 0;
    int Entity = 0;
    std::optional<DL_InsertData> Pending;
    int PendingEntity = 0;
    bool InPolyline = false;
    bool PolylineIs3d = false;
    double PolylineElevation = 0;
};

// Feeds dxflib the file and counts the entities, so points carry their entity's number.
class TCountingCollector : public TPointCollector {
public:
    using TPointCollector::TPointCollector;
    // Next comes before the base call in each override, so a held insert is flushed under its own
    // number before this entity is numbered and handled.
    void addPoint(const DL_PointData& data) override
    {
        Next();
        TPointCollector::addPoint(data);
    }
    void addText(const DL_TextData& data) override
    {
        Next();
        TPointCollector::addText(data);
    }
    void addMText(const DL_MTextData& data) override
    {
        Next();
        TPointCollector::addMText(data);
    }
    void addInsert(const DL_InsertData& data) override
    {
        Next();
        TPointCollector::addInsert(data);
    }
    void addPolyline(const DL_PolylineData& data) override
    {
        Next();
        TPointCollector::addPolyline(data);
    }
    // Lines, circles and arcs give no points, but they still advance the numbering of later
    // entities and flush a held insert.
    void addLine(const DL_LineData&) override { Next(); }
    void addCircle(const DL_CircleData&) override { Next(); }
    void addArc(const DL_ArcData&) override { Next(); }
};

// What a reading gives: the points and the names met.
struct TDxfScan {
    std::vector<TSurveyPoint> Points;
    std::set<std::string> Layers;
    std::set<std::string> Blocks;
};

TDxfScan Collect(const std::string& bytes, const std::string& fileName,
                 const TDxfPointOptions& options)
{
    // The check runs first, so dxflib only sees files whose groups all parse.
    CheckDxfGroups(bytes, fileName);
    TCountingCollector collector(options);
    std::istringstream stream(bytes);
    DL_Dxf dxf;
    try {
        if (!dxf.in(stream, &collector))
            throw ESurveyFile(fileName, 0, {}, "不是可读的 DXF 文件");
    } catch (const ESurveyFile&) {
        throw;
    } catch (const std::exception& e) {
        throw ESurveyFile(fileName, 0, {}, std::string("DXF 文件已损坏：") + e.what());
    }
    // An insert that is still held when the file ends is turned into a point only here.
    collector.Finish();
    return {std::move(collector.Points), std::move(collector.Layers), std::move(collector.Blocks)};
}

std::string ReadDxfBytes(const std::string& fileName)
{
    TBoundedFile file = ReadBoundedFile(fileName, MaxDxfFileBytes);
    if (!file.Ok())
        throw ESurveyFile(fileName, 0, {}, BoundedFileReason(file, MaxDxfFileBytes));
    return std::move(file.Bytes);
}

}  // namespace

TSurveyPointFile ParseDxfSurveyPoints(const std::string& bytes, const std::string& fileName,
                                      const TDxfPointOptions& options)
{
    TDxfScan collector = Collect(bytes, fileName, options);
    // The error names the layer when one was chosen, since an empty result may come from that
    // filter.
    if (collector.Points.empty()) {
        std::string where = options.Layer.empty() ? "" : "图层 " + options.Layer + " 上";
        throw ESurveyFile(fileName, 0, {}, where + "没有可作测量点的点、高程文字、块或等高线");
    }
    TSurveyPointFile file;
    file.Layout = TSurveyLayout::Xyz;
    file.Encoding = DxfPointsEncoding;
    file.Points = std::move(collector.Points);
    return file;
}

TSurveyPointFile ReadDxfSurveyPoints(const std::string& fileName, const TDxfPointOptions& options)
{
    return ParseDxfSurveyPoints(ReadDxfBytes(fileName), fileName, options);
}

TDxfContents ReadDxfContents(const std::string& fileName)
{
    return ReadDxfContentsOf(ReadDxfBytes(fileName), fileName);
}

TDxfContents ReadDxfContentsOf(const std::string& bytes, const std::string& fileName)
{
    // Default options take all layers and choose no block, so inserts give no points, but their
    // names are still gathered.
    TDxfPointOptions everything;
    const TDxfScan collector = Collect(bytes, fileName, everything);
    TDxfContents contents;
    // The sets are already sorted and free of duplicates, so the vectors come out sorted.
    contents.Layers.assign(collector.Layers.begin(), collector.Layers.end());
    contents.Blocks.assign(collector.Blocks.begin(), collector.Blocks.end());
    return contents;
}

/*
 * Writes a TCadDrawing as a DXF file through dxflib, sending the groups to a TDxfFileSink on a
 * temporary path. The writing order is fixed: a header with code page, units and extents; tables
 * of linetypes, layers and one text style; empty model and paper space blocks; the entities
 * (hatches, lines, polylines, texts); then objects and the end of file. Only after the sink has
 * flushed is the temporary file committed over fileName. Failures at the create, write and save
 * stages become ECadFile with the system's reason.
 */
#include "DxfFileWriter.h"

#include <dl_dxf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

#include "DxfFileSink.h"
#include "DxfTextEncoding.h"
#include "FileReplacement.h"

namespace {

constexpr const char* StyleName = "Standard";

int HJustification(TCadHAlign align)
{
    // These are the DXF justification codes: horizontal 0 left, 1 centre, 2 right; vertical 1
    // bottom, 2 middle, 3 top.
    return align == TCadHAlign::Left ? 0 : align == TCadHAlign::Centre ? 1 : 2;
}

int VJustification(TCadVAlign align)
{
    return align == TCadVAlign::Bottom ? 1 : align == TCadVAlign::Middle ? 2 : 3;
}

struct TExtent {
    // Extreme starting values let the first point added set all four bounds.
    double MinX = 1e300, MinY = 1e300, MaxX = -1e300, MaxY = -1e300;
    void Add(TCadPoint p)
    {
        MinX = std::min(MinX, p.X);
        MinY = std::min(MinY, p.Y);
        MaxX = std::max(MaxX, p.X);
        MaxY = std::max(MaxY, p.Y);
    }
};

// The extent covers the line ends and text alignment points.
TExtent ExtentOf(const TCadDrawing& drawing)
{
    TExtent extent;
    for (const auto& line : drawing.Lines) {
        extent.Add(line.From);
        extent.Add(line.To);
    }
    for (const auto& text : drawing.Texts) extent.Add(text.At);
    // With no lines or texts the bounds stay inverted, so the extents become zero.
    if (extent.MinX > extent.MaxX)
        extent = {0, 0, 0, 0};
    return extent;
}

void WriteHeader(DL_Dxf& dxf, DL_WriterA& dw, const TCadDrawing& drawing)
{
    dxf.writeHeader(dw);
    dw.dxfString(9, "$DWGCODEPAGE");
    // The code page written here is the one the encoder applies to layer names and texts.
    dw.dxfString(3, DxfCodePage);
    // Metres, metric.
    dw.dxfString(9, "$INSUNITS");
    dw.dxfInt(70, 6);
    dw.dxfString(9, "$MEASUREMENT");
    dw.dxfInt(70, 1);
    const TExtent extent = ExtentOf(drawing);
    dw.dxfString(9, "$EXTMIN");
    dw.coord(10, extent.MinX, extent.MinY, 0);
    dw.dxfString(9, "$EXTMAX");
    dw.coord(10, extent.MaxX, extent.MaxY, 0);
    dw.sectionEnd();
}

void WriteTables(DL_Dxf& dxf, DL_WriterA& dw, const TCadDrawing& drawing,
                 const TDxfTextEncoder& encoder)
{
    dw.sectionTables();
    dxf.writeVPort(dw);

    dw.tableLinetypes(3);
    dxf.writeLinetype(dw, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
    dw.tableEnd();

    // The count includes layer "0", which is written before the drawing's own layers.
    dw.tableLayers(static_cast<int>(drawing.Layers.size()) + 1);
    dxf.writeLayer(dw, DL_LayerData("0", 0), DL_Attributes("", 7, -3, "CONTINUOUS", 1.0));
    for (const auto& layer : drawing.Layers) {
        dxf.writeLayer(dw, DL_LayerData(encoder.Encode(layer.Name), 0),
                       DL_Attributes("", layer.Colour, -3, "CONTINUOUS", 1.0));
    }
    dw.tableEnd();

    dw.tableStyle(1);
    // dxflib names the style's font as a TrueType family: SimSun (宋体), which Chinese
    // systems have, holds every character of the drawing.
    DL_StyleData style(StyleName, 0, 0.0, 1.0, 0.0, 0, 2.5, "SimSun", "");
    style.bold = false;
    style.italic = false;
    dxf.writeStyle(dw, style);
    dw.tableEnd();

    dxf.writeView(dw);
    dxf.writeUcs(dw);
    dw.tableAppid(1);
    dxf.writeAppid(dw, "ACAD");
    dw.tableEnd();
    dxf.writeDimStyle(dw, 2.5, 0.625, 0.625, 0.625, 2.5);
    dxf.writeBlockRecord(dw);
    dw.tableEnd();
    dw.sectionEnd();

    dw.sectionBlocks();
    for (const char* name : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
        dxf.writeBlock(dw, DL_BlockData(name, 0, 0.0, 0.0, 0.0));
        dxf.writeEndBlock(dw, name);
    }
    dw.sectionEnd();
}

void WriteEntities(DL_Dxf& dxf, DL_WriterA& dw, const TCadDrawing& drawing,
                   const TDxfTextEncoder& encoder)
{
    std::vector<DL_Attributes> layers;
    for (const auto& layer : drawing.Layers)
        layers.emplace_back(encoder.Encode(layer.Name), 256, -1, "BYLAYER", 1.0);

    dw.sectionEntities();
    for (const auto& hatch : drawing.Hatches) {
        const DL_HatchData data(1, false, hatch.Scale, 0.0, hatch.Pattern);
        // at() throws std::out_of_range for a layer index outside Layers. That exception is not a
        // system_error, so it leaves WriteDxfFile unchanged.
        const DL_Attributes& attributes = layers.at(static_cast<std::size_t>(hatch.Layer));
        dxf.writeHatch1(dw, data, attributes);
        dxf.writeHatchLoop1(dw, DL_HatchLoopData(static_cast<int>(hatch.Loop.size())));
        for (std::size_t k = 0; k < hatch.Loop.size(); ++k) {
            // The last edge runs back to the first point, so a loop lists each corner once.
            const TCadPoint a = hatch.Loop[k], b = hatch.Loop[(k + 1) % hatch.Loop.size()];
            dxf.writeHatchEdge(dw, DL_HatchEdgeData(a.X, a.Y, b.X, b.Y));
        }
        dxf.writeHatchLoop2(dw, DL_HatchLoopData(static_cast<int>(hatch.Loop.size())));
        dxf.writeHatch2(dw, data, attributes);
    }
    for (const auto& line : drawing.Lines) {
        dxf.writeLine(dw, DL_LineData(line.From.X, line.From.Y, 0.0, line.To.X, line.To.Y, 0.0),
                      layers.at(static_cast<std::size_t>(line.Layer)));
    }
    for (const auto& polyline : drawing.Polylines) {
        dxf.writePolyline(dw,
                          DL_PolylineData(static_cast<int>(polyline.Points.size()), 0, 0,
                                          polyline.Closed ? 1 : 0),
                          layers.at(static_cast<std::size_t>(polyline.Layer)));
        for (const auto& p : polyline.Points) dxf.writeVertex(dw, DL_VertexData(p.X, p.Y, 0.0));
        dxf.writePolylineEnd(dw);
    }
    for (const auto& text : drawing.Texts) {
        // The alignment point is given as both the insertion and the alignment point of the text.
        const DL_TextData data(text.At.X, text.At.Y, 0.0, text.At.X, text.At.Y, 0.0, text.Height,
                               1.0, 0, HJustification(text.HAlign), VJustification(text.VAlign),
                               encoder.Encode(text.Text), StyleName,
                               text.AngleDegrees * M_PI / 180);  // dxflib takes radians
        dxf.writeText(dw, data, layers.at(static_cast<std::size_t>(text.Layer)));
    }
    dw.sectionEnd();
}

}  // namespace

void WriteDxfFile(const TCadDrawing& drawing, const std::string& fileName)
{
    std::optional<TFileReplacement> replacement;
    try {
        // Failing to set up the replacement is reported as failing to create the file.
        replacement.emplace(fileName, ".", ".~");
    } catch (const std::system_error& e) {
        throw ECadFile("无法创建文件 " + fileName + "：" + e.code().message());
    }
    try {
        DL_Dxf dxf;
        // The sink writes to the temporary path, so fileName is untouched until Commit.
        TDxfFileSink dw(replacement->TemporaryPath());
        const TDxfTextEncoder encoder;
        WriteHeader(dxf, dw, drawing);
        WriteTables(dxf, dw, drawing, encoder);
        WriteEntities(dxf, dw, drawing, encoder);
        dxf.writeObjects(dw);
        dxf.writeObjectsEnd(dw);
        dw.dxfEOF();
        // Finish flushes, closes, and throws if any write failed. The throw leaves the function
        // before Commit, so a partial file never replaces fileName.
        dw.Finish();
    } catch (const std::system_error& e) {
        throw ECadFile("无法写入文件 " + fileName + "：" + e.code().message());
    }
    try {
        // A failure here is reported as failing to save, once the content is complete.
        replacement->Commit();
    } catch (const std::system_error& e) {
        throw ECadFile("无法保存文件 " + fileName + "：" + e.code().message());
    }
}

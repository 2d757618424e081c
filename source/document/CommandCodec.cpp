/*
 * Rebuilds project commands from journal entries. DecodeCommand reads a one-byte kind and
 * dispatches to a decoder that reads the fields in their stored order; it then requires that no
 * bytes are left. Counts go through TByteReader::Count with each item's smallest encoded size, so
 * a corrupt count fails before any reserve. Texts are capped at MaxTextLength and field codes are
 * range-checked. Fields at an entry's end that the entry may lack are read only while bytes
 * remain.
 */
#include "CommandCodec.h"

#include "ByteCodec.h"
#include "DesignCommand.h"
#include "EditCommands.h"
#include "SiteCommands.h"

namespace {

// Longer texts than anyone types into a field are not the program's.
constexpr std::size_t MaxTextLength = 4096;

// Four signed 32-bit values (16 bytes): row, column, child row, child column.
TSquareAddress ReadAddress(TByteReader& in)
{
    TSquareAddress address;
    address.Row = in.I32();
    address.Col = in.I32();
    address.ChildRow = in.I32();
    address.ChildCol = in.I32();
    return address;
}

// A presence flag comes first; the value follows only when the flag is true.
template <class T, class Read>
std::optional<T> ReadOptional(TByteReader& in, Read read)
{
    if (!in.Bool())
        return std::nullopt;
    return read();
}

std::unique_ptr<TProjectCommand> DecodeNodes(TByteReader& in)
{
    bool natural = in.Bool();
    int lines = in.I32(), columns = in.I32();
    // Each node takes at least 12 bytes: two 32-bit indices and a text's 32-bit length.
    std::size_t count = in.Count(12);
    std::vector<TNodeElevation> nodes;
    nodes.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        TNodeElevation node;
        node.I = in.I32();
        node.J = in.I32();
        node.Text = in.Text(MaxTextLength);
        nodes.push_back(std::move(node));
    }
    // Checked after the nodes are read: both sizes must be zero (no matrix) or both positive.
    if (lines < 0 || columns < 0 || (lines > 0) != (columns > 0))
        throw EJournalFormat("日志记录中的矩阵大小无效");
    if (lines > 0)
        return std::make_unique<TSetNodeElevations>(natural, nodes, lines, columns);
    return std::make_unique<TSetNodeElevations>(natural, nodes);
}

std::unique_ptr<TProjectCommand> DecodeSquareValues(TByteReader& in)
{
    // Each value takes at least 22 bytes: 16 for the address, 1 for the field, 4 for the text
    // length and 1 for the flag.
    std::size_t count = in.Count(22);
    std::vector<TSquareValue> values;
    values.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        TSquareValue value;
        value.Square = ReadAddress(in);
        std::uint8_t field = in.U8();
        // The byte is range-checked before the cast, so an unknown code never becomes a
        // TSquareField; only input fields are accepted.
        if (field >= sfFieldCount || !IsSquareInputField(static_cast<TSquareField>(field)))
            throw EJournalFormat("日志记录中的方格字段 " + std::to_string(field) + " 无效");
        value.Field = static_cast<TSquareField>(field);
        value.Text = in.Text(MaxTextLength);
        value.ThisSquareOnly = in.Bool();
        values.push_back(std::move(value));
    }
    return std::make_unique<TSetSquareValues>(std::move(values));
}

std::unique_ptr<TProjectCommand> DecodeSettings(TByteReader& in)
{
    TProjectSettings s;
    // The fields are read in a fixed order, and each one is optional on its own.
    s.Name = ReadOptional<std::string>(in, [&] { return in.Text(MaxTextLength); });
    s.H0 = ReadOptional<std::string>(in, [&] { return in.Text(MaxTextLength); });
    s.SideLength = ReadOptional<std::int32_t>(in, [&] { return in.I32(); });
    s.ExtraExcavation = ReadOptional<double>(in, [&] { return in.F64(); });
    s.ExtraFilling = ReadOptional<double>(in, [&] { return in.F64(); });
    s.AutoH0 = ReadOptional<bool>(in, [&] { return in.Bool(); });
    s.Split = ReadOptional<bool>(in, [&] { return in.Bool(); });
    s.Shares = ReadOptional<std::array<double, 4>>(in, [&] {
        std::array<double, 4> shares{};
        for (double& share : shares) share = in.F64();
        return shares;
    });
    // The clear-design flag is always present, unlike the optional fields before it.
    bool clearDesign = in.Bool();
    // Entries of the program before the saddle setting end here.
    if (!in.Done())
        s.SaddleByPrisms = ReadOptional<bool>(in, [&] { return in.Bool(); });
    // And those before the grid's placement here.
    if (!in.Done()) {
        // Origin easting, origin northing and rotation are each an optional double, read in that
        // order.
        for (auto* value : {&s.OriginEasting, &s.OriginNorthing, &s.Rotation})
            *value = ReadOptional<double>(in, [&] { return in.F64(); });
    }
    return std::make_unique<TSetProjectSettings>(std::move(s), clearDesign);
}

std::unique_ptr<TProjectCommand> DecodeSurveyPoints(TByteReader& in)
{
    const bool natural = in.Bool();
    // Two texts of at least their lengths and three numbers a point.
    std::size_t count = in.Count(32);
    std::vector<TSurveyPointRecord> points;
    points.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        TSurveyPointRecord point;
        point.Name = in.Text(MaxTextLength);
        point.Code = in.Text(MaxTextLength);
        point.Easting = in.F64();
        point.Northing = in.F64();
        point.Elevation = in.F64();
        points.push_back(std::move(point));
    }
    // A survey entry carries its node elevations as a nested NodeElevations body, kind byte
    // included.
    if (static_cast<TCommandKind>(in.U8()) != TCommandKind::NodeElevations)
        throw EJournalFormat("日志记录中的测量点没有节点标高");
    // DecodeNodes makes nothing but node elevations.
    std::unique_ptr<TSetNodeElevations> nodes(
        static_cast<TSetNodeElevations*>(DecodeNodes(in).release()));
    // Both parts must describe the same ground, natural or design.
    if (nodes->IsNatural() != natural)
        throw EJournalFormat("日志记录中测量点与节点标高的地面不一致");
    return std::make_unique<TImportSurveyPoints>(natural, std::move(points), std::move(nodes));
}

TWorldRing ReadRing(TByteReader& in)
{
    // Each vertex takes 16 bytes: easting, then northing.
    const std::size_t count = in.Count(16);
    TWorldRing ring;
    ring.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const double easting = in.F64();
        ring.push_back({easting, in.F64()});
    }
    return ring;
}

std::unique_ptr<TProjectCommand> DecodeSite(TByteReader& in)
{
    TSiteEdit edit;
    // A flag says whether the edit carries a boundary; without it, only the slope settings below
    // are read.
    if (in.Bool()) {
        TSiteBoundary boundary;
        boundary.Outline = ReadRing(in);
        // Each keep-out takes at least 4 bytes, for its own vertex count.
        const std::size_t keepOuts = in.Count(4);
        for (std::size_t k = 0; k < keepOuts; ++k) boundary.KeepOuts.push_back(ReadRing(in));
        edit.Boundary = std::move(boundary);
    }
    edit.SlopeCut = ReadOptional<double>(in, [&] { return in.F64(); });
    edit.SlopeFill = ReadOptional<double>(in, [&] { return in.F64(); });
    edit.SlopesInTotals = ReadOptional<bool>(in, [&] { return in.Bool(); });
    return std::make_unique<TSetSite>(std::move(edit));
}

std::unique_ptr<TProjectCommand> DecodeBody(TByteReader& in)
{
    // The kind byte is cast without a check; a value with no matching case falls out of the switch
    // to the throw below.
    switch (static_cast<TCommandKind>(in.U8())) {
        case TCommandKind::NodeElevations:
            return DecodeNodes(in);
        case TCommandKind::SquareValues:
            return DecodeSquareValues(in);
        case TCommandKind::Subdivide: {
            int row = in.I32(), col = in.I32(), n = in.I32();
            // Entries of the program before the offer to fill the new nodes end here.
            const bool interpolate = !in.Done() && in.Bool();
            return std::make_unique<TSubdivideSquare>(row, col, n, interpolate);
        }
        case TCommandKind::RemoveSubdivision: {
            int row = in.I32(), col = in.I32();
            return std::make_unique<TRemoveSubdivision>(row, col);
        }
        case TCommandKind::ProjectSettings:
            return DecodeSettings(in);
        case TCommandKind::ClearDesign:
            return std::make_unique<TClearDesign>();
        case TCommandKind::SurveyPoints:
            return DecodeSurveyPoints(in);
        case TCommandKind::Design:
            // The design command reads its own fields.
            return TApplyDesign::Decode(in);
        case TCommandKind::Site:
            return DecodeSite(in);
    }
    throw EJournalFormat("日志记录中的命令种类无效");
}

}  // namespace

std::unique_ptr<TProjectCommand> DecodeCommand(TByteReader& in)
{
    auto command = DecodeBody(in);
    // Trailing bytes mean the entry does not match its kind's layout, so the whole entry is
    // rejected.
    if (!in.Done())
        throw EJournalFormat("日志记录在命令之后还有多余的字节");
    return command;
}

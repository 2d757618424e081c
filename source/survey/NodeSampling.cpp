/*
 * Turns a grid frame and a reader into a row-major matrix of node elevations, and that matrix into
 * one TSetNodeElevations command holding each read node as text. SampleNodes and
 * NodeSamplesCommand walk the nodes in the same order, line then column from 1, with one running
 * index k. That keeps a value's slot in Values paired with the (line, column) it is written to.
 */
#include "NodeSampling.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "EditCommands.h"
#include "SquareGrid.h"

TGridPlacement PlacementOf(const TSquareGrid& grid)
{
    return {grid.OriginEasting(), grid.OriginNorthing(), grid.Rotation(),
            static_cast<double>(grid.SideLength())};
}

std::size_t TNodeSamples::SetCount() const
{
    std::size_t count = 0;
    // NaN marks a node that was not read, so this counts the nodes that were read.
    for (double value : Values) count += std::isnan(value) ? 0 : 1;
    return count;
}

TNodeSamples SampleNodes(const TGridFrame& frame, int lines, int columns,
                         const std::function<std::optional<double>(TLocalPoint)>& read)
{
    TNodeSamples samples;
    samples.Lines = lines;
    samples.Columns = columns;
    samples.Values.assign(static_cast<std::size_t>(lines) * static_cast<std::size_t>(columns),
                          std::nan(""));
    std::size_t k = 0;
    for (int i = 1; i <= lines; ++i) {
        for (int j = 1; j <= columns; ++j, ++k) {
            // Nodes are numbered from 1, as (line, column). A non-finite reading stays NaN, just
            // like a node the reader gave none for.
            auto value = read(frame.NodeLocal({static_cast<double>(i), static_cast<double>(j)}));
            if (value && std::isfinite(*value))
                samples.Values[k] = *value;
        }
    }
    return samples;
}

std::string NodeElevationText(double value)
{
    // Room for the widest double in fixed notation.
    char text[400];
    // Example: 12.5 prints as 12.500000000, and the zeros and then the dot are dropped, giving
    // 12.5. For 100 the dot stops the zero loop, so its own zeros stay.
    const int written = std::snprintf(text, sizeof text, "%.9f", value);
    std::size_t length =
        written > 0 ? std::min(static_cast<std::size_t>(written), sizeof text - 1) : 0;
    while (length > 0 && text[length - 1] == '0') --length;
    if (length > 0 && text[length - 1] == '.')
        --length;
    const std::string_view result(text, length);
    // Example: -0.0000000001 prints as -0.000000000 and trims to -0, which is shown as 0.
    return result == "-0" ? std::string("0") : std::string(result);
}

std::unique_ptr<TSetNodeElevations> NodeSamplesCommand(const TNodeSamples& samples, bool natural)
{
    std::vector<TNodeElevation> nodes;
    nodes.reserve(samples.SetCount());
    std::size_t k = 0;
    for (int i = 1; i <= samples.Lines; ++i) {
        for (int j = 1; j <= samples.Columns; ++j, ++k) {
            if (!std::isnan(samples.Values[k]))
                nodes.push_back({i, j, NodeElevationText(samples.Values[k])});
        }
    }
    return std::make_unique<TSetNodeElevations>(natural, nodes);
}

#include "NodeSampling.h"

#include <cstdio>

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
            auto value = read(frame.NodeLocal({static_cast<double>(i), static_cast<double>(j)}));
            if (value && std::isfinite(*value))
                samples.Values[k] = *value;
        }
    }
    return samples;
}

std::string NodeElevationText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9f", value);
    std::string result(text);
    while (result.back() == '0') result.pop_back();
    if (result.back() == '.')
        result.pop_back();
    if (result == "-0")
        result = "0";
    return result;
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

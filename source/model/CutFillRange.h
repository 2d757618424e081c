// The data's range of the cut/fill map, kept up to date as squares change. The corner
// heights of the sample SampleConstructionHeights takes are counted in bins, one bin for
// each range RobustMapRange can give, so that a changed square costs reading that square
// again and the range a walk over a few dozen bins, not a sort of a million heights.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TSquareGrid;

class TCutFillRange {
public:
    explicit TCutFillRange(const TSquareGrid& grid, int maxSquares = 250000);

    // Everything is read again at the next Range (all squares changed).
    void Invalidate();
    // The top-level square (row, col) changed: read again at the next Range if it is in
    // the sample.
    void SquareChanged(int row, int col);
    // RobustMapRange over the sample's heights, for ranges from 1 nm to 5000 km.
    double Range(double share = 0.98);
    // Bytes kept.
    std::size_t MemoryBytes() const;

private:
    // A corner without a height.
    static constexpr std::uint8_t NoBin = 255;

    void ReadAll();
    void ReadSample(std::size_t index);
    static std::uint8_t BinOf(double height);

    const TSquareGrid& Grid;
    int MaxSquares;
    bool Known = false;
    long long Stride = 1;
    int Cols = 0;
    // Per sampled square, the bins of its four corners.
    std::vector<std::array<std::uint8_t, 4>> Bins;
    std::vector<long long> Counts;
    std::vector<std::size_t> Pending;
};

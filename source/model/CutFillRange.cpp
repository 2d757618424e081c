/*
 * Keeps the cut/fill range current by counting the sampled corner heights in one bin per nice
 * range. ReadAll builds the bins of every sampled square; SquareChanged only queues a sampled
 * square, and Range reads the queued squares again before walking the bin counts to the place
 * RobustMapRange would take. A square read twice only replaces its own four counts.
 */
#include "CutFillRange.h"

#include <algorithm>
#include <cmath>

#include "CutFillColourMap.h"
#include "DecimalText.h"
#include "SingleSquare.h"
#include "SquareGrid.h"

namespace {

// The ranges NiceMapRange gives, rising: 1, 2, 2.5 and 5 times the powers of ten from
// 1e-9 to 1e6. Bin 0 holds the zero heights, bin i > 0 the heights whose range is
// NiceRanges[i - 1].
const std::vector<double>& NiceRanges()
{
    // 16 powers times 4 steps give 64 rising ranges, so there are 65 bins and 255 stays free for
    // NoBin.
    static const std::vector<double> ranges = [] {
        std::vector<double> values;
        for (int power = -9; power <= 6; ++power)
            for (double step : {1.0, 2.0, 2.5, 5.0})
                values.push_back(NiceMapRange(step * std::pow(10.0, power)));
        return values;
    }();
    return ranges;
}

}  // namespace

TCutFillRange::TCutFillRange(const TSquareGrid& grid, int maxSquares)
    : Grid(grid), MaxSquares(std::max(1, maxSquares))
{
}

void TCutFillRange::Invalidate()
{
    Known = false;
    Pending.clear();
}

void TCutFillRange::SquareChanged(int row, int col)
{
    // Before the first Range nothing is kept, since ReadAll will read every square anyway.
    if (!Known || row < 1 || col < 1 || col > Cols)
        return;
    const long long k = static_cast<long long>(row - 1) * Cols + (col - 1);
    // Only squares whose flat index is a multiple of the stride are in the sample.
    if (k % Stride != 0)
        return;
    const auto index = static_cast<std::size_t>(k / Stride);
    if (index >= Bins.size())
        return;
    // So many changes are read as quickly all at once.
    if (Pending.size() >= Bins.size() / 8 + 64) {
        Invalidate();
        return;
    }
    Pending.push_back(index);
}

std::uint8_t TCutFillRange::BinOf(double height)
{
    if (!std::isfinite(height))
        return NoBin;
    const double value = std::fabs(height);
    if (!(value > 0))
        return 0;
    const std::vector<double>& ranges = NiceRanges();
    // The same tolerance as NiceMapRange, so that 0.3 falls in the bin of 0.5.
    auto at = std::lower_bound(ranges.begin(), ranges.end(), value * (1 - 1e-12));
    if (at == ranges.end())
        --at;
    return static_cast<std::uint8_t>(at - ranges.begin() + 1);
}

void TCutFillRange::ReadSample(std::size_t index)
{
    std::array<std::uint8_t, 4>& bins = Bins[index];
    // The square's old corners are uncounted first, so reading a square again replaces its counts
    // instead of adding to them.
    for (std::uint8_t bin : bins)
        if (bin != NoBin)
            --Counts[bin];
    bins.fill(NoBin);
    const long long k = static_cast<long long>(index) * Stride;
    const TSingleSquare* square =
        Grid.SquareAt(static_cast<int>(k / Cols) + 1, static_cast<int>(k % Cols) + 1);
    if (!square)
        return;
    int i = 0;
    for (TCorner corner : {cnA, cnB, cnC, cnD}) {
        if (auto h = ParseFloatText(square->ConstructH(corner))) {
            bins[static_cast<std::size_t>(i)] = BinOf(*h);
            if (bins[static_cast<std::size_t>(i)] != NoBin)
                ++Counts[bins[static_cast<std::size_t>(i)]];
        }
        ++i;
    }
}

void TCutFillRange::ReadAll()
{
    // The same squares as SampleConstructionHeights.
    Cols = std::max(0, Grid.ColCount());
    const long long count = static_cast<long long>(std::max(0, Grid.RowCount())) * Cols;
    Stride = std::max(1LL, count / MaxSquares);
    // One entry per sampled square: ceil(count / Stride), e.g. 10 squares with stride 4 give the
    // samples 0, 4 and 8.
    Bins.assign(static_cast<std::size_t>(count == 0 ? 0 : (count - 1) / Stride + 1),
                {NoBin, NoBin, NoBin, NoBin});
    Counts.assign(NiceRanges().size() + 1, 0);
    Pending.clear();
    for (std::size_t index = 0; index < Bins.size(); ++index) ReadSample(index);
    Known = true;
}

double TCutFillRange::Range(double share)
{
    if (!Known)
        ReadAll();
    for (std::size_t index : Pending) ReadSample(index);
    Pending.clear();
    long long total = 0;
    for (long long n : Counts) total += n;
    if (total == 0)
        return 1;
    // The place RobustMapRange takes from the sorted heights.
    share = std::clamp(share, 0.0, 1.0);
    // E.g. 100 heights at 0.98 give place 97; the bins are walked until more than 97 heights lie
    // at or below the current bin.
    const auto k = static_cast<long long>(std::ceil(share * static_cast<double>(total)));
    const long long place = std::min(k == 0 ? 0 : k - 1, total - 1);
    long long below = 0;
    for (std::size_t bin = 0; bin < Counts.size(); ++bin) {
        below += Counts[bin];
        if (below > place)
            return bin == 0 ? 1 : NiceRanges()[bin - 1];
    }
    return 1;
}

std::size_t TCutFillRange::MemoryBytes() const
{
    return Bins.capacity() * sizeof(Bins[0]) + Counts.capacity() * sizeof(long long) +
           Pending.capacity() * sizeof(std::size_t);
}

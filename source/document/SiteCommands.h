// The site's boundary, keep-outs and side slopes, as the window and the batch tool set
// them: one command, one step of the history.
#pragma once

#include <optional>

#include "ProjectCommand.h"
#include "SiteBoundary.h"

struct TSiteEdit {
    // An empty boundary removes the boundary and its keep-outs; none leaves it as it is.
    std::optional<TSiteBoundary> Boundary;
    // m of the slopes 1:m, 0 for none; finite, from 0 to MaxSlope.
    std::optional<double> SlopeCut, SlopeFill;
    std::optional<bool> SlopesInTotals;
};

inline constexpr double MaxSlope = 100;

class TSetSite final : public TProjectCommand {
public:
    // Raises EBoundary (for a boundary that is not simple, and so on) or
    // std::invalid_argument (for a slope out of range) when it runs.
    explicit TSetSite(TSiteEdit edit) : Edit(std::move(edit)) {}
    const TSiteEdit& Values() const { return Edit; }

    std::string Text() const override;
    void Encode(TByteWriter& out) const override;
    bool MovesSite() const override { return Edit.Boundary.has_value(); }

protected:
    void Apply(TProjectDocument& document) override;

private:
    TSiteEdit Edit;
};

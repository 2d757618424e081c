// The project's design surface and soil swell set in one step: the plane as worked out
// beforehand (best fit and balance included), written once, and every square computed
// on it.
#pragma once

#include <memory>

#include "DesignPlane.h"
#include "ProjectCommand.h"

class TByteReader;

class TApplyDesign final : public TProjectCommand {
public:
    explicit TApplyDesign(TProjectDesign design) : Design(std::move(design)) {}
    const TProjectDesign& Values() const { return Design; }

    std::string Text() const override;
    void Encode(TByteWriter& out) const override;
    // Reads what Encode wrote after the kind; raises EJournalFormat for a kind of surface
    // the program does not have or a number that is not finite.
    static std::unique_ptr<TApplyDesign> Decode(TByteReader& in);

protected:
    // A design height of its own ends the automatic design elevation, which would
    // otherwise write over it at the next change.
    void Apply(TProjectDocument& document) override;

private:
    TProjectDesign Design;
};

// The query view of a report: the built result shown as a grid of cells, with the
// result's spans, bold headings and right-aligned numbers.
#pragma once

#include <QTableWidget>

#include "LVXInterface.h"

class TLVXCustomExtendGrid : public QTableWidget {
    Q_OBJECT

public:
    explicit TLVXCustomExtendGrid(QWidget* parent = nullptr);

    // Shows the result, or nothing for nullptr. The grid keeps a reference.
    void SetResult(ILVXResultMatrix* result);
    ILVXResultMatrix* Result() const { return FResult.Get(); }
    // Shows nothing; NeedsRebuild stays as it is.
    void Clear();

    // The template changed since the pages were laid out.
    bool NeedsRebuild = false;

private:
    void Fill();

    TLVXPtr<ILVXResultMatrix> FResult;
};

class TLVXExtendGrid : public TLVXCustomExtendGrid {
    Q_OBJECT

public:
    using TLVXCustomExtendGrid::TLVXCustomExtendGrid;
};

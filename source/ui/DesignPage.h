// The design page of the project settings: the kind of design surface (level, sloped,
// best fit), its balance and soil swell. "计算" shows the resulting plane and totals without
// changing the project; "应用" hands the design to the owner, which runs it as one step of
// the history.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <functional>
#include <optional>

#include "DesignSolution.h"

class TSquareGrid;

class TDesignPage : public QWidget {
    Q_OBJECT
public:
    explicit TDesignPage(QWidget* parent = nullptr);

    // Fills the controls from the project's design and shows its totals.
    void Initialize(const TSquareGrid& grid);
    // The choices of the controls; raises std::invalid_argument, with a message for the
    // user, for a number that is not one.
    TDesignRequest Request() const;
    // Works the choices out on the grid and shows the plane and totals; a failure is
    // shown to the user and gives none.
    std::optional<TDesignSolution> Preview();
    // Preview, then the design to OnApply; true when it was applied.
    bool ButtonApplyClick();

    // Runs the design as one step of the history; true when it ran.
    std::function<bool(const TProjectDesign&)> OnApply;

    QRadioButton* RadioLevel;
    QRadioButton* RadioSlopes;
    QRadioButton* RadioBestFit;
    QLineEdit* EditH0;
    QLineEdit* EditSlopeX;
    QLineEdit* EditSlopeY;
    QLineEdit* EditRefX;  // blank: the site's centre
    QLineEdit* EditRefY;
    QLineEdit* EditMinSlope;
    QCheckBox* CheckBoxBalance;
    QLineEdit* EditKs;
    QLineEdit* EditKsFinal;
    QLineEdit* EditImport;
    QLineEdit* EditExport;
    QPushButton* ButtonPreview;
    QPushButton* ButtonApply;
    // H0, ix, iy, the shift, the textbook H0 and the bank, loose and compacted totals.
    QLabel* LabelResult;

private:
    void KindChanged();
    void ShowSolution(const TDesignSolution& solution);

    const TSquareGrid* Grid = nullptr;
};

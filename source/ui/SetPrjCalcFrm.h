// The project settings dialog: the report name, the site's design elevation and whether
// it is computed, the side of the squares, the grid's place in the world, the soil split
// and the extra cut and fill; on a page of its own, the design surface.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <array>
#include <functional>

#include "DesignPage.h"
#include "EditCommands.h"

class TSquareGrid;

class TSetCalFrm : public QDialog {
    Q_OBJECT
public:
    explicit TSetCalFrm(QWidget* parent = nullptr);

    // Fills the controls from the grid; asks nothing.
    void Initialize(const TSquareGrid& grid);
    // Writes the controls to the grid. Every value is converted before the first is
    // written, so a text that does not convert raises std::invalid_argument and leaves
    // the grid as it was; after OK that cannot happen.
    void SaveSettings(TSquareGrid& grid) const;
    // The values of the controls, converted; raises std::invalid_argument as SaveSettings.
    TProjectSettings Settings() const;
    // The design page hands its design to apply, which runs it as one step of the history;
    // once applied, the design elevation shown here is the plane's.
    void SetDesignApply(std::function<bool(const TProjectDesign&)> apply);
    // The percentage edits are usable exactly when the soil split is on.
    void ChangeEditBoxWithCheckBoxPercentage();
    // Runs every check, each failure with its own message, and closes with OK when none
    // failed.
    void ButtonOKClick();

    // What the caller does after SaveSettings: recompute H0, clear the design elevations.
    bool AutoH0Checked() const;
    bool OvercastChecked() const;

    QLineEdit* EditReportName;
    QLineEdit* EditDesignHeight;
    QCheckBox* CheckBoxAutoH0;
    QCheckBox* CheckBoxOvercast;
    QLineEdit* EditSide;
    QCheckBox* CheckBoxPercentage;
    // Saddles by triangular prisms instead of counting as 0.
    QCheckBox* CheckBoxSaddle;
    // The first node's easting and northing (m) and the grid's turn (degrees).
    QLineEdit* EditOriginEasting;
    QLineEdit* EditOriginNorthing;
    QLineEdit* EditRotation;
    QLineEdit* EditSludge;
    QLineEdit* EditEarthWork;
    QLineEdit* EditStoneSong;
    QLineEdit* EditStonePu;
    QLineEdit* EditExcavation;
    QLineEdit* EditFill;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;
    // The settings, then the design page.
    QTabWidget* Tabs;
    TDesignPage* DesignPage;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CheckBoxAutoH0Click();
    void CheckBoxOvercastClick(bool checked);
    void ExtraVolumeExit(QLineEdit* edit);
    bool CheckPercentages();
    bool CheckDesignHeight();
    bool CheckSide();
    bool CheckExtraVolume(const QLineEdit* edit);
    bool CheckPlacement();
    std::array<QLineEdit*, 3> PlacementEdits() const;

    // The placement as opened: a text left as shown keeps the stored value to the last
    // digit, not only to the digits shown.
    std::array<double, 3> OpenedPlacement{};
    std::array<QString, 3> OpenedPlacementTexts;
};

// The square dialog: the corner elevations, design height, extra volumes, soil type and
// switches of one square or child square, with steps to the others in row-major order.
// Every value goes into the records as soon as its field is left; there is no cancel.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "EditCommands.h"
#include "SquareBase.h"

class TSquareGrid;

class TGraphicInDataForm : public QDialog {
    Q_OBJECT
public:
    // Edits square (row, col), or its child (childRow, childCol) when childRow is not -1;
    // the dialog then steps through that square's children only. onNavigate hears the
    // code of every step: 1 next, -1 previous, 2 last, -2 first. Raises
    // std::invalid_argument when there is no such square.
    TGraphicInDataForm(QWidget* owner, TSquareGrid& grid, int row, int col, int childRow,
                       int childCol, std::function<void(int code)> onNavigate);

    // Fills every control from CurSquare.
    void ShowCurSquare();
    // The corner's own design elevation, else the square's H0, else the project's.
    QString GetDesignH(const QString& designText, const QString& h0Text) const;
    // A subdivided square takes its values from its children: its inputs are locked.
    void isHasChild(int count);
    // Shows the stored design values again, which also replaces a rejected text.
    void RefreshDesignEdits();

    // Focus in and out of the edits; the event filter calls them.
    void edtNatrualHAEnter();
    void edtNaturalHBEnter();
    void edtNatrualHCEnter();
    void edtNaturalHDEnter();
    void edtNatrualHAExit();
    void edtNaturalHBExit();
    void edtNatrualHCExit();
    void edtNaturalHDExit();
    void edtDesignHAEnter();
    void edtDesignHBEnter();
    void edtDesignHCEnter();
    void edtDesignHDEnter();
    void edtDesignHEnter();
    void edtDesignHAExit();
    void edtDesignHBExit();
    void edtDesignHCExit();
    void edtDesignHDExit();
    void edtDesignHExit();
    void edtExtraExcavationEnter();
    void edtExtraFillingEnter();
    void edtExtraExcavationExit();
    void edtExtraFillingExit();

    void cbTypeOfEarthSelect();
    void acIsCalExecute();
    void acPartCalExecute();
    void acFirstExecute();
    void acPreExecute();
    void acNextExecute();
    void acLastExecute();
    // Writes the edit being typed in, then closes.
    void acCloseExecute();

    // Closing in any way (the close button, the title bar, Esc) first writes the edit
    // being typed in.
    void done(int result) override;

    QLabel* lblSquareName;
    QLineEdit* edtDesignH;
    QLineEdit* edtNatrualHA;
    QLineEdit* edtNaturalHB;
    QLineEdit* edtNatrualHC;
    QLineEdit* edtNaturalHD;
    QLineEdit* edtDesignHA;
    QLineEdit* edtDesignHB;
    QLineEdit* edtDesignHC;
    QLineEdit* edtDesignHD;
    QLineEdit* edtExtraExcavation;
    QLineEdit* edtExtraFilling;
    QComboBox* cbTypeOfEarth;
    QCheckBox* CheckBoxIsCal;
    QCheckBox* CheckBoxPartCal;
    QAction* acFirst;
    QAction* acPre;
    QAction* acNext;
    QAction* acLast;
    QAction* acClose;
    QToolButton* TBXButtonFirst;
    QToolButton* TBXButtonPre;
    QToolButton* TBXButtonNext;
    QToolButton* TBXButtonLast;
    QToolButton* btnOk;

    TSquareGrid& Grid;
    TSquareBase* CurSquare = nullptr;
    // The top-level square, 1-based.
    int CurRow;
    int CurCol;
    // The child square within it, or -1 and -1 while stepping through the grid.
    int CurChildRow;
    int CurChildCol;
    // The text of the design edit, and of the natural edit, that last took the focus.
    QString OldDesignText;
    QString OldNaturalText;
    // Text of the extra-volume edit last entered; null when none was entered.
    QString OldExtraText;
    std::function<void(int code)> OnNavigate;
    // Takes each value the user enters (the project window runs it as a command); when
    // unset the value is written straight to the square.
    std::function<void(const TSquareValue& value)> EditSquare;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TEditHandlers {
        QLineEdit* Edit;
        void (TGraphicInDataForm::*Enter)();  // none: only marked as entered
        void (TGraphicInDataForm::*Exit)();
    };

    void BuildForm();
    QWidget* BuildSquarePanel();
    void BindActions();
    const TEditHandlers* HandlersOf(const QObject* edit) const;

    bool ChildMode() const { return CurChildRow != -1; }
    // Rows and columns of the positions stepped through.
    int StepRows() const;
    int StepCols() const;
    void ReadCurSquare();
    void UpdateStepButtons();
    // Moves the focus to the button first, so the field being left writes its value.
    void StepTo(QToolButton* button, int row, int col, int code);

    // Marks the edit as entered, so its focus-out handler runs when it is left.
    void EnterEdit(QLineEdit* edit);
    // Runs the focus-out handler of the edit that has the focus but has not been left.
    void WritePendingEdit();
    void NaturalExit(QLineEdit* edit, TCorner corner);
    void DesignExit(QLineEdit* edit, TSquareField field);
    void Write(TSquareField field, const std::string& text);
    void ExtraVolumeExit(QLineEdit* edit, bool excavation);

    std::vector<TEditHandlers> EditHandlers;
    // The edit whose focus-in ran and whose focus-out has not yet.
    QLineEdit* EnteredEdit = nullptr;
};

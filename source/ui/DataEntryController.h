// The project window's data-entry views: the table of squares and the two matrices of
// node elevations, with what typing into them writes to the grid.
#pragma once

#include <QObject>
#include <optional>
#include <string>

#include "KDMInterface.h"
#include "ProjectUndoCommand.h"

class QModelIndex;
class QString;
class QWidget;
class TFrame1;
class TStringGrid;
struct TGridChange;
class TKDMDBDataSource;
class TProjectDocument;
class TSquareGrid;

// A square's place read from its name; ChildRow and ChildCol are -1 for a top-level
// square.
struct TSquareNameParts {
    int Row = 0;
    int Col = 0;
    int ChildRow = -1;
    int ChildCol = -1;
    friend bool operator==(const TSquareNameParts&, const TSquareNameParts&) = default;
};

class TDataEntryController : public QObject {
public:
    // Makes the views, hidden, as children of the window; they read and write the
    // document once it is open (Open).
    explicit TDataEntryController(QWidget& window);
    ~TDataEntryController() override;

    void Open(TProjectDocument& document);
    void Place(const QRect& area);
    // Shown, with the table's page in front.
    void ShowTablePage();
    void Hide();
    bool Visible() const;
    // Makes the record of the named square the table's current one, when there is one,
    // and gives the table the focus.
    void LocateSquare(const std::string& squareName);
    // The table's current record, if any.
    TKDMPtr<IKDMRecord> CurrentRecord() const;

    // The matrix in view shows the node values the edit changed.
    void GridChanged(const TGridChange& change);

    // Sizes and heads both matrices for a grid of cols x rows squares.
    void SetupMatrices(int cols, int rows);
    // The natural or design elevations of every square into their matrix.
    void FillMatrix(TSquareGrid& grid, bool natural);
    // The field's place in the list of fields whose change needs a recomputation.
    static int FieldIndex(const std::string& fieldName);
    // None for a name that is not a square's or a child square's.
    static std::optional<TSquareNameParts> ParseSquareName(const std::string& name);
    // Fills the table view with the project's squares, once; the views and the export of
    // the table call it before they read the table.
    void OpenSquareTable();
    void frmGridInDataggSquareDataKeyPress(char& key);
    void frmGridInDatasgNatureGridKeyPress(char& key);
    void frmGridInDatasgDesignGridKeyPress(char& key);
    void frmGridInDatasgNatureGridSetEditText(int col, int row, const QString& value);
    void frmGridInDatasgDesignGridSetEditText(int col, int row, const QString& value);
    void frmGridInDataggSquareDataQueryEditHide(QString& text, IKDMRecord* record,
                                                IKDMField* field);
    // Stores what a cell editor of the table still holds, as Enter would, and checks the
    // text of a node matrix's editor. False, with the usual message and the editor kept
    // open with the focus, when the text is refused: the command that asked must not go on.
    bool CommitEdits();
    // A block of numbers from the clipboard, tab- or comma-separated, from the given cell
    // on: checked whole first, then written as one command; nothing is written, and the
    // message says why, when any value or place is wrong.
    void PasteIntoMatrix(int col, int row, const QString& text, bool natural);
    void PasteIntoTable(const QModelIndex& at, const QString& text);
    void frmGridInDatatstMatrixInNatrualHShow();
    void frmGridInDatatstMatrixInDesignHShow();

    QWidget* pnlParent;  // holds the data-entry views
    TFrame1* frmGridInData;
    // The records of the table view; made when the table is first needed.
    TKDMDBDataSource* dsSquareAndChildSquare = nullptr;

private:
    void ConnectDataViews();
    TSquareGrid& Grid() const;
    // The node value matrix cell (j, i) shows: the copy its squares would leave there
    // written one after another in row-major order, corners A to D.
    static QString NodeText(const TSquareGrid& grid, int i, int j, bool natural);
    // The matrix of the page in front, if one is; natural tells which.
    TStringGrid* MatrixInView(bool& natural) const;
    // A node value typed into a matrix cell, once the text is a number.
    void MatrixWrite(int col, int row, const QString& value, bool natural);

    QWidget& Window;
    TProjectDocument* Project = nullptr;

public:
    // Runs an edit as a command of the window's undo stack; false when it was refused.
    TRunEdit RunEdit;
};

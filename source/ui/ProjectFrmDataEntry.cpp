// The project window's data-entry views: the table of squares, the two matrices of node
// elevations, the switch between them and the drawing, and the square dialog.
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ApplicationError.h"
#include "CheckIllegalChar.h"
#include "GraphiInputFrm.h"
#include "GridInDataFrame.h"
#include "KDMDBDataSource.h"
#include "KDMDBGrid.h"
#include "KDMEngineUtils.h"
#include "ProjectFrm.h"
#include "Render.h"
#include "SingleSquare.h"
#include "SquareGrid.h"
#include "SquareGridGraphicData.h"
#include "SquareNames.h"
#include "StringGrid.h"
#include "UserPrompts.h"

namespace {

// Node cells of the elevation matrices.
constexpr int MatrixColWidth = 60;
// Every cell of both matrices, header row and column included, gets this size from SetupMatrices.
constexpr int MatrixRowHeight = 23;

}  // namespace

// The frame fills pnlParent with no margins, and its handlers are connected once, here.
void TProjectForm::BuildDataViews()
{
    frmGridInData = new TFrame1(pnlParent);
    auto* layout = new QVBoxLayout(pnlParent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frmGridInData);
    ConnectDataViews();
}

// Key presses in the table and in both matrices are filtered to signed decimals. Cell writes and
// the table's edit-hide query run through RunCommand. Each time a matrix tab becomes current, that
// matrix is filled again from the grid; the table tab fills nothing here.
void TProjectForm::ConnectDataViews()
{
    TFrame1& frame = *frmGridInData;
    frame.sgNatureGrid->OnKeyPress = [this](char& key) { frmGridInDatasgNatureGridKeyPress(key); };
    frame.sgDesignGrid->OnKeyPress = [this](char& key) { frmGridInDatasgDesignGridKeyPress(key); };
    frame.sgNatureGrid->OnSetEditText = [this](int col, int row, const QString& value) {
        RunCommand(this, [&] { frmGridInDatasgNatureGridSetEditText(col, row, value); });
    };
    frame.sgDesignGrid->OnSetEditText = [this](int col, int row, const QString& value) {
        RunCommand(this, [&] { frmGridInDatasgDesignGridSetEditText(col, row, value); });
    };
    frame.ggSquareData->OnKeyPress = [this](QKeyEvent&, char& key) {
        frmGridInDataggSquareDataKeyPress(key);
    };
    frame.ggSquareData->OnQueryEditHide = [this](QString& text, IKDMRecord* record,
                                                 IKDMField* field) {
        RunCommand(this, [&] { frmGridInDataggSquareDataQueryEditHide(text, record, field); });
    };
    connect(frame.pgcGridInData, &QTabWidget::currentChanged, this, [this](int index) {
        RunCommand(this, [this, index] {
            if (index == TFrame1::NaturalTab)
                frmGridInDatatstMatrixInNatrualHShow();
            else if (index == TFrame1::DesignTab)
                frmGridInDatatstMatrixInDesignHShow();
        });
    });
}

// Later calls return at once, so the data source and the table settings are set up only once per
// window.
void TProjectForm::OpenSquareTable()
{
    // Made when first needed: a site of a million squares opens without paying for it.
    if (dsSquareAndChildSquare)
        return;
    TSquareGrid& grid = Grid();
    dsSquareAndChildSquare = new TKDMDBDataSource(grid.SquareTable(), grid.ChildSquareTable(),
                                                  grid.ProjectTable(), this);
    TKDMDBGrid& table = *frmGridInData->ggSquareData;
    table.OnEditError = [this](const QString& message) { ShowMessage(message, this); };
    try {
        table.LoadSettings(QString::fromStdString(ProgramFile(GridSettingsFileName)));
    } catch (const EKDMException& error) {
        // The project is still usable: the table then shows every field of a square.
        table.ApplySettings(TKDMGridSettings::ForTable(*grid.SquareTable()));
        ShowMessage(QString::fromStdString(error.what()), this);
    }
    table.SetDataSource(dsSquareAndChildSquare);
}

// Row 0 and column 0 hold the node numbers, and the nodes take the rest. Example: cols 3, rows 2
// gives a 5 by 4 grid, with column headers 1 to 4 and row headers 1 to 3.
void TProjectForm::SetupMatrices(int cols, int rows)
{
    for (TStringGrid* matrix : {frmGridInData->sgNatureGrid, frmGridInData->sgDesignGrid}) {
        matrix->SetSize(cols + 2, rows + 2);
        matrix->SetCellSize(MatrixColWidth, MatrixRowHeight);
        for (int c = 1; c <= cols + 1; ++c) matrix->SetCells(c, 0, QString::number(c));
        for (int r = 1; r <= rows + 1; ++r) matrix->SetCells(0, r, QString::number(r));
    }
}

// Example for rows 2, cols 3: node (1, 1) reads A of square (1, 1); node (1, 4) reads B of square
// (1, 3); node (3, 2) reads D of square (2, 2); node (3, 4) reads C of square (2, 3). SetCells
// takes the column first, so node j goes in column j and node i in row i.
void TProjectForm::FillMatrix(TSquareGrid& grid, bool natural)
{
    // Each node shows the copy its squares would leave there written one after another
    // in row-major order, corners A to D: A of (i, j) inside and on the top and left
    // edges, B of (i, K) on the right edge, D of (R, j) at the bottom, C of (R, K) in the
    // last corner. Reading only that copy keeps a large site quick to show.
    TStringGrid& matrix = natural ? *frmGridInData->sgNatureGrid : *frmGridInData->sgDesignGrid;
    const int rows = grid.RowCount();
    const int cols = grid.ColCount();
    matrix.BeginFill();
    for (int i = 1; i <= rows + 1; ++i) {
        for (int j = 1; j <= cols + 1; ++j) {
            const TSingleSquare* square = grid.SquareAt(std::min(i, rows), std::min(j, cols));
            const TCorner corner = i <= rows ? (j <= cols ? cnA : cnB) : (j <= cols ? cnD : cnC);
            std::string text = natural ? square->NaturalH(corner) : square->DesignH(corner);
            matrix.SetCells(j, i, QString::fromStdString(text));
        }
    }
    matrix.EndFill();
}

// The position tells QueryEditHide which corner a field is: only 0 to 3 are written.
int TProjectForm::FieldIndex(const std::string& fieldName)
{
    return RecomputePosition(fieldName);
}

// Child row and column stay -1 unless the name has a positive child row. -1 is also what
// ShowSquareDialog passes to SquareOrChild for a top-level square.
std::optional<TSquareNameParts> TProjectForm::ParseSquareName(const std::string& name)
{
    auto address = ::ParseSquareName(name);
    if (!address)
        return std::nullopt;
    TSquareNameParts parts{address->Row, address->Col, -1, -1};
    if (address->ChildRow > 0) {
        parts.ChildRow = address->ChildRow;
        parts.ChildCol = address->ChildCol;
    }
    return parts;
}

void TProjectForm::frmGridInDataggSquareDataKeyPress(char& key)
{
    FilterSignedDecimal(key);
}

void TProjectForm::frmGridInDatasgNatureGridKeyPress(char& key)
{
    FilterSignedDecimal(key);
}

void TProjectForm::frmGridInDatasgDesignGridKeyPress(char& key)
{
    FilterSignedDecimal(key);
}

void TProjectForm::frmGridInDatasgNatureGridSetEditText(int col, int row, const QString& value)
{
    MatrixWrite(col, row, value, true);
}

void TProjectForm::frmGridInDatasgDesignGridSetEditText(int col, int row, const QString& value)
{
    MatrixWrite(col, row, value, false);
}

// Refused text leaves the matrix and the grid untouched. The matrix column and row go straight to
// the grid as node column and row, because the node numbers start at 1 after the header.
void TProjectForm::MatrixWrite(int col, int row, const QString& value, bool natural)
{
    if (!CheckFloatText(value, this))
        return;
    // The up to four copies of the node are written first, then recomputed once.
    TGridChangeDispatcher::TBatch batch(Project->Dispatcher());
    std::string text = value.trimmed().toStdString();
    if (natural)
        Grid().SetNodeNatural(row, col, text);
    else
        Grid().SetNodeDesign(row, col, text);
}

// A refused number puts the field's stored text back into the editor. A name that does not parse,
// a square that is not found or a field position outside 0 to 3 leaves the grid alone. Otherwise
// the position is cast straight to TCorner and written as that corner's natural elevation inside a
// batch.
void TProjectForm::frmGridInDataggSquareDataQueryEditHide(QString& text, IKDMRecord* record,
                                                          IKDMField* field)
{
    if (!record || !field)
        return;
    // Switches and lists arrive as their item texts; only numbers are checked.
    const TKDMFieldInfo& info = field->Info();
    if (info.Kind == fkEnum || info.DataType == dtBoolean)
        return;
    if (!CheckFloatText(text, this)) {
        text = QString::fromStdString(field->AsString());
        return;
    }
    std::string name = record->FieldByName("Name")->AsString();
    const int index = FieldIndex(field->Info().Name);
    if (index < 0 || index > 3)
        return;
    auto parts = ParseSquareName(name);
    if (!parts)
        return;
    TSquareBase* square =
        Grid().SquareOrChild(parts->Row, parts->Col, parts->ChildRow, parts->ChildCol);
    if (!square)
        return;
    TGridChangeDispatcher::TBatch batch(Project->Dispatcher());
    square->SetNaturalH(static_cast<TCorner>(index), text.trimmed().toStdString());
}

void TProjectForm::frmGridInDatatstMatrixInNatrualHShow()
{
    FillMatrix(Grid(), true);
}

void TProjectForm::frmGridInDatatstMatrixInDesignHShow()
{
    FillMatrix(Grid(), false);
}

// A selected cell whose parent is not the root is a child square, named from its parent's row and
// column and its own, and looked up in the child table. Otherwise the cell's square is used, or
// square (1, 1) when nothing is selected. The table then gets the focus.
void TProjectForm::ShowTableView()
{
    OpenSquareTable();
    TSquareGrid& grid = Grid();
    TKDMPtr<IKDMRecord> record;
    TSquareGraphic* cell = Renderer ? Renderer->Selection() : nullptr;
    if (cell && cell->ParentCell && cell->ParentCell != &Renderer->Root()) {
        const TSquareGraphic& parent = *cell->ParentCell;
        CurSquareName =
            ChildSquareName(parent.CellRow, parent.CellCol, cell->CellRow, cell->CellCol);
        record = grid.ChildSquareTable()->FindRecord("Name", CurSquareName);
    } else {
        CurSquareName = cell ? SquareName(cell->CellRow, cell->CellCol) : SquareName(1, 1);
        record = grid.SquareTable()->FindRecord("Name", CurSquareName);
    }
    dcGraphic->setVisible(false);
    GraphicArea->setVisible(false);
    pnlParent->setVisible(true);
    frmGridInData->setVisible(true);
    frmGridInData->pgcGridInData->setCurrentIndex(TFrame1::TableTab);
    PlaceViews();
    if (record) {
        if (auto field = record->FindField("Name"))
            frmGridInData->ggSquareData->LocateField(field.Get());
    }
    frmGridInData->ggSquareData->setFocus();
}

void TProjectForm::ShowGraphicView()
{
    TKDMPtr<IKDMRecord> record = frmGridInData->ggSquareData->CurrentRecord();
    if (record && Renderer) {
        CurSquareName = record->FieldByName("Name")->AsString();
        // Only names containing "FG" are selected in the drawing. A square-table row whose
        // ChildRow is 2 or more selects that square's child (1, 1); any other row selects the
        // parsed name, with -1 child parts for a top square.
        if (CurSquareName.find("FG") != std::string::npos) {
            if (auto parts = ParseSquareName(CurSquareName)) {
                auto childRow = record->FindField("ChildRow");
                const bool isSquare = record->Table().Get() == Grid().SquareTable();
                if (isSquare && childRow && childRow->AsInteger() >= 2)
                    Renderer->SelectSquare(parts->Row, parts->Col, 1, 1);
                else
                    Renderer->SelectSquare(parts->Row, parts->Col, parts->ChildRow,
                                           parts->ChildCol);
            }
        }
    }
    pnlParent->setVisible(false);
    dcGraphic->setVisible(true);
    GraphicArea->setVisible(true);
    PlaceViews();
    GraphicArea->update();
}

// The root cell has no parent and is skipped. A cell directly under the root is a top square, and
// any deeper cell is a child of its parent. The dialog opens only when the grid has that square.
void TProjectForm::ShowSquareDialog()
{
    TSquareGraphic* cell = Renderer ? Renderer->Selection() : nullptr;
    if (!cell || !cell->ParentCell)
        return;
    int row = cell->CellRow, col = cell->CellCol, childRow = -1, childCol = -1;
    if (cell->ParentCell != &Renderer->Root()) {
        row = cell->ParentCell->CellRow;
        col = cell->ParentCell->CellCol;
        childRow = cell->CellRow;
        childCol = cell->CellCol;
    }
    if (!Grid().SquareOrChild(row, col, childRow, childCol))
        return;
    TGraphicInDataForm dialog(this, Grid(), row, col, childRow, childCol,
                              [this](int code) { OnDialogNavigate(code); });
    UserPrompts().ExecDialog(dialog);
}

// Steps among the selected cell's siblings: 1 and -1 move by one, 2 goes to the last sibling and
// -2 to the first. Example: 4 siblings with CellIndex 1 gives 4 - 1 - 1 = 2 steps for code 2,
// reaching index 3, and -1 step for code -2, reaching index 0. Any other code returns without a
// repaint.
void TProjectForm::OnDialogNavigate(int code)
{
    TSquareGraphic* cell = Renderer ? Renderer->Selection() : nullptr;
    if (!cell || !cell->ParentCell)
        return;
    const int count = static_cast<int>(cell->ParentCell->Cells.size());
    switch (code) {
        case 1:
            Renderer->StepSelection(1);
            break;
        case -1:
            Renderer->StepSelection(-1);
            break;
        case 2:
            Renderer->StepSelection(count - cell->CellIndex - 1);
            break;
        case -2:
            Renderer->StepSelection(-cell->CellIndex);
            break;
        default:
            return;
    }
    GraphicArea->update();
}

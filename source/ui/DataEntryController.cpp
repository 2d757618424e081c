#include "DataEntryController.h"

#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ApplicationError.h"
#include "CheckIllegalChar.h"
#include "EditCommands.h"
#include "GridInDataFrame.h"
#include "KDMDBDataSource.h"
#include "KDMDBGrid.h"
#include "KDMEngineUtils.h"
#include "ProjectDocument.h"
#include "SingleSquare.h"
#include "SquareGrid.h"
#include "SquareNames.h"
#include "StringGrid.h"
#include "UserPrompts.h"

namespace {

// Node cells of the elevation matrices.
constexpr int MatrixColWidth = 60;
constexpr int MatrixRowHeight = 23;

}  // namespace

TDataEntryController::TDataEntryController(QWidget& window) : Window(window)
{
    pnlParent = new QWidget(&window);
    pnlParent->setObjectName("pnlParent");
    pnlParent->setAutoFillBackground(true);
    frmGridInData = new TFrame1(pnlParent);
    auto* layout = new QVBoxLayout(pnlParent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frmGridInData);
    ConnectDataViews();
}

TDataEntryController::~TDataEntryController()
{
    // The table view reads its records until it goes; both go before the document.
    delete frmGridInData;
    delete dsSquareAndChildSquare;
}

void TDataEntryController::ConnectDataViews()
{
    TFrame1& frame = *frmGridInData;
    frame.sgNatureGrid->OnKeyPress = [this](char& key) { frmGridInDatasgNatureGridKeyPress(key); };
    frame.sgDesignGrid->OnKeyPress = [this](char& key) { frmGridInDatasgDesignGridKeyPress(key); };
    frame.sgNatureGrid->OnSetEditText = [this](int col, int row, const QString& value) {
        RunCommand(&Window, [&] { frmGridInDatasgNatureGridSetEditText(col, row, value); });
    };
    frame.sgDesignGrid->OnSetEditText = [this](int col, int row, const QString& value) {
        RunCommand(&Window, [&] { frmGridInDatasgDesignGridSetEditText(col, row, value); });
    };
    frame.ggSquareData->OnKeyPress = [this](QKeyEvent&, char& key) {
        frmGridInDataggSquareDataKeyPress(key);
    };
    frame.ggSquareData->OnQueryEditHide = [this](QString& text, IKDMRecord* record,
                                                 IKDMField* field) {
        RunCommand(&Window, [&] { frmGridInDataggSquareDataQueryEditHide(text, record, field); });
    };
    connect(frame.pgcGridInData, &QTabWidget::currentChanged, this, [this](int index) {
        RunCommand(&Window, [this, index] {
            if (index == TFrame1::NaturalTab)
                frmGridInDatatstMatrixInNatrualHShow();
            else if (index == TFrame1::DesignTab)
                frmGridInDatatstMatrixInDesignHShow();
        });
    });
}

void TDataEntryController::Open(TProjectDocument& document)
{
    Project = &document;
    SetupMatrices(Grid().ColCount(), Grid().RowCount());
}

TSquareGrid& TDataEntryController::Grid() const
{
    return Project->Grid();
}

void TDataEntryController::Place(const QRect& area)
{
    pnlParent->setGeometry(area);
    pnlParent->raise();
}

void TDataEntryController::ShowTablePage()
{
    pnlParent->setVisible(true);
    frmGridInData->setVisible(true);
    frmGridInData->pgcGridInData->setCurrentIndex(TFrame1::TableTab);
}

void TDataEntryController::Hide()
{
    pnlParent->setVisible(false);
}

bool TDataEntryController::Visible() const
{
    return !pnlParent->isHidden();
}

void TDataEntryController::LocateSquare(const std::string& squareName)
{
    OpenSquareTable();
    TSquareGrid& grid = Grid();
    TKDMPtr<IKDMRecord> record;
    auto address = ::ParseSquareName(squareName);
    if (address && address->ChildRow > 0)
        record = grid.ChildSquareTable()->FindRecord("Name", squareName);
    else
        record = grid.SquareTable()->FindRecord("Name", squareName);
    if (record) {
        if (auto field = record->FindField("Name"))
            frmGridInData->ggSquareData->LocateField(field.Get());
    }
    frmGridInData->ggSquareData->setFocus();
}

TKDMPtr<IKDMRecord> TDataEntryController::CurrentRecord() const
{
    return frmGridInData->ggSquareData->CurrentRecord();
}

void TDataEntryController::OpenSquareTable()
{
    // Made when first needed: a site of a million squares opens without paying for it.
    if (dsSquareAndChildSquare)
        return;
    TSquareGrid& grid = Grid();
    dsSquareAndChildSquare = new TKDMDBDataSource(grid.SquareTable(), grid.ChildSquareTable(),
                                                  grid.ProjectTable(), this);
    TKDMDBGrid& table = *frmGridInData->ggSquareData;
    table.OnEditError = [this](const QString& message) { ShowMessage(message, &Window); };
    try {
        table.LoadSettings(QString::fromStdString(ProgramFile(GridSettingsFileName)));
    } catch (const EKDMException& error) {
        // The project is still usable: the table then shows every field of a square.
        table.ApplySettings(TKDMGridSettings::ForTable(*grid.SquareTable()));
        ShowMessage(QString::fromStdString(error.what()), &Window);
    }
    // Edits of a square's own fields are commands; a design corner typed here stays
    // with this square alone, as the table always kept it.
    dsSquareAndChildSquare->OnWrite = [this](IKDMRecord& record, IKDMField& field,
                                             const std::string& text) {
        auto input = SquareInputFieldNamed(field.Info().Name);
        auto square = ParseSquareName(record.FieldByName("Name")->AsString());
        if (!input || !square || record.Table()->Name() == "Project")
            return false;
        TSquareValue value{{square->Row, square->Col, std::max(square->ChildRow, 0),
                            std::max(square->ChildCol, 0)},
                           *input, text};
        value.ThisSquareOnly = *input >= sfDesignHA && *input <= sfDesignHD;
        RunEdit(std::make_unique<TSetSquareValues>(std::vector<TSquareValue>{value}));
        return true;
    };
    table.SetDataSource(dsSquareAndChildSquare);
}

void TDataEntryController::SetupMatrices(int cols, int rows)
{
    for (TStringGrid* matrix : {frmGridInData->sgNatureGrid, frmGridInData->sgDesignGrid}) {
        matrix->SetSize(cols + 2, rows + 2);
        matrix->SetCellSize(MatrixColWidth, MatrixRowHeight);
        for (int c = 1; c <= cols + 1; ++c) matrix->SetCells(c, 0, QString::number(c));
        for (int r = 1; r <= rows + 1; ++r) matrix->SetCells(0, r, QString::number(r));
    }
}

void TDataEntryController::FillMatrix(TSquareGrid& grid, bool natural)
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

int TDataEntryController::FieldIndex(const std::string& fieldName)
{
    return RecomputePosition(fieldName);
}

std::optional<TSquareNameParts> TDataEntryController::ParseSquareName(const std::string& name)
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

void TDataEntryController::frmGridInDataggSquareDataKeyPress(char& key)
{
    FilterSignedDecimal(key);
}

void TDataEntryController::frmGridInDatasgNatureGridKeyPress(char& key)
{
    FilterSignedDecimal(key);
}

void TDataEntryController::frmGridInDatasgDesignGridKeyPress(char& key)
{
    FilterSignedDecimal(key);
}

void TDataEntryController::frmGridInDatasgNatureGridSetEditText(int col, int row,
                                                                const QString& value)
{
    MatrixWrite(col, row, value, true);
}

void TDataEntryController::frmGridInDatasgDesignGridSetEditText(int col, int row,
                                                                const QString& value)
{
    MatrixWrite(col, row, value, false);
}

void TDataEntryController::MatrixWrite(int col, int row, const QString& value, bool natural)
{
    if (!CheckFloatText(value, &Window))
        return;
    // The up to four copies of the node are written, then recomputed once.
    RunEdit(std::make_unique<TSetNodeElevations>(
        natural, std::vector<TNodeElevation>{{row, col, value.trimmed().toStdString()}}));
}

void TDataEntryController::frmGridInDataggSquareDataQueryEditHide(QString& text, IKDMRecord* record,
                                                                  IKDMField* field)
{
    if (!record || !field)
        return;
    // Switches and lists arrive as their item texts; only numbers are checked.
    const TKDMFieldInfo& info = field->Info();
    if (info.Kind == fkEnum || info.DataType == dtBoolean)
        return;
    if (!CheckFloatText(text, &Window)) {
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
    RunEdit(std::make_unique<TSetSquareValues>(std::vector<TSquareValue>{
        {SquareAddressOf(*square), static_cast<TSquareField>(sfNaturalHA + index),
         text.trimmed().toStdString()}}));
}

void TDataEntryController::RefreshMatrices()
{
    if (!Project || !Visible())
        return;
    FillMatrix(Grid(), true);
    FillMatrix(Grid(), false);
}

void TDataEntryController::frmGridInDatatstMatrixInNatrualHShow()
{
    FillMatrix(Grid(), true);
}

void TDataEntryController::frmGridInDatatstMatrixInDesignHShow()
{
    FillMatrix(Grid(), false);
}

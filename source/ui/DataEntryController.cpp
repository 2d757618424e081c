#include "DataEntryController.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "ApplicationError.h"
#include "CheckIllegalChar.h"
#include "CornerSurface.h"
#include "EditCommands.h"
#include "ElevationCsv.h"
#include "GridChange.h"
#include "GridInDataFrame.h"
#include "KDMDBDataSource.h"
#include "KDMDBGrid.h"
#include "KDMEngineUtils.h"
#include "KDMSquareStates.h"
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
    frame.sgNatureGrid->OnPaste = [this](int col, int row, const QString& text) {
        RunCommand(&Window, [&] { PasteIntoMatrix(col, row, text, true); });
    };
    frame.sgDesignGrid->OnPaste = [this](int col, int row, const QString& text) {
        RunCommand(&Window, [&] { PasteIntoMatrix(col, row, text, false); });
    };
    frame.ggSquareData->OnPaste = [this](const QModelIndex& at, const QString& text) {
        RunCommand(&Window, [&] { PasteIntoTable(at, text); });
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
    // Elevations a subdivision filled in stay grey, as fallbacks do, until typed over.
    dsSquareAndChildSquare->IsDimmedCell = [](IKDMRecord& record, const std::string& field) {
        return IsInterpolatedField(record, field);
    };
    // An empty design corner shows the design that applies there: the square's H0 or the
    // project's surface at the corner, which a sloped plane makes differ from corner to
    // corner.
    dsSquareAndChildSquare->ComputedFallback =
        [this](IKDMRecord& record, const std::string& field) -> std::optional<std::string> {
        if (field.size() != 8 || field.rfind("DesignH", 0) != 0 || field[7] < 'A' || field[7] > 'D')
            return std::nullopt;
        auto name = ::ParseSquareName(record.FieldByName("Name")->AsString());
        if (!name)
            return std::nullopt;
        const TSquareBase* square =
            Grid().SquareOrChild(name->Row, name->Col, name->ChildRow, name->ChildCol);
        if (!square)
            return std::nullopt;
        return square->DesignH(static_cast<TCorner>(field[7] - 'A'));
    };
    MarkUncomputedSquares(*dsSquareAndChildSquare);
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
        // Refused (its message shown), an open editor keeps the text.
        if (!RunEdit(std::make_unique<TSetSquareValues>(std::vector<TSquareValue>{value})))
            frmGridInData->ggSquareData->RefuseEdit();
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

QString TDataEntryController::NodeText(const TSquareGrid& grid, int i, int j, bool natural)
{
    // A on the top and left edges and inside, B on the right edge, D at the bottom, C in
    // the last corner. Reading only that copy keeps a large site quick to show.
    const int rows = grid.RowCount();
    const int cols = grid.ColCount();
    const TSingleSquare* square = grid.SquareAt(std::min(i, rows), std::min(j, cols));
    const TCorner corner = i <= rows ? (j <= cols ? cnA : cnB) : (j <= cols ? cnD : cnC);
    return QString::fromStdString(natural ? square->NaturalH(corner) : square->DesignH(corner));
}

void TDataEntryController::FillMatrix(TSquareGrid& grid, bool natural)
{
    TStringGrid& matrix = natural ? *frmGridInData->sgNatureGrid : *frmGridInData->sgDesignGrid;
    matrix.BeginFill();
    for (int i = 1; i <= grid.RowCount() + 1; ++i) {
        for (int j = 1; j <= grid.ColCount() + 1; ++j)
            matrix.SetCells(j, i, NodeText(grid, i, j, natural));
    }
    matrix.EndFill();
}

TStringGrid* TDataEntryController::MatrixInView(bool& natural) const
{
    if (!Visible())
        return nullptr;
    const int page = frmGridInData->pgcGridInData->currentIndex();
    natural = page == TFrame1::NaturalTab;
    if (page == TFrame1::NaturalTab)
        return frmGridInData->sgNatureGrid;
    if (page == TFrame1::DesignTab)
        return frmGridInData->sgDesignGrid;
    return nullptr;
}

void TDataEntryController::GridChanged(const TGridChange& change)
{
    // A matrix out of view is filled again when its page comes to the front; the table
    // follows its records by itself.
    bool natural = false;
    TStringGrid* matrix = Project ? MatrixInView(natural) : nullptr;
    if (!matrix)
        return;
    TSquareGrid& grid = Grid();
    // Design elevations left empty show the project's H0.
    if (!natural && change.ProjectFieldChanged("H0")) {
        FillMatrix(grid, false);
        return;
    }
    const unsigned kind = natural ? sckNatural : sckDesign;
    // A change over most of the grid (an import) is quicker read whole.
    if (change.Squares.size() >= static_cast<std::size_t>(grid.RowCount()) * grid.ColCount() / 4) {
        FillMatrix(grid, natural);
        return;
    }
    // The cell being typed into already shows what it wrote.
    const bool editing = matrix->CellEditor() != nullptr;
    matrix->BeginFill();
    for (const TSquareChange& square : change.Squares) {
        if (square.Square.ChildRow != 0 || !(square.Kinds & kind))
            continue;
        for (int i = square.Square.Row; i <= square.Square.Row + 1; ++i) {
            for (int j = square.Square.Col; j <= square.Square.Col + 1; ++j) {
                if (editing && matrix->Col() == j && matrix->Row() == i)
                    continue;
                matrix->SetCells(j, i, NodeText(grid, i, j, natural));
            }
        }
    }
    matrix->EndFill();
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
        frmGridInData->ggSquareData->RefuseEdit();
        return;
    }
    std::string name = record->FieldByName("Name")->AsString();
    const int position = FieldIndex(field->Info().Name);
    if (!NaturalCornerAt(position))
        return;
    auto parts = ParseSquareName(name);
    if (!parts)
        return;
    TSquareBase* square =
        Grid().SquareOrChild(parts->Row, parts->Col, parts->ChildRow, parts->ChildCol);
    if (!square)
        return;
    // Refused (its message shown), the text is not written another way: the editor keeps it.
    if (!RunEdit(std::make_unique<TSetSquareValues>(std::vector<TSquareValue>{
            {SquareAddressOf(*square), RecomputeList[static_cast<std::size_t>(position)],
             text.trimmed().toStdString()}})))
        frmGridInData->ggSquareData->RefuseEdit();
}

bool TDataEntryController::CommitEdits()
{
    if (!frmGridInData->ggSquareData->CommitEdit())
        return false;
    for (TStringGrid* matrix : {frmGridInData->sgNatureGrid, frmGridInData->sgDesignGrid}) {
        // A matrix writes each number as it is typed; what is left to check is a text
        // that never became one ("-", "1.-").
        auto* editor = qobject_cast<QLineEdit*>(matrix->CellEditor());
        if (editor && !CheckFloatText(editor->text(), &Window)) {
            frmGridInData->pgcGridInData->setCurrentIndex(
                matrix == frmGridInData->sgNatureGrid ? TFrame1::NaturalTab : TFrame1::DesignTab);
            editor->setFocus();
            return false;
        }
    }
    return true;
}

namespace {

// What the clipboard holds, as a block of values; none, with the message shown, when it is
// not one.
std::optional<TElevationMatrix> PastedBlock(const QString& text, QWidget* parent)
{
    try {
        return ParseElevationBlock(text.toStdString());
    } catch (const EElevationCsv& error) {
        ShowMessage(QStringLiteral("粘贴的内容不是一块数字，未写入任何值：\n") +
                        QString::fromStdString(error.what()),
                    parent);
        return std::nullopt;
    }
}

QString BlockSize(const TElevationMatrix& block)
{
    return QStringLiteral("%1 行 %2 列").arg(block.size()).arg(block.front().size());
}

}  // namespace

void TDataEntryController::PasteIntoMatrix(int col, int row, const QString& text, bool natural)
{
    auto block = PastedBlock(text, &Window);
    if (!block)
        return;
    const long long rows = Grid().RowCount() + 1LL, cols = Grid().ColCount() + 1LL;
    if (row < 1 || col < 1 || row - 1 + static_cast<long long>(block->size()) > rows ||
        col - 1 + static_cast<long long>(block->front().size()) > cols) {
        ShowMessage(QStringLiteral("粘贴的 %1 从第 %2 行第 %3 列起超出了矩阵（%4 行 %5 列），"
                                   "未写入任何值。")
                        .arg(BlockSize(*block))
                        .arg(row)
                        .arg(col)
                        .arg(rows)
                        .arg(cols),
                    &Window);
        return;
    }
    std::vector<TNodeElevation> nodes;
    nodes.reserve(block->size() * block->front().size());
    for (std::size_t r = 0; r < block->size(); ++r) {
        for (std::size_t c = 0; c < (*block)[r].size(); ++c)
            nodes.push_back({row + static_cast<int>(r), col + static_cast<int>(c), (*block)[r][c]});
    }
    // One command: one step of the history for the whole block.
    RunEdit(std::make_unique<TSetNodeElevations>(natural, nodes));
}

void TDataEntryController::PasteIntoTable(const QModelIndex& at, const QString& text)
{
    auto block = PastedBlock(text, &Window);
    if (!block)
        return;
    TKDMDBGrid& table = *frmGridInData->ggSquareData;
    TKDMDBDataSource& source = *dsSquareAndChildSquare;
    auto refuse = [&](int column) {
        ShowMessage(QStringLiteral("粘贴的 %1 落到了不能输入数字的列“%2”，未写入任何值。")
                        .arg(BlockSize(*block))
                        .arg(source.headerData(column, Qt::Horizontal).toString()),
                    &Window);
    };
    // Every cell the block covers, row by row as the table shows them, checked before any
    // is written; then one command writes them all, as typing them one by one would: a
    // natural elevation through its square, so that its node follows, a design elevation
    // for this square alone.
    std::vector<TSquareValue> values;
    QModelIndex rowStart = at;
    for (const auto& line : *block) {
        if (!rowStart.isValid() || source.IsTotalRow(rowStart)) {
            ShowMessage(QStringLiteral("粘贴的 %1 超出了表格的最后一行，未写入任何值。")
                            .arg(BlockSize(*block)),
                        &Window);
            return;
        }
        for (std::size_t c = 0; c < line.size(); ++c) {
            const int column = at.column() + static_cast<int>(c);
            QModelIndex cell = rowStart.siblingAtColumn(column);
            const bool number = cell.isValid() && !source.IsColumnReadOnly(column) &&
                                (source.flags(cell) & Qt::ItemIsEditable) &&
                                source.EditItems(column).isEmpty();
            auto record = number ? source.RecordAt(cell) : TKDMPtr<IKDMRecord>();
            auto field = number ? source.FieldAt(cell) : TKDMPtr<IKDMField>();
            auto input = field ? SquareInputFieldNamed(field->Info().Name) : std::nullopt;
            auto square = record && record->Table()->Name() != "Project"
                              ? ParseSquareName(record->FieldByName("Name")->AsString())
                              : std::nullopt;
            if (!input || !square) {
                refuse(column);
                return;
            }
            TSquareValue value{{square->Row, square->Col, std::max(square->ChildRow, 0),
                                std::max(square->ChildCol, 0)},
                               *input,
                               line[c]};
            value.ThisSquareOnly = *input >= sfDesignHA && *input <= sfDesignHD;
            values.push_back(std::move(value));
        }
        rowStart = table.indexBelow(rowStart);
    }
    RunEdit(std::make_unique<TSetSquareValues>(std::move(values)));
}

void TDataEntryController::frmGridInDatatstMatrixInNatrualHShow()
{
    FillMatrix(Grid(), true);
}

void TDataEntryController::frmGridInDatatstMatrixInDesignHShow()
{
    FillMatrix(Grid(), false);
}

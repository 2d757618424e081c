/*
 * Builds and runs the square dialog for one square or child square: corner elevations, design
 * heights, extra volumes, soil type and switches, with steps through the grid or through one
 * square's children. The constructor reads the square at the given position, builds the widgets
 * and fills them; every step repeats the read, the fill and the button update. An event filter on
 * each edit tracks one entered edit at a time. It runs that edit's exit handler when focus moves
 * to another control of the dialog, or when a step or closing flushes it. Each exit handler checks
 * the text and hands the value to Write, which goes through EditSquare when it is set and straight
 * to the square otherwise.
 */
#include "GraphiInputFrm.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "ActionIcons.h"
#include "BlankText.h"
#include "CheckIllegalChar.h"
#include "ChildSquare.h"
#include "DecimalText.h"
#include "DialogFrame.h"
#include "SingleSquare.h"
#include "SquareGrid.h"
#include "UserPrompts.h"

namespace {

// Background of the square panel.
const QColor SkyBlue(0xA6, 0xCA, 0xF0);
// Colour of the corner letters and of the captions above the elevation edits.
const QColor CaptionGrey(0x80, 0x80, 0x80);

// Converts between QString and the UTF-8 std::string used by the square records and the text
// helpers.
QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

// Blankness is judged by IsBlankText on the UTF-8 form, so every blank check in the dialog follows
// the same rule.
bool IsBlank(const QString& text)
{
    return IsBlankText(Utf8(text));
}

// Formats a number with FormatGeneral for display in an edit.
QString General(double value)
{
    return Text(FormatGeneral(value));
}

// The square in the middle of the elevations, lettered at its corners like the drawing.
class TSquarePanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the whole panel, then draws A, B, C and D clockwise from the top left. The letters are
    // inset 6 pixels from the sides and 2 from the top and bottom, and the edits beside the panel
    // are placed to match these corners.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), SkyBlue);
        QFont font = p.font();
        font.setPixelSize(26);
        font.setBold(true);
        p.setFont(font);
        p.setPen(CaptionGrey);
        const QRect inner = rect().adjusted(6, 2, -6, -2);
        p.drawText(inner, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("A"));
        p.drawText(inner, Qt::AlignRight | Qt::AlignTop, QStringLiteral("B"));
        p.drawText(inner, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("C"));
        p.drawText(inner, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("D"));
    }
};

// Sets only the WindowText role, so the label keeps the rest of its inherited palette.
QLabel* GreyCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, CaptionGrey);
    label->setPalette(palette);
    return label;
}

// Every elevation edit accepts signed decimal keys only and has the same fixed width, so the
// corner columns line up.
QLineEdit* ElevationEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    InstallKeyFilter(edit, TKeyFilter::SignedDecimal);
    edit->setFixedWidth(104);
    return edit;
}

// The two edits beside one corner of the panel: natural above, design below.
QVBoxLayout* CornerEdits(QLineEdit* natural, QLineEdit* design, QWidget* parent)
{
    auto* layout = new QVBoxLayout;
    layout->setSpacing(2);
    layout->addWidget(GreyCaption(QStringLiteral("自然标高"), parent));
    layout->addWidget(natural);
    layout->addSpacing(4);
    layout->addWidget(GreyCaption(QStringLiteral("设计标高"), parent));
    layout->addWidget(design);
    return layout;
}

// The stretch pushes the top corner's edits up and the bottom corner's edits down, beside the
// panel's corner letters.
QVBoxLayout* CornerColumn(QVBoxLayout* top, QVBoxLayout* bottom)
{
    auto* column = new QVBoxLayout;
    column->addLayout(top);
    column->addStretch();
    column->addLayout(bottom);
    return column;
}

QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// CurChildCol is forced to -1 whenever childRow is -1, so ChildMode depends on CurChildRow alone.
// ReadCurSquare runs before any widget is built, so a missing square throws before the form
// exists. ShowCurSquare and UpdateStepButtons need the widgets and actions that BuildForm and
// BindActions create.
TGraphicInDataForm::TGraphicInDataForm(QWidget* owner, TSquareGrid& grid, int row, int col,
                                       int childRow, int childCol,
                                       std::function<void(int code)> onNavigate)
    : QDialog(owner),
      Grid(grid),
      CurRow(row),
      CurCol(col),
      CurChildRow(childRow),
      CurChildCol(childRow == -1 ? -1 : childCol),
      OnNavigate(std::move(onNavigate))
{
    ReadCurSquare();
    BuildForm();
    BindActions();
    ShowCurSquare();
    UpdateStepButtons();
}

void TGraphicInDataForm::BuildForm()
{
    setWindowTitle(QStringLiteral("方格计算参数设置"));

    // Only the eight corner edits are created here; the ninth, edtDesignH, sits inside the panel
    // and is created by BuildSquarePanel below.
    edtNatrualHA = ElevationEdit(this);
    edtNaturalHB = ElevationEdit(this);
    edtNatrualHC = ElevationEdit(this);
    edtNaturalHD = ElevationEdit(this);
    edtDesignHA = ElevationEdit(this);
    edtDesignHB = ElevationEdit(this);
    edtDesignHC = ElevationEdit(this);
    edtDesignHD = ElevationEdit(this);

    auto* elevations = new QGroupBox(QStringLiteral("设置自然标高及设计标高"), this);
    auto* square = new QHBoxLayout(elevations);
    // The left column holds corner A above D and the right column B above C, matching the letters
    // the panel paints; the panel gets the stretch.
    square->addLayout(CornerColumn(CornerEdits(edtNatrualHA, edtDesignHA, elevations),
                                   CornerEdits(edtNaturalHD, edtDesignHD, elevations)));
    square->addWidget(BuildSquarePanel(), 1);
    square->addLayout(CornerColumn(CornerEdits(edtNaturalHB, edtDesignHB, elevations),
                                   CornerEdits(edtNatrualHC, edtDesignHC, elevations)));

    edtExtraExcavation = new QLineEdit(this);
    edtExtraFilling = new QLineEdit(this);
    // The extra volumes take the same signed decimal keys as the elevations, with a slightly wider
    // field.
    for (QLineEdit* edit : {edtExtraExcavation, edtExtraFilling}) {
        InstallKeyFilter(edit, TKeyFilter::SignedDecimal);
        edit->setFixedWidth(110);
    }
    cbTypeOfEarth = new QComboBox(this);
    // The item order is the soil index: ShowCurSquare selects by SoilComposition and
    // cbTypeOfEarthSelect writes currentIndex back, so reordering the items changes the stored
    // values.
    cbTypeOfEarth->addItems({QStringLiteral("土方"), QStringLiteral("松次石"),
                             QStringLiteral("普坚石"), QStringLiteral("淤泥")});
    CheckBoxIsCal = new QCheckBox(QStringLiteral("本方格计算"), this);
    CheckBoxPartCal = new QCheckBox(QStringLiteral("只按其他挖填量计算"), this);

    auto* others = new QGroupBox(QStringLiteral("设置其它计算参数"), this);
    auto* othersGrid = new QGridLayout(others);
    othersGrid->addWidget(BuddyLabel(QStringLiteral("其它挖方量："), edtExtraExcavation, others), 0,
                          0);
    othersGrid->addWidget(edtExtraExcavation, 0, 1);
    othersGrid->addWidget(BuddyLabel(QStringLiteral("其它填方量："), edtExtraFilling, others), 0,
                          2);
    othersGrid->addWidget(edtExtraFilling, 0, 3);
    othersGrid->addWidget(BuddyLabel(QStringLiteral("土质类型："), cbTypeOfEarth, others), 1, 0);
    othersGrid->addWidget(cbTypeOfEarth, 1, 1);
    othersGrid->addWidget(CheckBoxIsCal, 2, 0, 1, 2);
    othersGrid->addWidget(CheckBoxPartCal, 2, 2, 1, 2);
    othersGrid->setColumnStretch(4, 1);

    acFirst = new QAction(ActionIcon(TActionIcon::First), QStringLiteral("第一个方格"), this);
    acPre = new QAction(ActionIcon(TActionIcon::Previous), QStringLiteral("上一个方格"), this);
    acNext = new QAction(ActionIcon(TActionIcon::Next), QStringLiteral("下一个方格"), this);
    acLast = new QAction(ActionIcon(TActionIcon::Last), QStringLiteral("最后一个方格"), this);
    acClose = new QAction(ActionIcon(TActionIcon::Confirm), QStringLiteral("确定"), this);
    auto* toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar->setIconSize(QSize(24, 24));
    for (QAction* action : {acFirst, acPre, acNext, acLast, acClose}) {
        action->setToolTip(action->text());
        toolBar->addAction(action);
    }
    // Each action added to the tool bar gets a tool button; the buttons are kept so that StepTo
    // and acCloseExecute can give them the focus.
    auto button = [toolBar](QAction* action) {
        return static_cast<QToolButton*>(toolBar->widgetForAction(action));
    };
    TBXButtonFirst = button(acFirst);
    TBXButtonPre = button(acPre);
    TBXButtonNext = button(acNext);
    TBXButtonLast = button(acLast);
    btnOk = button(acClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(elevations, 1);
    layout->addWidget(others);
    layout->addWidget(toolBar);

    // Tab moves through natural A to D, then design A to D, then the panel's design height and the
    // other parameters.
    QWidget::setTabOrder(edtNatrualHA, edtNaturalHB);
    QWidget::setTabOrder(edtNaturalHB, edtNatrualHC);
    QWidget::setTabOrder(edtNatrualHC, edtNaturalHD);
    QWidget::setTabOrder(edtNaturalHD, edtDesignHA);
    QWidget::setTabOrder(edtDesignHA, edtDesignHB);
    QWidget::setTabOrder(edtDesignHB, edtDesignHC);
    QWidget::setTabOrder(edtDesignHC, edtDesignHD);
    // edtDesignH already exists here because BuildSquarePanel ran while the layout above was
    // built.
    QWidget::setTabOrder(edtDesignHD, edtDesignH);
    QWidget::setTabOrder(edtDesignH, edtExtraExcavation);
    QWidget::setTabOrder(edtExtraExcavation, edtExtraFilling);
    QWidget::setTabOrder(edtExtraFilling, cbTypeOfEarth);
    QWidget::setTabOrder(cbTypeOfEarth, CheckBoxIsCal);
    QWidget::setTabOrder(CheckBoxIsCal, CheckBoxPartCal);

    SetFixedDialogFrame(*this);
    // The size is the form's own, not the layout's.
    layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    setFixedSize(466, 409);

    // Pairs each watched edit with its enter and exit handlers. This table is the only route from
    // a focus event to a handler, so an edit left out of it never writes its value.
    EditHandlers = {
        {edtNatrualHA, &TGraphicInDataForm::edtNatrualHAEnter,
         &TGraphicInDataForm::edtNatrualHAExit},
        {edtNaturalHB, &TGraphicInDataForm::edtNaturalHBEnter,
         &TGraphicInDataForm::edtNaturalHBExit},
        {edtNatrualHC, &TGraphicInDataForm::edtNatrualHCEnter,
         &TGraphicInDataForm::edtNatrualHCExit},
        {edtNaturalHD, &TGraphicInDataForm::edtNaturalHDEnter,
         &TGraphicInDataForm::edtNaturalHDExit},
        {edtDesignHA, &TGraphicInDataForm::edtDesignHAEnter, &TGraphicInDataForm::edtDesignHAExit},
        {edtDesignHB, &TGraphicInDataForm::edtDesignHBEnter, &TGraphicInDataForm::edtDesignHBExit},
        {edtDesignHC, &TGraphicInDataForm::edtDesignHCEnter, &TGraphicInDataForm::edtDesignHCExit},
        {edtDesignHD, &TGraphicInDataForm::edtDesignHDEnter, &TGraphicInDataForm::edtDesignHDExit},
        {edtDesignH, &TGraphicInDataForm::edtDesignHEnter, &TGraphicInDataForm::edtDesignHExit},
        {edtExtraExcavation, &TGraphicInDataForm::edtExtraExcavationEnter,
         &TGraphicInDataForm::edtExtraExcavationExit},
        {edtExtraFilling, &TGraphicInDataForm::edtExtraFillingEnter,
         &TGraphicInDataForm::edtExtraFillingExit},
    };
    // The dialog filters the edits' events itself; see eventFilter.
    for (const TEditHandlers& handlers : EditHandlers) handlers.Edit->installEventFilter(this);
}

// The panel's layout centres the square's name and the design height edit between stretches.
// Margins of 36 above and below keep them clear of the corner letters.
QWidget* TGraphicInDataForm::BuildSquarePanel()
{
    auto* panel = new TSquarePanel(this);
    lblSquareName = new QLabel(panel);
    lblSquareName->setAlignment(Qt::AlignCenter);
    QFont bold = lblSquareName->font();
    bold.setBold(true);
    lblSquareName->setFont(bold);
    edtDesignH = ElevationEdit(panel);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(18, 36, 18, 36);
    layout->addStretch();
    layout->addWidget(lblSquareName);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("设计标高"), panel), 0, Qt::AlignHCenter);
    layout->addWidget(edtDesignH, 0, Qt::AlignHCenter);
    layout->addStretch();
    return panel;
}

void TGraphicInDataForm::BindActions()
{
    connect(acFirst, &QAction::triggered, this, &TGraphicInDataForm::acFirstExecute);
    connect(acPre, &QAction::triggered, this, &TGraphicInDataForm::acPreExecute);
    connect(acNext, &QAction::triggered, this, &TGraphicInDataForm::acNextExecute);
    connect(acLast, &QAction::triggered, this, &TGraphicInDataForm::acLastExecute);
    connect(acClose, &QAction::triggered, this, &TGraphicInDataForm::acCloseExecute);
    // Only the user's choices write; filling the controls from a square does not.
    connect(cbTypeOfEarth, &QComboBox::activated, this, &TGraphicInDataForm::cbTypeOfEarthSelect);
    connect(CheckBoxIsCal, &QCheckBox::clicked, this, &TGraphicInDataForm::acIsCalExecute);
    connect(CheckBoxPartCal, &QCheckBox::clicked, this, &TGraphicInDataForm::acPartCalExecute);
}

// Resolves CurSquare from the current position: the top-level square, or in child mode its child.
// When either lookup yields null, CurSquare is left null and std::invalid_argument is thrown.
void TGraphicInDataForm::ReadCurSquare()
{
    TSingleSquare* square = Grid.SquareAt(CurRow, CurCol);
    CurSquare = square;
    if (square && ChildMode())
        CurSquare = square->ChildAt(CurChildRow, CurChildCol);
    if (!CurSquare)
        throw std::invalid_argument("no square at the dialog's position");
}

// In child mode the bounds come from the parent square at (CurRow, CurCol); otherwise they come
// from the grid.
int TGraphicInDataForm::StepRows() const
{
    return ChildMode() ? Grid.SquareAt(CurRow, CurCol)->GetChildRow() : Grid.RowCount();
}

int TGraphicInDataForm::StepCols() const
{
    return ChildMode() ? Grid.SquareAt(CurRow, CurCol)->GetChildRow() : Grid.ColCount();
}

// The extra volumes are shown as absolute values, so a stored cut of -12 appears as 12 and
// ExtraVolumeExit restores the sign. The square's child count decides whether the inputs are
// enabled.
void TGraphicInDataForm::ShowCurSquare()
{
    lblSquareName->setText(Text(CurSquare->Name()));
    edtNatrualHA->setText(Text(CurSquare->NaturalHA()));
    edtNaturalHB->setText(Text(CurSquare->NaturalHB()));
    edtNatrualHC->setText(Text(CurSquare->NaturalHC()));
    edtNaturalHD->setText(Text(CurSquare->NaturalHD()));
    RefreshDesignEdits();
    edtExtraExcavation->setText(General(std::fabs(CurSquare->ExtraExcavationVolume())));
    edtExtraFilling->setText(General(std::fabs(CurSquare->ExtraFillingVolume())));
    CheckBoxIsCal->setChecked(CurSquare->NeedCalc());
    CheckBoxPartCal->setChecked(CurSquare->OnlyCalcByUser());
    cbTypeOfEarth->setCurrentIndex(CurSquare->SoilComposition());
    isHasChild(CurSquare->GetChildRow());
}

// Example: a blank designText with h0Text "12.5" gives "12.5"; if both are blank, the grid's H0 is
// returned.
QString TGraphicInDataForm::GetDesignH(const QString& designText, const QString& h0Text) const
{
    if (!IsBlank(designText))
        return designText;
    if (!IsBlank(h0Text))
        return h0Text;
    return Text(Grid.H0());
}

// Only a count of exactly 0 enables the inputs; any other value, negative included, disables all
// fourteen. The step actions are not touched, so a locked square can still be left.
void TGraphicInDataForm::isHasChild(int count)
{
    const bool enabled = count == 0;
    for (QWidget* input : std::initializer_list<QWidget*>{
             edtDesignH, edtNatrualHA, edtNaturalHB, edtNatrualHC, edtNaturalHD, edtDesignHA,
             edtDesignHB, edtDesignHC, edtDesignHD, edtExtraExcavation, edtExtraFilling,
             CheckBoxIsCal, CheckBoxPartCal, cbTypeOfEarth})
        input->setEnabled(enabled);
}

// Rewrites edtDesignH and all four corner design edits from the stored values, discarding whatever
// text they hold. The exit handlers call it after writing so that the fields show what was kept.
void TGraphicInDataForm::RefreshDesignEdits()
{
    // The square's H0 already falls back to the project's.
    const QString h0 = Text(CurSquare->H0());
    edtDesignH->setText(h0);
    const std::pair<QLineEdit*, TCorner> corners[] = {
        {edtDesignHA, cnA}, {edtDesignHB, cnB}, {edtDesignHC, cnC}, {edtDesignHD, cnD}};
    for (const auto& [edit, corner] : corners)
        edit->setText(GetDesignH(Text(CurSquare->StoredDesignH(corner)), h0));
}

// Only records the edit; the enter handlers below also save the text to compare against on exit.
void TGraphicInDataForm::EnterEdit(QLineEdit* edit)
{
    EnteredEdit = edit;
}

// The four natural edits share one OldNaturalText, which works because only one edit is entered at
// a time.
void TGraphicInDataForm::edtNatrualHAEnter()
{
    EnterEdit(edtNatrualHA);
    OldNaturalText = edtNatrualHA->text();
}

void TGraphicInDataForm::edtNaturalHBEnter()
{
    EnterEdit(edtNaturalHB);
    OldNaturalText = edtNaturalHB->text();
}

void TGraphicInDataForm::edtNatrualHCEnter()
{
    EnterEdit(edtNatrualHC);
    OldNaturalText = edtNatrualHC->text();
}

void TGraphicInDataForm::edtNaturalHDEnter()
{
    EnterEdit(edtNaturalHD);
    OldNaturalText = edtNaturalHD->text();
}

// The five design edits share OldDesignText in the same way.
void TGraphicInDataForm::edtDesignHAEnter()
{
    EnterEdit(edtDesignHA);
    OldDesignText = edtDesignHA->text();
}

void TGraphicInDataForm::edtDesignHBEnter()
{
    EnterEdit(edtDesignHB);
    OldDesignText = edtDesignHB->text();
}

void TGraphicInDataForm::edtDesignHCEnter()
{
    EnterEdit(edtDesignHC);
    OldDesignText = edtDesignHC->text();
}

void TGraphicInDataForm::edtDesignHDEnter()
{
    EnterEdit(edtDesignHD);
    OldDesignText = edtDesignHD->text();
}

void TGraphicInDataForm::edtDesignHEnter()
{
    EnterEdit(edtDesignH);
    OldDesignText = edtDesignH->text();
}

// Each exit handler only names its edit and the corner or field it writes.
void TGraphicInDataForm::edtNatrualHAExit()
{
    NaturalExit(edtNatrualHA, cnA);
}

void TGraphicInDataForm::edtNaturalHBExit()
{
    NaturalExit(edtNaturalHB, cnB);
}

void TGraphicInDataForm::edtNatrualHCExit()
{
    NaturalExit(edtNatrualHC, cnC);
}

void TGraphicInDataForm::edtNaturalHDExit()
{
    NaturalExit(edtNaturalHD, cnD);
}

void TGraphicInDataForm::edtDesignHAExit()
{
    DesignExit(edtDesignHA, sfDesignHA);
}

void TGraphicInDataForm::edtDesignHBExit()
{
    DesignExit(edtDesignHB, sfDesignHB);
}

void TGraphicInDataForm::edtDesignHCExit()
{
    DesignExit(edtDesignHC, sfDesignHC);
}

void TGraphicInDataForm::edtDesignHDExit()
{
    DesignExit(edtDesignHD, sfDesignHD);
}

void TGraphicInDataForm::edtDesignHExit()
{
    DesignExit(edtDesignH, sfH0);
}

void TGraphicInDataForm::edtExtraExcavationExit()
{
    ExtraVolumeExit(edtExtraExcavation, true);
}

void TGraphicInDataForm::edtExtraFillingExit()
{
    ExtraVolumeExit(edtExtraFilling, false);
}

// Unchanged text returns before anything else, without a refresh. Invalid text is reset to the
// text on entry, and valid changed text is written; in both of those cases the design edits are
// then refreshed.
void TGraphicInDataForm::NaturalExit(QLineEdit* edit, TCorner corner)
{
    if (EnteredEdit == edit)
        EnteredEdit = nullptr;
    const QString text = edit->text();
    if (text == OldNaturalText)
        return;
    // The setter carries the value to every square on the node.
    if (CheckFloatText(text, this))
        Write(static_cast<TSquareField>(sfNaturalHA + static_cast<int>(corner)), Utf8(text));
    else
        edit->setText(OldNaturalText);
    RefreshDesignEdits();
}

// With EditSquare set, the value goes out together with the square's address and its owner does
// the write; without it, the square is changed at once.
void TGraphicInDataForm::Write(TSquareField field, const std::string& text)
{
    if (EditSquare)
        EditSquare({SquareAddressOf(*CurSquare), field, text});
    else
        ApplySquareValue(*CurSquare, field, text);
}

// Unlike NaturalExit, this handler does not put back a rejected text itself: nothing is written,
// and RefreshDesignEdits then replaces the text with the stored value. A blank field is written as
// an empty string even if it was already blank.
void TGraphicInDataForm::DesignExit(QLineEdit* edit, TSquareField field)
{
    if (EnteredEdit == edit)
        EnteredEdit = nullptr;
    const QString text = edit->text();
    // An empty field clears the value, so the fallback applies again. A value typed into
    // a field that was empty on entry is written too; it would be lost otherwise.
    const bool blank = IsBlank(text);
    if ((blank || text != OldDesignText) && CheckFloatText(text, this))
        Write(field, blank ? std::string() : Utf8(text));
    RefreshDesignEdits();
}

void TGraphicInDataForm::edtExtraExcavationEnter()
{
    EnterEdit(edtExtraExcavation);
    OldExtraText = edtExtraExcavation->text();
}

void TGraphicInDataForm::edtExtraFillingEnter()
{
    EnterEdit(edtExtraFilling);
    OldExtraText = edtExtraFilling->text();
}

void TGraphicInDataForm::ExtraVolumeExit(QLineEdit* edit, bool excavation)
{
    if (EnteredEdit == edit)
        EnteredEdit = nullptr;
    const QString text = edit->text();
    // Clearing OldExtraText on every exit means a second exit without a new entry skips the
    // unchanged check. Example: a stored fill of -5 shows as 5, and leaving it at 5 returns here,
    // whereas writing it would have stored +5.
    const QString entered = std::exchange(OldExtraText, QString());
    // The field shows the volume without its sign: passing through it unchanged must not
    // store a negative fill back as positive.
    if (!entered.isNull() && text == entered && !IsBlank(text))
        return;
    // A rejected text stays, so it can be corrected.
    if (!CheckFloatText(text, this))
        return;
    // Blank text becomes 0 in both the edit and the record.
    double value = 0;
    if (IsBlank(text)) {
        edit->setText(QStringLiteral("0"));
    } else {
        auto parsed = ParseFloatText(Utf8(text));
        if (!parsed) {
            // Beyond the range of a number.
            ShowMessage(InvalidFloatMessage, this);
            return;
        }
        value = *parsed;
    }
    // Example: typing 5 or -5 both store -5, while 0 stores 0.0 rather than a negative zero.
    if (excavation) {
        // Cut is kept negative whichever sign was typed.
        Write(sfExtraExcavationVolume, NumberText(value == 0 ? 0.0 : -std::fabs(value)));
    } else {
        // Fill keeps whatever sign was typed.
        Write(sfExtraFillingVolume, NumberText(value));
    }
}

// The combo index is written as a decimal string.
void TGraphicInDataForm::cbTypeOfEarthSelect()
{
    Write(sfSoilComposition, std::to_string(cbTypeOfEarth->currentIndex()));
}

// Switches are written as the strings True and False.
void TGraphicInDataForm::acIsCalExecute()
{
    Write(sfNeedCalc, CheckBoxIsCal->isChecked() ? "True" : "False");
}

void TGraphicInDataForm::acPartCalExecute()
{
    Write(sfOnlyCalcByUser, CheckBoxPartCal->isChecked() ? "True" : "False");
}

// First and last need no bounds check: they always jump to (1,1) or to the last position.
void TGraphicInDataForm::acFirstExecute()
{
    StepTo(TBXButtonFirst, 1, 1, -2);
}

// At the first position nothing happens. Otherwise the column steps back and wraps to the last
// column of the previous row; for example, row 3, column 1 goes to row 2, column StepCols().
void TGraphicInDataForm::acPreExecute()
{
    int row = ChildMode() ? CurChildRow : CurRow;
    int col = ChildMode() ? CurChildCol : CurCol;
    if (row == 1 && col == 1)
        return;
    if (--col < 1) {
        col = StepCols();
        --row;
    }
    StepTo(TBXButtonPre, row, col, -1);
}

// Mirrors acPreExecute: past the last column the step wraps to column 1 of the next row, so row 2
// at the last column goes to row 3, column 1.
void TGraphicInDataForm::acNextExecute()
{
    int row = ChildMode() ? CurChildRow : CurRow;
    int col = ChildMode() ? CurChildCol : CurCol;
    if (row == StepRows() && col == StepCols())
        return;
    if (++col > StepCols()) {
        col = 1;
        ++row;
    }
    StepTo(TBXButtonNext, row, col, 1);
}

void TGraphicInDataForm::acLastExecute()
{
    StepTo(TBXButtonLast, StepRows(), StepCols(), 2);
}

// The order matters. The focus change and WritePendingEdit both act while CurSquare is still the
// old square, so any pending value lands there. Only then does the position change. ReadCurSquare
// throws if the new position has no square, and by then the position has already been updated.
void TGraphicInDataForm::StepTo(QToolButton* button, int row, int col, int code)
{
    button->setFocus();
    WritePendingEdit();
    if (ChildMode()) {
        CurChildRow = row;
        CurChildCol = col;
    } else {
        CurRow = row;
        CurCol = col;
    }
    ReadCurSquare();
    ShowCurSquare();
    UpdateStepButtons();
    if (OnNavigate)
        OnNavigate(code);
}

// Only previous and next are toggled; first and last stay enabled at every position.
void TGraphicInDataForm::UpdateStepButtons()
{
    const int row = ChildMode() ? CurChildRow : CurRow;
    const int col = ChildMode() ? CurChildCol : CurCol;
    acPre->setEnabled(row != 1 || col != 1);
    acNext->setEnabled(row != StepRows() || col != StepCols());
}

// Giving the OK button the focus makes the entered edit run its exit handler before accept, so
// done then finds nothing pending.
void TGraphicInDataForm::acCloseExecute()
{
    btnOk->setFocus();
    accept();
}

// The pending edit is written before QDialog::done closes the dialog.
void TGraphicInDataForm::done(int result)
{
    WritePendingEdit();
    QDialog::done(result);
}

// EnteredEdit is cleared before the handler runs, so focus events raised during the handler do not
// treat the edit as still entered. HandlersOf always finds an entry here, because EnteredEdit is
// only ever set to edits listed in EditHandlers.
void TGraphicInDataForm::WritePendingEdit()
{
    if (!EnteredEdit)
        return;
    // Without an active window, moving the focus sends no focus-out.
    const TEditHandlers* handlers = HandlersOf(EnteredEdit);
    EnteredEdit = nullptr;
    (this->*handlers->Exit)();
}

// A linear search over the eleven entries; it returns null for any object that is not a watched
// edit.
const TGraphicInDataForm::TEditHandlers* TGraphicInDataForm::HandlersOf(const QObject* edit) const
{
    for (const TEditHandlers& handlers : EditHandlers)
        if (handlers.Edit == edit)
            return &handlers;
    return nullptr;
}

// Only focus events of watched edits are acted on. Every event, acted on or not, is still passed
// to the base filter, so the edits receive their focus events as usual.
bool TGraphicInDataForm::eventFilter(QObject* watched, QEvent* event)
{
    const TEditHandlers* handlers = nullptr;
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        handlers = HandlersOf(watched);
    if (!handlers)
        return QDialog::eventFilter(watched, event);

    auto* edit = static_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::FocusIn) {
        // Coming back from another window is no new entry: the text typed before stays
        // pending against the text the field had when it was entered.
        if (edit != EnteredEdit) {
            // Entering a different edit first writes the one still pending, such as one left while
            // another window had the focus.
            WritePendingEdit();
            if (handlers->Enter)
                (this->*handlers->Enter)();
            else
                EnterEdit(edit);
        }
    } else if (edit == EnteredEdit) {
        // Only a move to another control of this dialog leaves the field; switching
        // windows does not, and closing writes it on its own.
        QWidget* next = QApplication::focusWidget();
        // During focus-out, focusWidget already names the widget gaining the focus. If it is null
        // or outside the dialog, the edit stays entered.
        if (next && next != edit && isAncestorOf(next)) {
            EnteredEdit = nullptr;
            (this->*handlers->Exit)();
        }
    }
    return QDialog::eventFilter(watched, event);
}

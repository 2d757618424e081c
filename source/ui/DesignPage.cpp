/*
 * Builds the project's design settings page and carries its values both ways. Initialize stores
 * the grid, copies the design saved in the first record of the project table into the controls and
 * shows its totals. Request turns the controls back into a TDesignRequest, throwing
 * std::invalid_argument with the user's message on bad text. Preview hands that request and the
 * grid to SolveDesign and prints the answer through ShowSolution. ButtonApplyClick passes the
 * solved design to OnApply and, when it is accepted, fills the page again from the grid. Until
 * Initialize has run, Preview does nothing and gives none.
 */
#include "DesignPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <stdexcept>

#include "BlankText.h"
#include "DecimalText.h"
#include "ResultLabels.h"
#include "SquareGrid.h"
#include "UserPrompts.h"

namespace {

// The text of a number in FormatGeneral's format, used for the slopes, the reference point and the
// soil figures in the edits.
QString General(double value)
{
    return QString::fromStdString(FormatGeneral(value));
}

// Elevations and volumes as the result bar gives them: three decimals.
QString Fixed3(double value)
{
    return QString::fromStdString(FormatThreeDecimals(value));
}

// A number of an edit; blank gives none.
std::optional<double> NumberOf(const QLineEdit* edit, const QString& name)
{
    const std::string text = edit->text().toStdString();
    // Blank text is an unfilled field, not an error; the caller decides what that means: Required
    // refuses it, the others turn it into 0 or leave the choice unset.
    if (IsBlankText(text))
        return std::nullopt;
    auto value = ParseFloatText(text);
    // Text that is neither blank nor a number throws, so one bad field stops the whole request;
    // Preview shows the message, which names the field and repeats the text typed.
    if (!value)
        throw std::invalid_argument(name.toStdString() + " \"" + text + "\" 不是有效的数字");
    return value;
}

// Like NumberOf, but blank text also throws, with a message that the named field may not be left
// empty.
double Required(const QLineEdit* edit, const QString& name)
{
    auto value = NumberOf(edit, name);
    if (!value)
        throw std::invalid_argument(name.toStdString() + " 不能留空");
    return *value;
}

// Puts the caption right-aligned at column and its edit at column + 1, so each grid row holds two
// caption and edit pairs, at columns 0 and 2; the buddy lets the caption's mnemonic move the focus
// to the edit.
void AddField(QGridLayout* grid, int row, int column, const QString& label, QLineEdit* edit)
{
    auto* caption = new QLabel(label);
    caption->setBuddy(edit);
    grid->addWidget(caption, row, column, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(edit, row, column + 1);
}

// Neither auto-default nor default, so pressing Enter in one of the page's edits does not press a
// button.
QPushButton* PlainButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

TDesignPage::TDesignPage(QWidget* parent) : QWidget(parent)
{
    RadioLevel = new QRadioButton(QStringLiteral("水平面"), this);
    RadioSlopes = new QRadioButton(QStringLiteral("坡度面"), this);
    RadioBestFit = new QRadioButton(QStringLiteral("最佳拟合面"), this);
    // Level is the kind until Initialize reads the project's own.
    RadioLevel->setChecked(true);
    EditH0 = new QLineEdit(this);
    EditSlopeX = new QLineEdit(this);
    EditSlopeY = new QLineEdit(this);
    EditRefX = new QLineEdit(this);
    EditRefY = new QLineEdit(this);
    EditRefX->setPlaceholderText(QStringLiteral("场地中心"));
    EditRefY->setPlaceholderText(QStringLiteral("场地中心"));
    EditMinSlope = new QLineEdit(this);
    CheckBoxBalance = new QCheckBox(QStringLiteral("挖填平衡（升降设计面）"), this);
    EditKs = new QLineEdit(this);
    EditKsFinal = new QLineEdit(this);
    EditImport = new QLineEdit(this);
    EditExport = new QLineEdit(this);
    ButtonPreview = PlainButton(QStringLiteral("计算"), this);
    ButtonApply = PlainButton(QStringLiteral("应用"), this);
    LabelResult = new QLabel(this);
    LabelResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    EditSlopeX->setToolTip(QStringLiteral("沿列号增大方向每千米升高的米数，负值为下降"));
    EditSlopeY->setToolTip(QStringLiteral("沿行号增大方向每千米升高的米数，负值为下降"));
    EditRefX->setToolTip(QStringLiteral("基准点距网格起点沿列方向的米数"));
    EditRefY->setToolTip(QStringLiteral("基准点距网格起点沿行方向的米数"));

    auto* kinds = new QHBoxLayout;
    // Toggled fires for the radio switched off and for the one switched on, so KindChanged runs
    // twice per change; it reads only the checked states, so the second run gives the same result.
    for (QRadioButton* radio : {RadioLevel, RadioSlopes, RadioBestFit}) {
        kinds->addWidget(radio);
        connect(radio, &QRadioButton::toggled, this, &TDesignPage::KindChanged);
    }
    kinds->addStretch(1);

    auto* plane = new QGroupBox(QStringLiteral("设计面"), this);
    auto* planeGrid = new QGridLayout(plane);
    planeGrid->addLayout(kinds, 0, 0, 1, 4);
    AddField(planeGrid, 1, 0, QStringLiteral("设计标高 H0(m)"), EditH0);
    AddField(planeGrid, 1, 2, QStringLiteral("最小排水坡度(‰)"), EditMinSlope);
    AddField(planeGrid, 2, 0, QStringLiteral("列向坡度 ix(‰)"), EditSlopeX);
    AddField(planeGrid, 2, 2, QStringLiteral("行向坡度 iy(‰)"), EditSlopeY);
    AddField(planeGrid, 3, 0, QStringLiteral("基准点 X(m)"), EditRefX);
    AddField(planeGrid, 3, 2, QStringLiteral("基准点 Y(m)"), EditRefY);
    planeGrid->addWidget(CheckBoxBalance, 4, 0, 1, 4, Qt::AlignLeft);

    auto* swell = new QGroupBox(QStringLiteral("土的可松性"), this);
    auto* swellGrid = new QGridLayout(swell);
    AddField(swellGrid, 0, 0, QStringLiteral("最初可松性系数 Ks"), EditKs);
    AddField(swellGrid, 0, 2, QStringLiteral("最终可松性系数 Ks'"), EditKsFinal);
    AddField(swellGrid, 1, 0, QStringLiteral("借土量(m3)"), EditImport);
    AddField(swellGrid, 1, 2, QStringLiteral("弃土量(m3)"), EditExport);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonPreview);
    buttons->addWidget(ButtonApply);

    auto* body = new QVBoxLayout(this);
    body->addWidget(plane);
    body->addWidget(swell);
    body->addWidget(LabelResult);
    body->addLayout(buttons);
    body->addStretch(1);

    connect(ButtonPreview, &QPushButton::clicked, this, [this] { Preview(); });
    connect(ButtonApply, &QPushButton::clicked, this, &TDesignPage::ButtonApplyClick);
    // Sets the enabled edits for the starting kind, level, because setChecked above ran before the
    // signals were connected.
    KindChanged();
}

void TDesignPage::Initialize(const TSquareGrid& grid)
{
    Grid = &grid;
    // The design comes from the first record of the project table; the edits take its stored
    // values whatever the kind, except for the reference point below.
    const TProjectDesign design = ReadProjectDesign(*grid.ProjectTable()->RecordAt(0));
    (design.Kind == dkBestFit  ? RadioBestFit
     : design.Kind == dkSlopes ? RadioSlopes
                               : RadioLevel)
        ->setChecked(true);
    // H0 is kept as the stored text, not passed through a double, so the decimals are shown as
    // stored.
    EditH0->setText(QString::fromStdString(design.Plane.H0));
    EditSlopeX->setText(General(design.Plane.SlopeX));
    EditSlopeY->setText(General(design.Plane.SlopeY));
    const bool sloped = design.Kind != dkLevel;
    // A level design has no reference point, so both edits are left blank.
    EditRefX->setText(sloped ? General(design.Plane.RefX) : QString());
    EditRefY->setText(sloped ? General(design.Plane.RefY) : QString());
    EditMinSlope->setText(General(design.MinSlope));
    EditKs->setText(General(design.Swell.Ks));
    EditKsFinal->setText(General(design.Swell.KsFinal));
    EditImport->setText(General(design.Swell.Import));
    EditExport->setText(General(design.Swell.Export));
    // Balance is never read back from the project: each fill starts with it off.
    CheckBoxBalance->setChecked(false);
    KindChanged();
    // The totals are worked out with a default-made request; when that fails the result label is
    // only cleared, with no message, since this runs while the page is being filled.
    try {
        ShowSolution(SolveDesign(grid, TDesignRequest{}));
    } catch (const std::exception&) {
        LabelResult->clear();
    }
}

void TDesignPage::KindChanged()
{
    // Level enables H0 only; sloped enables H0, ix, iy and the reference point; best fit enables
    // the reference point and the minimum slope but not H0. The swell, import and export edits are
    // never disabled.
    const bool slopes = RadioSlopes->isChecked(), fit = RadioBestFit->isChecked();
    EditH0->setEnabled(!fit);
    EditSlopeX->setEnabled(slopes);
    EditSlopeY->setEnabled(slopes);
    EditRefX->setEnabled(slopes || fit);
    EditRefY->setEnabled(slopes || fit);
    EditMinSlope->setEnabled(fit);
}

TDesignRequest TDesignPage::Request() const
{
    TDesignRequest request;
    request.Kind = RadioBestFit->isChecked()  ? dkBestFit
                   : RadioSlopes->isChecked() ? dkSlopes
                                              : dkLevel;
    // H0 stays text checked by IsDecimalText, and is left unset when blank or when the kind is
    // best fit, which ignores the edit.
    const std::string h0 = EditH0->text().trimmed().toStdString();
    if (*request.Kind != dkBestFit && !h0.empty()) {
        if (!IsDecimalText(h0))
            throw std::invalid_argument("设计标高 \"" + h0 + "\" 不是有效的数字");
        request.H0 = h0;
    }
    if (*request.Kind == dkSlopes) {
        request.SlopeX = Required(EditSlopeX, QStringLiteral("列向坡度"));
        request.SlopeY = Required(EditSlopeY, QStringLiteral("行向坡度"));
    }
    // For the sloped and best-fit kinds the reference point is optional but must be whole: X
    // filled with Y blank, or the reverse, throws, and both blank leave Reference unset.
    if (*request.Kind != dkLevel) {
        auto x = NumberOf(EditRefX, QStringLiteral("基准点 X"));
        auto y = NumberOf(EditRefY, QStringLiteral("基准点 Y"));
        if (x.has_value() != y.has_value())
            throw std::invalid_argument("基准点的 X、Y 应同时填写或同时留空");
        if (x)
            request.Reference = TSitePoint{*x, *y};
    }
    // The minimum slope is read only for best fit, and a blank edit gives 0.
    if (*request.Kind == dkBestFit)
        request.MinSlope = NumberOf(EditMinSlope, QStringLiteral("最小排水坡度")).value_or(0);
    request.Balance = CheckBoxBalance->isChecked();
    // Both swell factors must be filled whatever the kind; import and export are 0 when blank.
    request.Ks = Required(EditKs, QStringLiteral("最初可松性系数"));
    request.KsFinal = Required(EditKsFinal, QStringLiteral("最终可松性系数"));
    request.Import = NumberOf(EditImport, QStringLiteral("借土量")).value_or(0);
    request.Export = NumberOf(EditExport, QStringLiteral("弃土量")).value_or(0);
    return request;
}

std::optional<TDesignSolution> TDesignPage::Preview()
{
    if (!Grid)
        return std::nullopt;
    try {
        TDesignSolution solution = SolveDesign(*Grid, Request());
        ShowSolution(solution);
        return solution;
    } catch (const std::exception& e) {
        UserPrompts().ShowError(this, QString::fromStdString(e.what()), WarningCaption);
        return std::nullopt;
    }
}

bool TDesignPage::ButtonApplyClick()
{
    auto solution = Preview();
    // False when the preview failed, when no OnApply is set or when OnApply refuses the design.
    if (!solution || !OnApply || !OnApply(solution->Design))
        return false;
    // Filled again from the grid, so the controls and totals show the design as it was stored,
    // with balance off.
    Initialize(*Grid);
    return true;
}

void TDesignPage::ShowSolution(const TDesignSolution& s)
{
    const TDesignPlane& plane = s.Design.Plane;
    const TSwellTotals& v = s.Swell;
    // H0 rounded to three decimals as text; an empty H0 shows "-", and text that DecimalRound
    // cannot round is shown as it is.
    const std::string h0 = plane.H0.empty() ? "-" : DecimalRound(plane.H0, 3).value_or(plane.H0);
    QString text =
        QStringLiteral("设计标高 H0 = %1 m，ix = %2‰，iy = %3‰")
            .arg(QString::fromStdString(h0), General(plane.SlopeX), General(plane.SlopeY));
    // The shift to a tenth of a millimetre, the balance's own precision.
    if (s.Balance)
        text += QStringLiteral("\n平衡升降 %1 m")
                    .arg(QString::fromStdString(
                        DecimalRound(FormatGeneral(s.Balance->Shift), 4).value_or("-")));
    // Without an average H0 the line shows "-".
    text += QStringLiteral("\n平均设计标高（算术平均法）%1 m")
                .arg(s.AverageH0 ? Fixed3(*s.AverageH0) : QStringLiteral("-"));
    text += QStringLiteral("\n挖方自然方 %1 m3，松方 %2 m3，压实方 %3 m3")
                .arg(Fixed3(v.CutBank), Fixed3(v.CutLoose), Fixed3(v.CutCompacted));
    text += QStringLiteral("\n填方 %1 m3，运土量 %2 m3，余土 %3 m3")
                .arg(Fixed3(v.Fill), Fixed3(v.Haul), Fixed3(v.Surplus));
    LabelResult->setText(text);
}

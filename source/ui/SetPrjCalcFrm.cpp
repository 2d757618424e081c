/*
 * Builds the project settings dialog, with a general tab and a design-surface tab, and turns its
 * fields into a TProjectSettings. Initialize fills the fields from a grid and remembers the
 * placement as it was opened. OK runs every field check and accepts only when all of them pass.
 * Settings then converts the texts again and throws on anything invalid, and SaveSettings applies
 * the result to a grid. Placement texts left as opened keep their exact stored values, and the
 * extra-volume fields are checked when focus moves to another control.
 */
#include "SetPrjCalcFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "BlankText.h"
#include "BuildSGFrm.h"
#include "CheckIllegalChar.h"
#include "DecimalText.h"
#include "DialogFrame.h"
#include "FloatInputText.h"
#include "SquareGrid.h"
#include "UserPrompts.h"

namespace {

const QString AutoH0Question = QStringLiteral(
    "选中此勾选框后将把总设计高度设为自然高度的平均值。\n"
    "注意：勾选此项后可能会引起一些性能问题，强烈建议在自然高度输入完毕后再开启。\n\n"
    "确定勾选吗？");
const QString OvercastQuestion = QStringLiteral(
    "选中此勾选框后将把所有网点的设计标高置为同一个值，其他单独设置的设计标高都将被覆盖，确定吗？");
const QString InvalidPercentageMessage = QStringLiteral("您所输入的百分比不合法");
const QString EmptyPercentageMessage = QStringLiteral("按土质百分比计算时百分比不能留空");
const QString EmptyDesignHeightMessage = QStringLiteral("全局设计高度不能留空");
const QString EmptySideMessage = QStringLiteral("边长不能留空");
// Indexed in the same order as PlacementEdits: easting, northing, rotation.
const std::array<QString, 3> EmptyPlacementMessages = {QStringLiteral("起点东坐标不能留空"),
                                                       QStringLiteral("起点北坐标不能留空"),
                                                       QStringLiteral("网格旋转角不能留空")};

// Asks before the user checks it; checking it from code asks nothing.
class TConfirmedCheckBox : public QCheckBox {
public:
    TConfirmedCheckBox(const QString& text, std::function<bool()> confirm, QWidget* parent)
        : QCheckBox(text, parent), Confirm(std::move(confirm))
    {
    }

protected:
    // Only a move from unchecked to checked asks. Unchecking goes through unasked, and a No leaves
    // the state alone, so toggled does not fire.
    void nextCheckState() override
    {
        if (!isChecked() && !Confirm())
            return;
        QCheckBox::nextCheckState();
    }

private:
    std::function<bool()> Confirm;
};

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

// Text made only of whitespace also counts as blank.
bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// A number as the number fields hold it: sign and point in place, nothing else.
std::optional<double> PlainNumber(const QString& text)
{
    // Blank or malformed text is refused before any parsing is tried.
    std::string utf8 = Utf8(text);
    if (IsBlankText(utf8) || !IsFloatInputText(utf8))
        return std::nullopt;
    return ParseFloatText(utf8);
}

// A coordinate or angle: finite, so a run of digits too long for a double is refused.
std::optional<double> FiniteNumber(const QString& text)
{
    auto value = PlainNumber(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// Coordinates to the millimetre, in full: a false easting of 500 km shows as 500000.000.
QString Metres(double value)
{
    return QString::number(value, 'f', 3);
}

// Only pasting gets a minus sign here; a negative share would hide an excess in the sum.
std::optional<double> Percentage(const QString& text)
{
    // Zero passes and there is no upper bound here; the sum check in CheckPercentages is what
    // limits the total.
    auto value = PlainNumber(text);
    if (!value || *value < 0)
        return std::nullopt;
    return value;
}

// An empty extra volume counts as none.
std::optional<double> ExtraVolume(const QString& text)
{
    if (IsBlank(text))
        return 0.0;
    return PlainNumber(text);
}

QString General(double value)
{
    return QString::fromStdString(FormatGeneral(value));
}

// Disabled edits take the button face and enabled ones the edit background, so the split
// reads as switched off even in styles that barely grey out a disabled edit.
void PaintEditBackground(QLineEdit* edit, bool enabled)
{
    // The colour is taken from the application palette, not the edit's own, so toggling repeatedly
    // returns to the same background.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base,
                     QApplication::palette().color(enabled ? QPalette::Base : QPalette::Button));
    edit->setPalette(palette);
}

QLineEdit* FilteredEdit(TKeyFilter filter, int digits, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    InstallKeyFilter(edit, filter);
    // The width is given in digits of the current font, so callers size each field by how many
    // digits it holds.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0")) * digits);
    return edit;
}

QPushButton* PlainButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // Enter and Esc do not reach either button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void AddField(QGridLayout* grid, int row, int column, const QString& label, QLineEdit* edit)
{
    auto* caption = new QLabel(label);
    // Each field takes two grid columns, label and edit, so callers step the column by 2 for the
    // next field on a row.
    caption->setBuddy(edit);
    grid->addWidget(caption, row, column, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(edit, row, column + 1);
}

// Everything SaveSettings writes, converted before anything is written.
struct TSettingValues {
    // Stored as typed; only its form is checked, not converted.
    std::string Name;
    // Kept as text, exactly as typed, after IsFloatInputText accepts it.
    std::string H0;
    std::int32_t SideLength = 0;
    double ExtraExcavation = 0;
    double ExtraFilling = 0;
    bool AutoH0 = false;
    bool Split = false;
    bool SaddleByPrisms = false;
    // Fractions from 0 to 1, in the order of the four percentage edits; they stay 0 when Split is
    // off.
    std::array<double, 4> Shares{};
};

}  // namespace

TSetCalFrm::TSetCalFrm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("工程设置"));

    EditReportName = new QLineEdit(this);
    EditReportName->setMinimumWidth(
        EditReportName->fontMetrics().horizontalAdvance(QStringLiteral("挖填土方工程量报表")) + 60);

    EditDesignHeight = FilteredEdit(TKeyFilter::SignedDecimal, 12, this);
    CheckBoxAutoH0 = new TConfirmedCheckBox(
        QStringLiteral("自动计算"),
        [this] { return UserPrompts().AskYesNo(this, AutoH0Question, QuestionCaption); }, this);
    // A plain box: its question comes after the click, in CheckBoxOvercastClick.
    CheckBoxOvercast = new QCheckBox(QStringLiteral("覆盖所有已设置的设计标高"), this);

    EditSide = FilteredEdit(TKeyFilter::Integer, 12, this);
    CheckBoxSaddle =
        new QCheckBox(QStringLiteral("四角点挖填相间（鞍形）的方格按三棱柱法计算"), this);
    CheckBoxSaddle->setToolTip(
        QStringLiteral("四角棱柱法对鞍形方格无解，不选时这些方格不计算、工程量按 0 计入合计"));

    EditOriginEasting = FilteredEdit(TKeyFilter::SignedDecimal, 16, this);
    EditOriginNorthing = FilteredEdit(TKeyFilter::SignedDecimal, 16, this);
    EditRotation = FilteredEdit(TKeyFilter::SignedDecimal, 10, this);
    EditRotation->setToolTip(QStringLiteral("网格绕起点逆时针转过的角度，0 时列向东、行向南"));

    CheckBoxPercentage = new QCheckBox(QStringLiteral("按土质分类百分比计算"), this);
    CheckBoxPercentage->setToolTip(QStringLiteral("勾选此项后，各方格单独设置的土质将失效"));
    EditSludge = FilteredEdit(TKeyFilter::UnsignedDecimal, 8, this);
    EditEarthWork = FilteredEdit(TKeyFilter::UnsignedDecimal, 8, this);
    EditStoneSong = FilteredEdit(TKeyFilter::UnsignedDecimal, 8, this);
    EditStonePu = FilteredEdit(TKeyFilter::UnsignedDecimal, 8, this);

    // These two use the expression filter rather than a decimal one, and they report their focus
    // changes to eventFilter.
    EditExcavation = FilteredEdit(TKeyFilter::Expression, 12, this);
    EditFill = FilteredEdit(TKeyFilter::Expression, 12, this);
    EditExcavation->installEventFilter(this);
    EditFill->installEventFilter(this);

    ButtonOK = PlainButton(QStringLiteral("确定"), this);
    ButtonCancel = PlainButton(QStringLiteral("取消"), this);

    // toggled also fires for setChecked from code, so loading a grid updates the height edit too.
    connect(CheckBoxAutoH0, &QCheckBox::toggled, this, &TSetCalFrm::CheckBoxAutoH0Click);
    // clicked fires only for user clicks, so the setChecked(false) in the handler does not ask
    // again.
    connect(CheckBoxOvercast, &QCheckBox::clicked, this, &TSetCalFrm::CheckBoxOvercastClick);
    connect(CheckBoxPercentage, &QCheckBox::toggled, this,
            &TSetCalFrm::ChangeEditBoxWithCheckBoxPercentage);
    connect(ButtonOK, &QPushButton::clicked, this, &TSetCalFrm::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* name = new QHBoxLayout;
    auto* nameLabel = new QLabel(QStringLiteral("报表名称"), this);
    nameLabel->setBuddy(EditReportName);
    name->addWidget(nameLabel);
    name->addWidget(EditReportName, 1);

    auto* design = new QGroupBox(QStringLiteral("设计标高"), this);
    auto* designGrid = new QGridLayout(design);
    AddField(designGrid, 0, 0, QStringLiteral("场地总设计标高(m)"), EditDesignHeight);
    designGrid->addWidget(CheckBoxAutoH0, 0, 2, Qt::AlignLeft);
    designGrid->addWidget(CheckBoxOvercast, 1, 0, 1, 3, Qt::AlignLeft);
    designGrid->setColumnStretch(3, 1);

    auto* side = new QGroupBox(QStringLiteral("场地边长"), this);
    auto* sideGrid = new QGridLayout(side);
    AddField(sideGrid, 0, 0, QStringLiteral("场地边长(m)"), EditSide);
    sideGrid->addWidget(CheckBoxSaddle, 1, 0, 1, 3, Qt::AlignLeft);
    sideGrid->setColumnStretch(2, 1);

    auto* place = new QGroupBox(QStringLiteral("场地位置"), this);
    auto* placeGrid = new QGridLayout(place);
    AddField(placeGrid, 0, 0, QStringLiteral("起点东坐标 E(m)"), EditOriginEasting);
    AddField(placeGrid, 0, 2, QStringLiteral("起点北坐标 N(m)"), EditOriginNorthing);
    AddField(placeGrid, 1, 0, QStringLiteral("网格旋转角(°)"), EditRotation);
    placeGrid->setColumnStretch(4, 1);

    auto* soil = new QGroupBox(this);
    auto* soilGrid = new QGridLayout(soil);
    soilGrid->addWidget(CheckBoxPercentage, 0, 0, 1, 4, Qt::AlignLeft);
    AddField(soilGrid, 1, 0, QStringLiteral("淤泥(%)"), EditSludge);
    AddField(soilGrid, 1, 2, QStringLiteral("土方(%)"), EditEarthWork);
    AddField(soilGrid, 2, 0, QStringLiteral("松次石(%)"), EditStoneSong);
    AddField(soilGrid, 2, 2, QStringLiteral("普坚石(%)"), EditStonePu);
    soilGrid->setColumnStretch(4, 1);

    auto* extra = new QGroupBox(QStringLiteral("其他挖填土方"), this);
    auto* extraGrid = new QGridLayout(extra);
    AddField(extraGrid, 0, 0, QStringLiteral("挖方量(m3)"), EditExcavation);
    AddField(extraGrid, 0, 2, QStringLiteral("填方量(m3)"), EditFill);
    extraGrid->setColumnStretch(4, 1);

    auto* general = new QWidget(this);
    auto* page = new QVBoxLayout(general);
    page->addLayout(name);
    page->addWidget(design);
    page->addWidget(side);
    page->addWidget(place);
    page->addWidget(soil);
    page->addWidget(extra);
    DesignPage = new TDesignPage(this);
    Tabs = new QTabWidget(this);
    Tabs->addTab(general, QStringLiteral("工程设置"));
    Tabs->addTab(DesignPage, QStringLiteral("设计面"));
    auto* body = new QVBoxLayout;
    body->addWidget(Tabs);
    LayOutDialog(*this, body, ButtonOK, ButtonCancel);

    // The share edits start disabled and painted off, because the percentage box starts unchecked.
    ChangeEditBoxWithCheckBoxPercentage();
}

void TSetCalFrm::SetDesignApply(std::function<bool(const TProjectDesign&)> apply)
{
    // The design page's apply first runs the caller's apply; only when that succeeds does the
    // general tab's height follow the applied plane.
    DesignPage->OnApply = [this, apply](const TProjectDesign& design) {
        if (!apply(design))
            return false;
        // The command ends the automatic design elevation when the plane has a height of
        // its own; OK must not write the old height back.
        const QString h0 = QString::fromStdString(design.Plane.H0);
        // The comparison comes before the text is overwritten. A change of height unchecks the
        // automatic box, and toggled then re-enables the height edit.
        if (EditDesignHeight->text() != h0)
            CheckBoxAutoH0->setChecked(false);
        EditDesignHeight->setText(h0);
        return true;
    };
}

void TSetCalFrm::Initialize(const TSquareGrid& grid)
{
    // The design page is filled from the same grid before the general fields are.
    DesignPage->Initialize(grid);
    EditReportName->setText(QString::fromStdString(grid.Name()));
    EditDesignHeight->setText(QString::fromStdString(grid.H0()));
    EditSide->setText(QString::number(grid.SideLength()));
    EditExcavation->setText(General(grid.ExtraExcavationVolume()));
    EditFill->setText(General(grid.ExtraFillingVolume()));
    // The stored numbers and their display texts are kept as pairs so Settings can tell an
    // untouched field apart. For example, an easting of 500000.0004 shows as 500000.000 and, if
    // left alone, is saved as 500000.0004 rather than rounded.
    OpenedPlacement = {grid.OriginEasting(), grid.OriginNorthing(), grid.Rotation()};
    OpenedPlacementTexts = {Metres(OpenedPlacement[0]), Metres(OpenedPlacement[1]),
                            General(OpenedPlacement[2])};
    auto edits = PlacementEdits();
    for (std::size_t i = 0; i < edits.size(); ++i) edits[i]->setText(OpenedPlacementTexts[i]);

    CheckBoxAutoH0->setChecked(grid.AutoH0());
    // Called directly because setChecked emits toggled only when the state changes; a box already
    // unchecked that loads false would otherwise leave the edit's enabling unset.
    CheckBoxAutoH0Click();
    CheckBoxSaddle->setChecked(grid.SaddleByPrisms());

    bool split = grid.CalcWithSoilComposition();
    CheckBoxPercentage->setChecked(split);
    const std::pair<QLineEdit*, double> shares[] = {
        {EditSludge, grid.PersentOfMud()},
        {EditEarthWork, grid.PersentOfEarth()},
        {EditStoneSong, grid.PersentOfFlabbyStone()},
        {EditStonePu, grid.PersentOfNormalStone()},
    };
    for (const auto& [edit, share] : shares)
        edit->setText(split ? General(share * 100) : QString());
    // Called for the same reason as CheckBoxAutoH0Click above: an unchanged state emits no
    // toggled.
    ChangeEditBoxWithCheckBoxPercentage();
}

TProjectSettings TSetCalFrm::Settings() const
{
    TSettingValues values;
    values.Name = Utf8(EditReportName->text());
    values.H0 = Utf8(EditDesignHeight->text());
    // Settings repeats the validation on its own and reports a failure by throwing
    // invalid_argument, using the same message texts the checks show.
    if (!IsFloatInputText(values.H0))
        throw std::invalid_argument(Utf8(InvalidFloatMessage));
    QString why;
    // On failure, why holds the message that is thrown.
    auto side = PositiveIntegerOfText(EditSide->text(), why);
    if (!side)
        throw std::invalid_argument(Utf8(why));
    values.SideLength = *side;
    auto excavation = ExtraVolume(EditExcavation->text());
    auto filling = ExtraVolume(EditFill->text());
    if (!excavation || !filling)
        throw std::invalid_argument(Utf8(InvalidFloatMessage));
    values.ExtraExcavation = *excavation;
    values.ExtraFilling = *filling;
    values.AutoH0 = CheckBoxAutoH0->isChecked();
    values.Split = CheckBoxPercentage->isChecked();
    values.SaddleByPrisms = CheckBoxSaddle->isChecked();
    // Shares are read only when the split is on; otherwise they stay 0.
    if (values.Split) {
        const QLineEdit* edits[] = {EditSludge, EditEarthWork, EditStoneSong, EditStonePu};
        for (std::size_t i = 0; i < values.Shares.size(); ++i) {
            auto percentage = Percentage(edits[i]->text());
            if (!percentage)
                throw std::invalid_argument(Utf8(InvalidPercentageMessage));
            // A typed 25 becomes 0.25. The sum against 100 is not checked again here.
            values.Shares[i] = *percentage / 100;
        }
    }

    std::array<double, 3> placement{};
    auto placementEdits = PlacementEdits();
    for (std::size_t i = 0; i < placement.size(); ++i) {
        const QString text = placementEdits[i]->text();
        // An exact text match means the field was left as opened, so the stored value is used
        // instead of the rounded text.
        if (text == OpenedPlacementTexts[i]) {
            placement[i] = OpenedPlacement[i];
            continue;
        }
        auto value = FiniteNumber(text);
        if (!value)
            throw std::invalid_argument(Utf8(InvalidFloatMessage));
        placement[i] = *value;
    }

    TProjectSettings settings;
    settings.Name = values.Name;
    settings.H0 = values.H0;
    settings.SideLength = values.SideLength;
    settings.ExtraExcavation = values.ExtraExcavation;
    settings.ExtraFilling = values.ExtraFilling;
    settings.AutoH0 = values.AutoH0;
    settings.Split = values.Split;
    settings.Shares = values.Shares;
    settings.SaddleByPrisms = values.SaddleByPrisms;
    settings.OriginEasting = placement[0];
    settings.OriginNorthing = placement[1];
    settings.Rotation = placement[2];
    return settings;
}

void TSetCalFrm::SaveSettings(TSquareGrid& grid) const
{
    // An invalid field throws out of Settings, so ApplyProjectSettings never runs with
    // half-converted values.
    ApplyProjectSettings(grid, Settings());
}

void TSetCalFrm::ChangeEditBoxWithCheckBoxPercentage()
{
    bool enabled = CheckBoxPercentage->isChecked();
    for (QLineEdit* edit : {EditSludge, EditEarthWork, EditStoneSong, EditStonePu}) {
        edit->setEnabled(enabled);
        // Enabling and painting go together, so the background always matches the enabled state.
        PaintEditBackground(edit, enabled);
    }
}

void TSetCalFrm::ButtonOKClick()
{
    // Every check runs, so the user sees all that is wrong at once.
    bool ok = CheckPercentages();
    // Each check sits to the left of && so it runs even when ok is already false.
    ok = CheckDesignHeight() && ok;
    ok = CheckSide() && ok;
    ok = CheckPlacement() && ok;
    ok = CheckExtraVolume(EditExcavation) && ok;
    ok = CheckExtraVolume(EditFill) && ok;
    if (ok)
        accept();
}

bool TSetCalFrm::AutoH0Checked() const
{
    return CheckBoxAutoH0->isChecked();
}

bool TSetCalFrm::OvercastChecked() const
{
    return CheckBoxOvercast->isChecked();
}

bool TSetCalFrm::CheckPercentages()
{
    if (!CheckBoxPercentage->isChecked())
        return true;
    // The sum is taken on the decimal texts, so 33.3 + 33.3 + 33.4 is exactly 100.
    std::string rest = "100";
    bool invalid = false;
    bool empty = false;
    for (const QLineEdit* edit : {EditSludge, EditEarthWork, EditStoneSong, EditStonePu}) {
        if (IsBlank(edit->text())) {
            empty = true;
            continue;
        }
        // The text must first pass Percentage; a failure there or in DecimalSubtract marks the set
        // invalid, and rest keeps its last value.
        auto difference = Percentage(edit->text())
                              ? DecimalSubtract(rest, Utf8(edit->text().trimmed()))
                              : std::nullopt;
        if (!difference) {
            invalid = true;
            continue;
        }
        rest = *difference;
    }
    // At most one message of each kind is shown, however many fields are wrong.
    if (invalid || rest.starts_with('-'))
        ShowMessage(InvalidPercentageMessage, this);
    if (empty)
        ShowMessage(EmptyPercentageMessage, this);
    return !invalid && !rest.starts_with('-') && !empty;
}

bool TSetCalFrm::CheckDesignHeight()
{
    // Checked even while computed: the text is stored as it stands.
    if (IsBlank(EditDesignHeight->text())) {
        ShowMessage(EmptyDesignHeightMessage, this);
        return false;
    }
    return CheckFloatText(EditDesignHeight->text(), this);
}

bool TSetCalFrm::CheckSide()
{
    if (IsBlank(EditSide->text())) {
        ShowMessage(EmptySideMessage, this);
        return false;
    }
    // Blank text is caught first so it gets its own message rather than the integer check's.
    return CheckPositiveInteger(EditSide->text(), this).has_value();
}

std::array<QLineEdit*, 3> TSetCalFrm::PlacementEdits() const
{
    return {EditOriginEasting, EditOriginNorthing, EditRotation};
}

bool TSetCalFrm::CheckPlacement()
{
    bool ok = true;
    auto edits = PlacementEdits();
    for (std::size_t i = 0; i < edits.size(); ++i) {
        // Each bad field gets its own message; blank ones say which field is empty.
        if (IsBlank(edits[i]->text())) {
            ShowMessage(EmptyPlacementMessages[i], this);
            ok = false;
        } else if (!FiniteNumber(edits[i]->text())) {
            ShowMessage(InvalidFloatMessage, this);
            ok = false;
        }
    }
    return ok;
}

bool TSetCalFrm::CheckExtraVolume(const QLineEdit* edit)
{
    // Blank text passes here, since ExtraVolume reads it as 0.
    if (ExtraVolume(edit->text()))
        return true;
    ShowMessage(InvalidFloatMessage, this);
    return false;
}

void TSetCalFrm::CheckBoxAutoH0Click()
{
    // While the height is automatic its edit is only disabled; the text stays and is still checked
    // and stored.
    EditDesignHeight->setEnabled(!CheckBoxAutoH0->isChecked());
}

void TSetCalFrm::CheckBoxOvercastClick(bool checked)
{
    // A No unchecks the box from code, which emits no clicked, so the question is not asked twice.
    if (checked && !UserPrompts().AskYesNo(this, OvercastQuestion, QuestionCaption))
        CheckBoxOvercast->setChecked(false);
}

void TSetCalFrm::ExtraVolumeExit(QLineEdit* edit)
{
    CheckFloatText(edit->text(), this);
    if (IsBlank(edit->text()))
        edit->setText(QStringLiteral("0"));
}

bool TSetCalFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == EditExcavation || watched == EditFill)) {
        // Only a move to another control of this dialog leaves the field; switching
        // windows or closing the dialog does not.
        QWidget* next = QApplication::focusWidget();
        if (next && next != watched && isAncestorOf(next))
            ExtraVolumeExit(static_cast<QLineEdit*>(watched));
    }
    // The event is passed on, not consumed, so the edit still loses focus as usual.
    return QDialog::eventFilter(watched, event);
}

void TSetCalFrm::keyPressEvent(QKeyEvent* event)
{
    // Esc does not cancel; the window's close button does.
    if (event->key() == Qt::Key_Escape) {
        // Accepted and returned before QDialog's handler, which would otherwise reject the dialog
        // on Esc.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

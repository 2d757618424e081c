/*
 * Edits a working copy of a report template in a modal dialog, beside a preview built from that
 * copy. The constructor copies the template into a TLVXMetaData that the dialog holds. It then
 * builds the tabs and fills the editors from the copy through the Load methods. Each change
 * handler writes straight into the copy through Edited() and calls Edit(), which restarts a
 * single-shot timer, so a burst of edits leads to one RefreshPreview. A band is hidden by wrapping
 * its condition in a false one, so its own condition survives being hidden and shown again.
 */
#include "LVXDesignDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "LVXDesignPreview.h"
#include "LVXMetaData.h"

namespace {

// Each edit restarts this wait, so typing a word in the title builds the preview once, 300 ms
// after the last key.
constexpr int PreviewDelayMs = 300;

// The papers offered; a template on another paper keeps it as an extra item.
const char* const Papers[] = {"A4", "A3", "B5", "Letter"};

// Used alone for a band that had no condition of its own.
const QString HiddenCondition = QStringLiteral("false");
// Wraps an existing condition, e.g. "x > 0" becomes "false and (x > 0)"; the closing ')' is
// appended separately.
const QString HiddenPrefix = QStringLiteral("false and (");

// Spacer and any kind not listed in the switch fall through to the final return.
QString BandKindCaption(TLVXBandKind kind)
{
    switch (kind) {
        case TLVXBandKind::Title:
            return QStringLiteral("标题");
        case TLVXBandKind::Text:
            return QStringLiteral("文字");
        case TLVXBandKind::Fields:
            return QStringLiteral("字段");
        case TLVXBandKind::Table:
            return QStringLiteral("表格");
        case TLVXBandKind::Summary:
            return QStringLiteral("汇总");
        case TLVXBandKind::Plan:
            return QStringLiteral("平面图");
        case TLVXBandKind::Spacer:
            break;
    }
    return QStringLiteral("空白");
}

}  // namespace

// The caller sets the range; the box has one decimal and is not connected to anything here.
QDoubleSpinBox* TLVXDesignDialog::MillimetreBox(QWidget* parent, double minimum, double maximum)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(minimum, maximum);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

// OriginalText is written once, here, so Changed() can compare the serialized copy against it
// instead of comparing field by field.
TLVXDesignDialog::TLVXDesignDialog(const TLVXTemplate& original, ILVXDataStore* dataStore,
                                   ILVXParameters* parameters, QWidget* parent)
    : QDialog(parent),
      Original(original),
      OriginalText(WriteLVXTemplate(original)),
      Working(new TLVXMetaData(true)),
      DataStore(dataStore),
      Parameters(parameters)
{
    // The copy is what every editor changes; the template passed in is never written to, and
    // callers read the result through Template().
    Working->Template() = original;
    setWindowTitle(QStringLiteral("报表设计"));
    setModal(true);
    setSizeGripEnabled(true);
    resize(1100, 700);

    // Every edit restarts the pause after which the preview is built.
    PreviewTimer = new QTimer(this);
    PreviewTimer->setSingleShot(true);
    PreviewTimer->setInterval(PreviewDelayMs);
    // RefreshPreview stops the timer itself, so a direct call also cancels a build that is still
    // pending.
    connect(PreviewTimer, &QTimer::timeout, this, &TLVXDesignDialog::RefreshPreview);

    Tabs = new QTabWidget(this);
    Tabs->addTab(CreatePageTab(), QStringLiteral("页面"));
    Tabs->addTab(CreateColumnTab(), QStringLiteral("表格列"));
    Tabs->addTab(CreateBandTab(), QStringLiteral("区段"));

    Preview = new TLVXDesignPreview(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(Tabs);
    splitter->addWidget(Preview);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setChildrenCollapsible(false);

    auto* buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    CancelButton = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    OkButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);

    // Every widget pointer must be set before NameWidgets runs, which is why it comes after all
    // tabs are created; the lists then start on their first row.
    NameWidgets();
    LoadPage();
    LoadFields();
    LoadColumns(0);
    LoadBands(0);
    // The first preview comes once the dialog is up, so opening it stays quick.
    PreviewTimer->start();
}

TLVXDesignDialog::~TLVXDesignDialog() = default;

void TLVXDesignDialog::NameWidgets()
{
    // Each pointer is dereferenced in the loop below, so a widget left unset would crash here.
    const std::pair<QWidget*, const char*> widgets[] = {
        {Tabs, "Tabs"},
        {TitleEdit, "TitleEdit"},
        {PaperBox, "PaperBox"},
        {OrientationBox, "OrientationBox"},
        {MarginLeftBox, "MarginLeftBox"},
        {MarginTopBox, "MarginTopBox"},
        {MarginRightBox, "MarginRightBox"},
        {MarginBottomBox, "MarginBottomBox"},
        {PlanMapBox, "PlanMapBox"},
        {PlanMapRangeBox, "PlanMapRangeBox"},
        {ColumnList, "ColumnList"},
        {AddColumnButton, "AddColumnButton"},
        {RemoveColumnButton, "RemoveColumnButton"},
        {ColumnUpButton, "ColumnUpButton"},
        {ColumnDownButton, "ColumnDownButton"},
        {CaptionEdit, "CaptionEdit"},
        {GroupEdit, "GroupEdit"},
        {ExpressionBox, "ExpressionBox"},
        {WidthBox, "WidthBox"},
        {AlignBox, "AlignBox"},
        {DecimalsBox, "DecimalsBox"},
        {TotalBox, "TotalBox"},
        {BandList, "BandList"},
        {BandUpButton, "BandUpButton"},
        {BandDownButton, "BandDownButton"},
        {Preview, "Preview"},
        {OkButton, "OkButton"},
        {CancelButton, "CancelButton"},
    };
    for (const auto& [widget, name] : widgets) widget->setObjectName(QLatin1String(name));
}

const TLVXTemplate& TLVXDesignDialog::Template() const
{
    return Working->Template();
}

TLVXTemplate& TLVXDesignDialog::Edited()
{
    return Working->Template();
}

bool TLVXDesignDialog::Changed() const
{
    // Because text is compared, an edit undone by hand counts as no change: hiding a band and
    // showing it again restores its exact condition string.
    return WriteLVXTemplate(Template()) != OriginalText;
}

void TLVXDesignDialog::RefreshPreview()
{
    PreviewTimer->stop();
    // The preview reads the working copy directly, so it shows edits not yet accepted.
    Preview->Build(Working.Get(), DataStore.Get(), Parameters.Get());
}

void TLVXDesignDialog::ApplyStyle(QStyle* style)
{
    // A widget's style does not pass to its children.
    setStyle(style);
    // findChildren searches all descendants, not only direct children; widgets created after this
    // call keep their own style.
    for (QWidget* child : findChildren<QWidget*>()) child->setStyle(style);
}

bool TLVXDesignDialog::IsBandHidden(const TLVXBand& band)
{
    // Also true for a condition the user typed as exactly "false", or as one that already begins
    // with the prefix and ends with ')'.
    return band.Condition == HiddenCondition ||
           (band.Condition.startsWith(HiddenPrefix) && band.Condition.endsWith(QLatin1Char(')')));
}

void TLVXDesignDialog::SetBandHidden(TLVXBand& band, bool hidden)
{
    // Returning early here stops a second hide from nesting the prefix twice.
    if (IsBandHidden(band) == hidden)
        return;
    // Unhiding strips the 11-character prefix and the final ')': "false and (x > 0)" has 17
    // characters, mid(11, 17 - 11 - 1) gives "x > 0".
    if (hidden)
        band.Condition =
            band.Condition.isEmpty() ? HiddenCondition : HiddenPrefix + band.Condition + u')';
    else if (band.Condition == HiddenCondition)
        band.Condition.clear();
    else
        band.Condition = band.Condition.mid(HiddenPrefix.size(),
                                            band.Condition.size() - HiddenPrefix.size() - 1);
}

TLVXBand* TLVXDesignDialog::Table()
{
    return Edited().MainTable();
}

// QTimer::start on a running timer restarts its interval, which debounces rapid edits.
void TLVXDesignDialog::Edit()
{
    PreviewTimer->start();
}

QWidget* TLVXDesignDialog::CreatePageTab()
{
    auto* tab = new QWidget(this);
    TitleEdit = new QLineEdit(tab);
    PaperBox = new QComboBox(tab);
    // A template on any other paper gets that paper appended as an extra item by LoadPage.
    for (const char* paper : Papers) PaperBox->addItem(QLatin1String(paper));
    OrientationBox = new QComboBox(tab);
    OrientationBox->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    MarginLeftBox = MillimetreBox(tab, 0, 100);
    MarginTopBox = MillimetreBox(tab, 0, 100);
    MarginRightBox = MillimetreBox(tab, 0, 100);
    MarginBottomBox = MillimetreBox(tab, 0, 100);
    PlanMapBox = new QCheckBox(QStringLiteral("显示挖填色图"), tab);
    PlanMapRangeBox = new QDoubleSpinBox(tab);
    PlanMapRangeBox->setRange(0, 10000);
    PlanMapRangeBox->setDecimals(2);
    PlanMapRangeBox->setSingleStep(0.1);
    PlanMapRangeBox->setPrefix(QStringLiteral("±"));
    PlanMapRangeBox->setSuffix(QStringLiteral(" m"));
    // At the minimum, 0, the box shows this text instead of ±0.00 m; 0 means the range comes from
    // the data.
    PlanMapRangeBox->setSpecialValueText(QStringLiteral("按数据自动"));

    auto* form = new QFormLayout(tab);
    form->addRow(QStringLiteral("报表标题："), TitleEdit);
    form->addRow(QStringLiteral("纸张："), PaperBox);
    form->addRow(QStringLiteral("方向："), OrientationBox);
    form->addRow(QStringLiteral("左边距："), MarginLeftBox);
    form->addRow(QStringLiteral("上边距："), MarginTopBox);
    form->addRow(QStringLiteral("右边距："), MarginRightBox);
    form->addRow(QStringLiteral("下边距："), MarginBottomBox);
    form->addRow(QStringLiteral("方格网图："), PlanMapBox);
    form->addRow(QStringLiteral("色图范围："), PlanMapRangeBox);

    connect(TitleEdit, &QLineEdit::textChanged, this, &TLVXDesignDialog::TitleEditChanged);
    connect(PaperBox, &QComboBox::currentIndexChanged, this, &TLVXDesignDialog::PaperBoxChanged);
    connect(OrientationBox, &QComboBox::currentIndexChanged, this,
            &TLVXDesignDialog::OrientationBoxChanged);
    // The range box is enabled only when the map is on and the template has a plan, because
    // LoadPage disables the check box when there is none.
    connect(PlanMapBox, &QCheckBox::toggled, this, [this](bool checked) {
        PlanMapRangeBox->setEnabled(checked && PlanMapBox->isEnabled());
        EditPlans([checked](TLVXBand& band) { band.PlanMap = checked; });
    });
    connect(PlanMapRangeBox, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        EditPlans([value](TLVXBand& band) { band.PlanMapRange = value; });
    });
    // Each entry pairs a box with a pointer to the page field it edits, so one lambda shape serves
    // all four margins.
    const std::pair<QDoubleSpinBox*, double TLVXPageSetup::*> margins[] = {
        {MarginLeftBox, &TLVXPageSetup::MarginLeftMm},
        {MarginTopBox, &TLVXPageSetup::MarginTopMm},
        {MarginRightBox, &TLVXPageSetup::MarginRightMm},
        {MarginBottomBox, &TLVXPageSetup::MarginBottomMm}};
    // Named copies, not a structured binding: older compilers cannot capture those.
    for (const auto& entry : margins) {
        const auto margin = entry.second;
        connect(entry.first, &QDoubleSpinBox::valueChanged, this, [this, margin](double value) {
            // LoadPage's setValue calls emit valueChanged; without this check, loading would write
            // the values back and restart the preview timer.
            if (Loading)
                return;
            Edited().Page.*margin = value;
            Edit();
        });
    }
    return tab;
}

QWidget* TLVXDesignDialog::CreateBandTab()
{
    auto* tab = new QWidget(this);
    BandList = new QListWidget(tab);
    BandUpButton = new QPushButton(QStringLiteral("上移"), tab);
    BandDownButton = new QPushButton(QStringLiteral("下移"), tab);
    auto* buttons = new QHBoxLayout;
    // Without auto-default, a focused move button does not take over the Enter key from the OK
    // button.
    for (QPushButton* button : {BandUpButton, BandDownButton}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(new QLabel(QStringLiteral("勾选的区段显示在报表中："), tab));
    layout->addWidget(BandList, 1);
    layout->addLayout(buttons);

    connect(BandList, &QListWidget::itemChanged, this, &TLVXDesignDialog::BandListItemChanged);
    // Up is enabled only past the first row and Down only before the last; row -1 disables both.
    connect(BandList, &QListWidget::currentRowChanged, this, [this](int row) {
        BandUpButton->setEnabled(row > 0);
        BandDownButton->setEnabled(row >= 0 && row + 1 < BandList->count());
    });
    connect(BandUpButton, &QPushButton::clicked, this, [this] { MoveBand(-1); });
    connect(BandDownButton, &QPushButton::clicked, this, [this] { MoveBand(1); });
    return tab;
}

void TLVXDesignDialog::LoadPage()
{
    const TLVXPageSetup& page = Edited().Page;
    // While this is set, the change handlers ignore the signals fired by the setters below.
    Loading = true;
    TitleEdit->setText(Edited().TitleText());
    // An unknown paper, e.g. a template on Legal, becomes a fifth item so that findText below
    // finds it.
    if (PaperBox->findText(page.Paper) < 0)
        PaperBox->addItem(page.Paper);
    PaperBox->setCurrentIndex(PaperBox->findText(page.Paper));
    OrientationBox->setCurrentIndex(page.Landscape ? 1 : 0);
    MarginLeftBox->setValue(page.MarginLeftMm);
    MarginTopBox->setValue(page.MarginTopMm);
    MarginRightBox->setValue(page.MarginRightMm);
    MarginBottomBox->setValue(page.MarginBottomMm);
    // The template's plans share the map's setting; the first one shows it.
    const auto plan =
        std::find_if(Edited().Bands.begin(), Edited().Bands.end(),
                     [](const TLVXBand& band) { return band.Kind == TLVXBandKind::Plan; });
    const bool hasPlan = plan != Edited().Bands.end();
    PlanMapBox->setEnabled(hasPlan);
    PlanMapBox->setChecked(hasPlan && plan->PlanMap);
    // Without a plan, 0 shows the automatic text and both boxes stay disabled.
    PlanMapRangeBox->setValue(hasPlan ? plan->PlanMapRange : 0);
    PlanMapRangeBox->setEnabled(hasPlan && plan->PlanMap);
    Loading = false;
}

void TLVXDesignDialog::EditPlans(const std::function<void(TLVXBand&)>& change)
{
    if (Loading)
        return;
    // All plan bands get the same change, matching LoadPage, which reads the first plan only.
    for (TLVXBand& band : Edited().Bands)
        if (band.Kind == TLVXBandKind::Plan)
            change(band);
    Edit();
}

void TLVXDesignDialog::LoadBands(int current)
{
    {
        // Blocking signals keeps clear() and setCheckState from reaching BandListItemChanged,
        // which would rewrite band conditions while rows are rebuilt.
        const QSignalBlocker blocker(BandList);
        BandList->clear();
        for (const TLVXBand& band : Edited().Bands) {
            auto* item = new QListWidgetItem(BandItemText(band), BandList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(IsBandHidden(band) ? Qt::Unchecked : Qt::Checked);
            const QString condition = OwnCondition(band);
            if (!condition.isEmpty())
                item->setToolTip(QStringLiteral("显示条件：%1").arg(condition));
        }
    }
    // The requested row is clamped: asking for row 5 with 3 bands selects row 2; with no bands,
    // -1.
    BandList->setCurrentRow(BandList->count() > 0 ? std::clamp(current, 0, BandList->count() - 1)
                                                  : -1);
    const int row = BandList->currentRow();
    // The buttons are set here as well, because with no bands the current row stays -1 and
    // currentRowChanged is not emitted.
    BandUpButton->setEnabled(row > 0);
    BandDownButton->setEnabled(row >= 0 && row + 1 < BandList->count());
}

QString TLVXDesignDialog::BandItemText(const TLVXBand& band) const
{
    // The detail falls back to a table's source when it has no text; a spacer's detail is always
    // its height, e.g. 5 gives "5 mm".
    QString detail = band.Text;
    if (band.Kind == TLVXBandKind::Table && detail.isEmpty())
        detail = band.Source;
    if (band.Kind == TLVXBandKind::Spacer)
        detail = QStringLiteral("%1 mm").arg(band.HeightMm);
    QString text = detail.isEmpty() ? BandKindCaption(band.Kind)
                                    : BandKindCaption(band.Kind) + QStringLiteral("：") + detail;
    if (!OwnCondition(band).isEmpty())
        text += QStringLiteral("（有条件）");
    return text;
}

QString TLVXDesignDialog::OwnCondition(const TLVXBand& band)
{
    // Unhides a copy: "false and (x > 0)" gives "x > 0", "false" gives an empty string, and a
    // visible band's condition comes back unchanged.
    TLVXBand shown = band;
    SetBandHidden(shown, false);
    return shown.Condition;
}

void TLVXDesignDialog::TitleEditChanged(const QString& text)
{
    // The title is compared first, so setting the same text leaves the copy and the preview
    // untouched.
    if (Loading || text == Edited().TitleText())
        return;
    const std::size_t bands = Edited().Bands.size();
    Edited().SetTitleText(text);
    // SetTitleText can change the number of bands; only then is the list rebuilt from row 0,
    // otherwise just the captions are refreshed and the selection and checks stay.
    if (Edited().Bands.size() != bands)
        LoadBands(0);
    else
        for (int i = 0; i < BandList->count(); ++i)
            BandList->item(i)->setText(BandItemText(Edited().Bands[static_cast<std::size_t>(i)]));
    Edit();
}

void TLVXDesignDialog::PaperBoxChanged(int index)
{
    if (Loading || index < 0)
        return;
    TLVXPageSetup& page = Edited().Page;
    // ApplyPaper is expected to set the sizes of a known paper and return false otherwise.
    page.Paper = PaperBox->itemText(index);
    // Only the original paper can be one without a known size: it gets its sizes back.
    if (!page.ApplyPaper()) {
        page.WidthMm = Original.Page.WidthMm;
        page.HeightMm = Original.Page.HeightMm;
    }
    Edit();
}

void TLVXDesignDialog::OrientationBoxChanged(int index)
{
    if (Loading || index < 0)
        return;
    // Index 1 is landscape, the same mapping LoadPage uses.
    Edited().Page.Landscape = index == 1;
    Edit();
}

void TLVXDesignDialog::BandListItemChanged(QListWidgetItem* item)
{
    const int row = BandList->row(item);
    // The row check guards against an item whose row has no matching band.
    if (Loading || row < 0 || row >= static_cast<int>(Edited().Bands.size()))
        return;
    // An unchecked item hides its band; a checked one restores its own condition.
    SetBandHidden(Edited().Bands[static_cast<std::size_t>(row)], item->checkState() != Qt::Checked);
    Edit();
}

void TLVXDesignDialog::MoveBand(int step)
{
    std::vector<TLVXBand>& bands = Edited().Bands;
    const int row = BandList->currentRow();
    const int target = row + step;
    // Moving past either end does nothing, e.g. row 0 with step -1 gives target -1.
    if (row < 0 || target < 0 || target >= static_cast<int>(bands.size()))
        return;
    std::swap(bands[static_cast<std::size_t>(row)], bands[static_cast<std::size_t>(target)]);
    // The list is rebuilt with the selection on the moved band's new row.
    LoadBands(target);
    // Moving a table band above another changes which table the column page edits.
    LoadFields();
    // The column list keeps its current row, which LoadColumns is given.
    LoadColumns(ColumnList->currentRow());
    Edit();
}

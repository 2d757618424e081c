/*
 * Dialog that gathers options for importing survey points from a text file or, when the name ends
 * in .dxf, from a DXF drawing, and shows up to ten points as they would be read. Each change of
 * text layout, DXF layer or block, or the DXF read boxes reruns UpdatePreview, and a read error
 * shown as an ESurveyFile takes the place of the table in the label. A DXF file's bytes are read
 * once when the controls are built and reused by every preview. After OK, the caller reads Options
 * and DxfOptions; ButtonOKClick checks only the maximum edge text.
 */
#include "SurveyImportFrm.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "BlankText.h"
#include "BoundedFile.h"
#include "CheckIllegalChar.h"
#include "DecimalText.h"
#include "DialogFrame.h"
#include "FloatInputText.h"
#include "SurveyFileError.h"
#include "UserPrompts.h"

namespace {

constexpr int PreviewRows = 10;

const QString InvalidMaxEdgeMessage = QStringLiteral("最大边长应为 0 或正数");

// Auto, and any value not listed, leaves the switch and gets the automatic label.
QString LayoutText(TSurveyLayout layout)
{
    switch (layout) {
        case TSurveyLayout::Cn5:
            return QStringLiteral("点名,编码,Y,X,H");
        case TSurveyLayout::Cn4:
            return QStringLiteral("点名,Y,X,H");
        case TSurveyLayout::Xyz:
            return QStringLiteral("x,y,z");
        case TSurveyLayout::Auto:
            break;
    }
    return QStringLiteral("自动");
}

// Blank is no limit; anything else a length of 0 or more.
std::optional<double> MaxEdgeOfText(const QString& text)
{
    const std::string utf8 = text.toStdString();
    if (IsBlankText(utf8))
        return 0.0;
    if (!IsFloatInputText(utf8))
        return std::nullopt;
    auto value = ParseFloatText(utf8);
    if (!value || !(*value >= 0) || *value > 1e12)
        return std::nullopt;
    return value;
}

QString Number(double value)
{
    return QString::fromStdString(FormatGeneral(value));
}

}  // namespace

TSurveyImportFrm::TSurveyImportFrm(const QString& fileName, QWidget* parent)
    : QDialog(parent), FileName(fileName), Dxf(fileName.endsWith(".dxf", Qt::CaseInsensitive))
{
    setWindowTitle(QStringLiteral("导入测量点"));

    ComboLayout = new QComboBox(this);
    // Each item's data holds the layout as an int, cast back in Options and PreviewPoints.
    for (TSurveyLayout layout :
         {TSurveyLayout::Auto, TSurveyLayout::Cn5, TSurveyLayout::Cn4, TSurveyLayout::Xyz})
        ComboLayout->addItem(LayoutText(layout), static_cast<int>(layout));
    ComboSurface = new QComboBox(this);
    ComboSurface->addItems({QStringLiteral("自然标高"), QStringLiteral("设计标高")});
    ComboMethod = new QComboBox(this);
    ComboMethod->addItems({QStringLiteral("三角网"), QStringLiteral("自然邻点")});
    ComboDuplicates = new QComboBox(this);
    ComboDuplicates->addItems({QStringLiteral("保留第一个"), QStringLiteral("取平均值")});
    EditMaxEdge = new QLineEdit(QStringLiteral("0"), this);
    // The filter limits what is typed; the text is still checked by MaxEdgeOfText on OK.
    InstallKeyFilter(EditMaxEdge, TKeyFilter::UnsignedDecimal);
    EditMaxEdge->setToolTip(QStringLiteral("三角形边长超过此值处的节点不赋值，0 为不限"));
    CheckBoxSkipBadLines = new QCheckBox(QStringLiteral("跳过错误行"), this);

    LabelPreview = new QLabel(this);
    LabelPreview->setWordWrap(true);
    Preview = new QTableWidget(0, 6, this);
    Preview->setHorizontalHeaderLabels({QStringLiteral("行"), QStringLiteral("点名"),
                                        QStringLiteral("编码"), QStringLiteral("东坐标 E"),
                                        QStringLiteral("北坐标 N"), QStringLiteral("高程 H")});
    Preview->verticalHeader()->hide();
    Preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Preview->setMinimumWidth(560);
    Preview->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    ButtonOK = new QPushButton(QStringLiteral("确定"), this);
    ButtonCancel = new QPushButton(QStringLiteral("取消"), this);
    connect(ButtonOK, &QPushButton::clicked, this, &TSurveyImportFrm::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ComboLayout, &QComboBox::currentIndexChanged, this, &TSurveyImportFrm::UpdatePreview);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("文件"), new QLabel(fileName, this));
    // The layout box and skip-bad-lines box are hidden, not left out, so Options can still read
    // them. For text files the DXF pointers are set to null, and DxfOptions returns before
    // touching them.
    if (Dxf) {
        ComboLayout->hide();
        CheckBoxSkipBadLines->hide();
        AddDxfControls(*form);
    } else {
        ComboDxfLayer = ComboDxfBlock = nullptr;
        CheckBoxDxfPoints = CheckBoxDxfTexts = CheckBoxDxfPolylines = nullptr;
        form->addRow(QStringLiteral("格式"), ComboLayout);
    }
    form->addRow(QStringLiteral("高程用于"), ComboSurface);
    form->addRow(QStringLiteral("插值方法"), ComboMethod);
    form->addRow(QStringLiteral("最大边长(m)"), EditMaxEdge);
    form->addRow(QStringLiteral("同位置的点"), ComboDuplicates);
    if (!Dxf)
        form->addRow(QString(), CheckBoxSkipBadLines);
    auto* body = new QVBoxLayout;
    body->addLayout(form);
    body->addWidget(LabelPreview);
    body->addWidget(Preview);
    LayOutDialog(*this, body, ButtonOK, ButtonCancel);

    // The first preview runs once every control exists.
    UpdatePreview();
}

TPointImportOptions TSurveyImportFrm::Options() const
{
    TPointImportOptions options;
    options.Read.Layout = static_cast<TSurveyLayout>(ComboLayout->currentData().toInt());
    options.Read.SkipBadLines = CheckBoxSkipBadLines->isChecked();
    // Item 0 is the natural surface and, in the method box, the triangulation; any other item
    // picks the other choice.
    options.Natural = ComboSurface->currentIndex() == 0;
    options.Method = ComboMethod->currentIndex() == 0 ? TInterpolationMethod::Tin
                                                      : TInterpolationMethod::NaturalNeighbour;
    options.Duplicates =
        ComboDuplicates->currentIndex() == 0 ? TDuplicatePolicy::KeepFirst : TDuplicatePolicy::Mean;
    // OK refuses a text that does not convert, so after accept this is the parsed length; 0 means
    // no limit.
    options.MaxEdge = MaxEdgeOfText(EditMaxEdge->text()).value_or(0);
    return options;
}

void TSurveyImportFrm::AddDxfControls(QFormLayout& form)
{
    ComboDxfLayer = new QComboBox(this);
    // Empty item data means every layer, or no block; DxfOptions passes it on as an empty string.
    ComboDxfLayer->addItem(QStringLiteral("（全部图层）"), QString());
    ComboDxfBlock = new QComboBox(this);
    ComboDxfBlock->addItem(QStringLiteral("（不用块）"), QString());
    CheckBoxDxfPoints = new QCheckBox(QStringLiteral("点（取其 Z）"), this);
    CheckBoxDxfTexts = new QCheckBox(QStringLiteral("高程文字"), this);
    CheckBoxDxfPolylines = new QCheckBox(QStringLiteral("三维多段线与有标高的等高线"), this);
    for (QCheckBox* box : {CheckBoxDxfPoints, CheckBoxDxfTexts, CheckBoxDxfPolylines}) {
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, &TSurveyImportFrm::UpdatePreview);
    }
    // The drawing's layers and blocks to choose from; a drawing that cannot be read says
    // why in the preview.
    TBoundedFile file = ReadBoundedFile(FileName.toStdString(), MaxDxfFileBytes);
    // On a failed read DxfBytes stays empty, and the catch below leaves the combos with their
    // first item only.
    if (file.Ok())
        DxfBytes = std::move(file.Bytes);
    try {
        const TDxfContents contents = ReadDxfContentsOf(DxfBytes, FileName.toStdString());
        for (const std::string& layer : contents.Layers) {
            ComboDxfLayer->addItem(QString::fromStdString(layer), QString::fromStdString(layer));
        }
        for (const std::string& block : contents.Blocks)
            ComboDxfBlock->addItem(QString::fromStdString(block), QString::fromStdString(block));
    } catch (const ESurveyFile&) {
    }
    // Connected after the items are added, so filling the combos runs no preview.
    connect(ComboDxfLayer, &QComboBox::currentIndexChanged, this, &TSurveyImportFrm::UpdatePreview);
    connect(ComboDxfBlock, &QComboBox::currentIndexChanged, this, &TSurveyImportFrm::UpdatePreview);
    form.addRow(QStringLiteral("图层"), ComboDxfLayer);
    form.addRow(QStringLiteral("测点块"), ComboDxfBlock);
    form.addRow(QStringLiteral("读取"), CheckBoxDxfPoints);
    form.addRow(QString(), CheckBoxDxfTexts);
    form.addRow(QString(), CheckBoxDxfPolylines);
}

TDxfPointOptions TSurveyImportFrm::DxfOptions() const
{
    TDxfPointOptions options;
    if (!Dxf)
        return options;
    options.Layer = ComboDxfLayer->currentData().toString().toStdString();
    options.Block = ComboDxfBlock->currentData().toString().toStdString();
    options.Points = CheckBoxDxfPoints->isChecked();
    options.Texts = CheckBoxDxfTexts->isChecked();
    options.Polylines = CheckBoxDxfPolylines->isChecked();
    return options;
}

TSurveyPointFile TSurveyImportFrm::PreviewPoints() const
{
    if (!Dxf) {
        return PreviewSurveyPoints(FileName.toStdString(),
                                   static_cast<TSurveyLayout>(ComboLayout->currentData().toInt()));
    }
    // With no bytes stored, a file that cannot be read raises ESurveyFile with the reason, so the
    // preview label can show it.
    if (DxfBytes.empty()) {
        TBoundedFile file = ReadBoundedFile(FileName.toStdString(), MaxDxfFileBytes);
        if (!file.Ok())
            throw ESurveyFile(FileName.toStdString(), 0, {},
                              BoundedFileReason(file, MaxDxfFileBytes));
    }
    return ParseDxfSurveyPoints(DxfBytes, FileName.toStdString(), DxfOptions());
}

void TSurveyImportFrm::ButtonOKClick()
{
    // Only the maximum edge can be wrong; every other choice comes from a fixed list.
    if (!MaxEdgeOfText(EditMaxEdge->text())) {
        ShowMessage(InvalidMaxEdgeMessage, this);
        return;
    }
    accept();
}

void TSurveyImportFrm::UpdatePreview()
{
    // Emptied first, so a failing read leaves only the error in the label.
    Preview->setRowCount(0);
    TSurveyPointFile head;
    try {
        head = PreviewPoints();
    } catch (const ESurveyFile& error) {
        LabelPreview->setText(QString::fromStdString(error.what()));
        return;
    }
    QString text =
        Dxf ? QStringLiteral("DXF 图中读到 %1 个测量点（“行”为图元序号）").arg(head.Points.size())
            : QStringLiteral("按 %1 读取（%2%3）")
                  .arg(LayoutText(head.Layout), QString::fromStdString(head.Encoding),
                       head.Header ? QStringLiteral("，首行为表头") : QString());
    // At most five skipped lines are listed; first(listed) stays within the span since listed
    // never exceeds its size.
    const std::size_t listed = std::min<std::size_t>(head.Skipped.size(), 5);
    for (const TSkippedLine& skipped : std::span(head.Skipped).first(listed))
        text += QStringLiteral("\n第 %1 行有错：%2")
                    .arg(skipped.Line)
                    .arg(QString::fromStdString(skipped.Reason));
    LabelPreview->setText(text);
    // No more than PreviewRows points are shown, whatever the file holds.
    const int rows = static_cast<int>(std::min<std::size_t>(head.Points.size(), PreviewRows));
    Preview->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const TSurveyPoint& point = head.Points[static_cast<std::size_t>(r)];
        // Easting and northing are shown to three decimals; the elevation uses the general format.
        const QString cells[] = {QString::number(point.Line),
                                 QString::fromStdString(point.Name),
                                 QString::fromStdString(point.Code),
                                 QString::number(point.Easting, 'f', 3),
                                 QString::number(point.Northing, 'f', 3),
                                 Number(point.Elevation)};
        for (int c = 0; c < 6; ++c) Preview->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

// The column page of the design dialog: the main table's columns and their editors.
#include "LVXDesignDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <utility>

// Builds the column page and connects each editor to the current column. The editors change the
// column through EditColumn, which ignores changes while LoadColumn is filling them.
QWidget* TLVXDesignDialog::CreateColumnTab()
{
    auto* tab = new QWidget(this);
    ColumnList = new QListWidget(tab);
    AddColumnButton = new QPushButton(QStringLiteral("添加"), tab);
    RemoveColumnButton = new QPushButton(QStringLiteral("删除"), tab);
    ColumnUpButton = new QPushButton(QStringLiteral("上移"), tab);
    ColumnDownButton = new QPushButton(QStringLiteral("下移"), tab);
    auto* listButtons = new QHBoxLayout;
    for (QPushButton* button :
         {AddColumnButton, RemoveColumnButton, ColumnUpButton, ColumnDownButton}) {
        // Turning off autoDefault keeps Enter in an editor from pressing these buttons.
        button->setAutoDefault(false);
        listButtons->addWidget(button);
    }

    CaptionEdit = new QLineEdit(tab);
    GroupEdit = new QLineEdit(tab);
    ExpressionBox = new QComboBox(tab);
    ExpressionBox->setEditable(true);
    // Typed text is not added to the list, which holds only the table source's fields as filled by
    // LoadFields.
    ExpressionBox->setInsertPolicy(QComboBox::NoInsert);
    WidthBox = MillimetreBox(tab, 1, 500);
    AlignBox = new QComboBox(tab);
    AlignBox->addItems(
        {QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    DecimalsBox = new QSpinBox(tab);
    // At -1, the minimum, the box shows its special text instead of a number.
    DecimalsBox->setRange(-1, 10);
    DecimalsBox->setSpecialValueText(QStringLiteral("常规"));
    TotalBox = new QCheckBox(QStringLiteral("显示合计"), tab);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("标题："), CaptionEdit);
    form->addRow(QStringLiteral("分组标题："), GroupEdit);
    form->addRow(QStringLiteral("字段/表达式："), ExpressionBox);
    form->addRow(QStringLiteral("宽度："), WidthBox);
    form->addRow(QStringLiteral("对齐："), AlignBox);
    form->addRow(QStringLiteral("小数位数："), DecimalsBox);
    form->addRow(QString(), TotalBox);

    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(ColumnList, 1);
    layout->addLayout(listButtons);
    layout->addLayout(form);

    // Each change of row refills the editors from the newly selected column.
    connect(ColumnList, &QListWidget::currentRowChanged, this,
            &TLVXDesignDialog::ColumnListRowChanged);
    connect(AddColumnButton, &QPushButton::clicked, this, &TLVXDesignDialog::AddColumnClick);
    connect(RemoveColumnButton, &QPushButton::clicked, this, &TLVXDesignDialog::RemoveColumnClick);
    // Up and Down share MoveColumn, with a step of -1 or +1.
    connect(ColumnUpButton, &QPushButton::clicked, this, [this] { MoveColumn(-1); });
    connect(ColumnDownButton, &QPushButton::clicked, this, [this] { MoveColumn(1); });
    // Each editor writes only its own value, so untouched values keep their precision.
    connect(CaptionEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        EditColumn([&](TLVXColumn& column) { column.Caption = text; });
    });
    connect(GroupEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        EditColumn([&](TLVXColumn& column) { column.Group = text; });
    });
    connect(ExpressionBox, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // A caption picked from the list is stored as its field name; typed text is stored as it
        // is.
        EditColumn([&](TLVXColumn& column) { column.Value = ExpressionOfText(text); });
    });
    connect(WidthBox, &QDoubleSpinBox::valueChanged, this, [this](double width) {
        EditColumn([&](TLVXColumn& column) { column.WidthMm = width; });
    });
    connect(AlignBox, &QComboBox::currentIndexChanged, this, [this](int align) {
        // The index is cast straight to TLVXAlign, so the item order above must match that enum.
        EditColumn([&](TLVXColumn& column) { column.Align = static_cast<TLVXAlign>(align); });
    });
    connect(DecimalsBox, &QSpinBox::valueChanged, this, [this](int decimals) {
        EditColumn([&](TLVXColumn& column) { column.Decimals = decimals; });
    });
    connect(TotalBox, &QCheckBox::toggled, this, &TLVXDesignDialog::TotalBoxToggled);
    return tab;
}

void TLVXDesignDialog::LoadFields()
{
    // Blocking signals keeps the clear and refill from firing editTextChanged, which would
    // otherwise write into the current column's expression.
    const QSignalBlocker blocker(ExpressionBox);
    ExpressionBox->clear();
    const TLVXBand* table = Table();
    // Without a table or a data store, or when the table's source is unknown, the list stays
    // empty.
    if (!table || !DataStore)
        return;
    TLVXPtr<ILVXDataSource> source = DataStore->DataSourceByName(table->Source.toStdString());
    if (!source)
        return;
    for (int i = 0; i < source->FieldCount(); ++i) {
        TLVXPtr<ILVXFieldSchema> field = source->FieldAt(i);
        if (!field)
            continue;
        const QString name = QString::fromStdString(field->Name());
        const QString caption = QString::fromStdString(field->Caption());
        // Columns read the current row by the bare field name, child rows included.
        ExpressionBox->addItem(caption.isEmpty() ? name : caption, name);
    }
}

void TLVXDesignDialog::LoadColumns(int current)
{
    const TLVXBand* table = Table();
    {
        // The list is refilled with signals blocked. The current row is then set with signals
        // live, which may run LoadColumn through currentRowChanged. The call at the end covers an
        // unchanged row or an empty list.
        const QSignalBlocker blocker(ColumnList);
        ColumnList->clear();
        if (table)
            for (const TLVXColumn& column : table->Columns)
                ColumnList->addItem(ColumnItemText(column));
    }
    AddColumnButton->setEnabled(table != nullptr);
    if (ColumnList->count() > 0)
        ColumnList->setCurrentRow(std::clamp(current, 0, ColumnList->count() - 1));
    LoadColumn();
}

void TLVXDesignDialog::LoadColumn()
{
    const TLVXColumn* column = CurrentColumn();
    const int row = ColumnList->currentRow();
    RemoveColumnButton->setEnabled(column != nullptr);
    ColumnUpButton->setEnabled(column && row > 0);
    ColumnDownButton->setEnabled(column && row + 1 < ColumnList->count());
    for (QWidget* editor : std::initializer_list<QWidget*>{
             CaptionEdit, GroupEdit, ExpressionBox, WidthBox, AlignBox, DecimalsBox, TotalBox})
        editor->setEnabled(column != nullptr);

    // Loading makes EditColumn and TotalBoxToggled ignore the signals the editors fire while they
    // are filled.
    Loading = true;
    const TLVXColumn blank;
    // With no current column, a default column fills the disabled editors.
    const TLVXColumn& shown = column ? *column : blank;
    CaptionEdit->setText(shown.Caption);
    GroupEdit->setText(shown.Group);
    int field = -1;
    // A value matches a field item as the bare name or as the table source's name, a dot and the
    // field name, in any case. For example, with source "Main", the value "main.Qty" selects the
    // item whose data is "qty".
    const QString prefix = Table() ? Table()->Source + u'.' : QString();
    for (int i = 0; i < ExpressionBox->count() && field < 0; ++i) {
        const QString name = ExpressionBox->itemData(i).toString();
        if (shown.Value.compare(name, Qt::CaseInsensitive) == 0 ||
            shown.Value.compare(prefix + name, Qt::CaseInsensitive) == 0)
            field = i;
    }
    // -1 clears the selection. An expression that matches no field is then shown as typed text.
    ExpressionBox->setCurrentIndex(field);
    if (field < 0)
        ExpressionBox->setEditText(shown.Value);
    WidthBox->setValue(shown.WidthMm);
    AlignBox->setCurrentIndex(static_cast<int>(shown.Align));
    DecimalsBox->setValue(shown.Decimals);
    // Checked for any non-empty total, including one written as its own expression.
    TotalBox->setChecked(!shown.Total.isEmpty());
    Loading = false;
}

QString TLVXDesignDialog::ColumnItemText(const TLVXColumn& column) const
{
    const QString caption =
        column.Caption.isEmpty() ? QStringLiteral("（无标题）") : column.Caption;
    // Example: group "Size" and caption "Width" give "Size / Width"; an empty caption shows a
    // placeholder.
    return column.Group.isEmpty() ? caption : column.Group + QStringLiteral(" / ") + caption;
}

QString TLVXDesignDialog::ExpressionOfText(const QString& text) const
{
    // Only an exact, case-sensitive match with an item's shown text maps to that item's field
    // name.
    const int field = ExpressionBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return field >= 0 ? ExpressionBox->itemData(field).toString() : text;
}

void TLVXDesignDialog::ColumnListRowChanged(int /*row*/)
{
    LoadColumn();
}

void TLVXDesignDialog::AddColumnClick()
{
    TLVXBand* table = Table();
    if (!table)
        return;
    TLVXColumn column;
    column.Caption = QStringLiteral("新列");
    // The new column goes after the current row, or first when no row is current, because
    // currentRow is then -1.
    const int row = ColumnList->currentRow() + 1;
    table->Columns.insert(table->Columns.begin() + row, std::move(column));
    LoadColumns(row);
    CaptionEdit->setFocus();
    CaptionEdit->selectAll();
    Edit();
}

void TLVXDesignDialog::RemoveColumnClick()
{
    TLVXBand* table = Table();
    const int row = ColumnList->currentRow();
    // CurrentColumn also checks the table and the row, so the erase below stays in range.
    if (!CurrentColumn())
        return;
    table->Columns.erase(table->Columns.begin() + row);
    // Reloading at the same row selects the column that followed, or the new last one.
    LoadColumns(row);
    Edit();
}

void TLVXDesignDialog::MoveColumn(int step)
{
    TLVXBand* table = Table();
    const int row = ColumnList->currentRow();
    const int target = row + step;
    // A move past either end is ignored, such as Up on row 0.
    if (!CurrentColumn() || target < 0 || target >= static_cast<int>(table->Columns.size()))
        return;
    std::swap(table->Columns[static_cast<std::size_t>(row)],
              table->Columns[static_cast<std::size_t>(target)]);
    // The selection follows the moved column.
    LoadColumns(target);
    Edit();
}

void TLVXDesignDialog::EditColumn(const std::function<void(TLVXColumn&)>& change)
{
    TLVXColumn* column = CurrentColumn();
    // Changes that arrive while Loading, or with no column selected, are dropped.
    if (Loading || !column)
        return;
    change(*column);
    // The list item's text is updated in place, so the selection does not move.
    ColumnList->currentItem()->setText(ColumnItemText(*column));
    Edit();
}

void TLVXDesignDialog::TotalBoxToggled(bool checked)
{
    TLVXColumn* column = CurrentColumn();
    if (Loading || !column)
        return;
    // A total given as its own expression stays until the box is cleared.
    if (!checked)
        column->Total.clear();
    else if (column->Total.isEmpty())
        column->Total = QStringLiteral("sum");
    Edit();
}

// Null when there is no table or the list row has no matching column.
TLVXColumn* TLVXDesignDialog::CurrentColumn()
{
    TLVXBand* table = Table();
    const int row = ColumnList->currentRow();
    if (!table || row < 0 || row >= static_cast<int>(table->Columns.size()))
        return nullptr;
    return &table->Columns[static_cast<std::size_t>(row)];
}

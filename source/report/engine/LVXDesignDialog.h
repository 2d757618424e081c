// The report design dialog: edits a copy of a template (title, page setup, the main
// table's columns, the bands) beside a live preview of the copy. The widgets are public
// and named after their members, so tests reach them directly.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <functional>

#include "LVXInterface.h"
#include "LVXTemplate.h"

class TLVXDesignPreview;
class TLVXMetaData;
class QStyle;

class TLVXDesignDialog final : public QDialog {
    Q_OBJECT
public:
    TLVXDesignDialog(const TLVXTemplate& original, ILVXDataStore* dataStore,
                     ILVXParameters* parameters, QWidget* parent = nullptr);
    ~TLVXDesignDialog() override;

    // The copy as edited so far.
    const TLVXTemplate& Template() const;
    // The copy differs from the template the dialog started with.
    bool Changed() const;
    // Builds the preview now instead of after the pause that follows an edit.
    void RefreshPreview();
    // A style for the dialog and every widget in it; not owned.
    void ApplyStyle(QStyle* style);

    // A band hidden by the designer keeps its own condition behind a false one.
    static bool IsBandHidden(const TLVXBand& band);
    static void SetBandHidden(TLVXBand& band, bool hidden);
    // The band's condition without the one that hides it.
    static QString OwnCondition(const TLVXBand& band);

    QTabWidget* Tabs;

    QLineEdit* TitleEdit;
    QComboBox* PaperBox;
    QComboBox* OrientationBox;
    QDoubleSpinBox* MarginLeftBox;
    QDoubleSpinBox* MarginTopBox;
    QDoubleSpinBox* MarginRightBox;
    QDoubleSpinBox* MarginBottomBox;
    QCheckBox* PlanMapBox;            // the plans' cut/fill colour map
    QDoubleSpinBox* PlanMapRangeBox;  // its range in metres; 0 from the data

    QListWidget* ColumnList;
    QPushButton* AddColumnButton;
    QPushButton* RemoveColumnButton;
    QPushButton* ColumnUpButton;
    QPushButton* ColumnDownButton;
    QLineEdit* CaptionEdit;
    QLineEdit* GroupEdit;
    QComboBox* ExpressionBox;  // editable: the source's fields by caption, or any expression
    QDoubleSpinBox* WidthBox;
    QComboBox* AlignBox;
    QSpinBox* DecimalsBox;  // -1 shows as the general format
    QCheckBox* TotalBox;

    QListWidget* BandList;  // checked: shown
    QPushButton* BandUpButton;
    QPushButton* BandDownButton;

    TLVXDesignPreview* Preview;
    QTimer* PreviewTimer;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    TLVXTemplate Original;
    QString OriginalText;  // the original as written, to tell a change
    TLVXPtr<TLVXMetaData> Working;
    TLVXPtr<ILVXDataStore> DataStore;
    TLVXPtr<ILVXParameters> Parameters;
    bool Loading = false;  // editors are being filled from the copy

    TLVXTemplate& Edited();
    TLVXBand* Table();
    TLVXColumn* CurrentColumn();
    void NameWidgets();
    void Edit();

    static QDoubleSpinBox* MillimetreBox(QWidget* parent, double minimum, double maximum);
    QWidget* CreatePageTab();
    QWidget* CreateColumnTab();
    QWidget* CreateBandTab();

    void LoadPage();
    void LoadFields();
    void LoadColumns(int current);
    void LoadColumn();
    void LoadBands(int current);
    QString ColumnItemText(const TLVXColumn& column) const;
    QString BandItemText(const TLVXBand& band) const;
    QString ExpressionOfText(const QString& text) const;

    void TitleEditChanged(const QString& text);
    void PaperBoxChanged(int index);
    void OrientationBoxChanged(int index);
    void EditPlans(const std::function<void(TLVXBand&)>& change);
    void ColumnListRowChanged(int row);
    void AddColumnClick();
    void RemoveColumnClick();
    void MoveColumn(int step);
    void EditColumn(const std::function<void(TLVXColumn&)>& change);
    void TotalBoxToggled(bool checked);
    void BandListItemChanged(QListWidgetItem* item);
    void MoveBand(int step);
};

// The options of a survey point import, asked after the file is chosen: how its lines
// are read (or, for a DXF drawing, which layer, block and kinds of entity hold the
// points), which surface the points give and how the nodes are interpolated, with the
// file's first points as they will be read.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <string>

#include "DxfPointReader.h"
#include "PointImport.h"

class TSurveyImportFrm : public QDialog {
    Q_OBJECT
public:
    TSurveyImportFrm(const QString& fileName, QWidget* parent = nullptr);

    // The choices of the controls; after OK the longest edge is a number.
    TPointImportOptions Options() const;
    // A DXF drawing (by its name's suffix) and the choices of its layer, block and kinds.
    bool IsDxf() const { return Dxf; }
    TDxfPointOptions DxfOptions() const;
    // Checks the longest edge and closes with OK when it is one.
    void ButtonOKClick();
    // Reads the file's first lines again with the layout chosen.
    void UpdatePreview();

    QComboBox* ComboLayout;
    QComboBox* ComboSurface;
    QComboBox* ComboMethod;
    QComboBox* ComboDuplicates;
    QLineEdit* EditMaxEdge;
    QCheckBox* CheckBoxSkipBadLines;
    QComboBox* ComboDxfLayer;  // all layers first, then the drawing's
    QComboBox* ComboDxfBlock;  // none first, then the blocks inserted
    QCheckBox* CheckBoxDxfPoints;
    QCheckBox* CheckBoxDxfTexts;
    QCheckBox* CheckBoxDxfPolylines;
    QLabel* LabelPreview;  // the layout and encoding read, or why the file cannot be read
    QTableWidget* Preview;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;

private:
    void AddDxfControls(class QFormLayout& form);
    TSurveyPointFile PreviewPoints() const;

    QString FileName;
    bool Dxf = false;
    std::string DxfBytes;  // the drawing, read once for the choices and the preview
};

// The options of a survey point import, asked after the file is chosen: how its lines
// are read, which surface the points give and how the nodes are interpolated, with the
// file's first points as they will be read.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "PointImport.h"

class TSurveyImportFrm : public QDialog {
    Q_OBJECT
public:
    TSurveyImportFrm(const QString& fileName, QWidget* parent = nullptr);

    // The choices of the controls; after OK the longest edge is a number.
    TPointImportOptions Options() const;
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
    QLabel* LabelPreview;  // the layout and encoding read, or why the file cannot be read
    QTableWidget* Preview;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;

private:
    QString FileName;
};

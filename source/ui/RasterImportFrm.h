// The raster import's one question: which surface the raster's elevations go to.
#pragma once

#include <QDialog>

class QRadioButton;

class TRasterImportFrm : public QDialog {
    Q_OBJECT
public:
    TRasterImportFrm(const QString& fileName, QWidget* parent = nullptr);

    // Valid after the dialog closed with OK.
    bool Natural() const;

    QRadioButton* rbNatural;
    QRadioButton* rbDesign;
};

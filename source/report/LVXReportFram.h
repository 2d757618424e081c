// The report viewer: the laid-out pages with paging, zoom and multi-page layouts,
// printing, exports and the template designer, and a query mode that shows the built
// report as a grid. Abstract: a subclass supplies the template, parameters and data.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "LVXInterface.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QTimer;
class QToolBar;
class TLVXExtendGrid;
class TLVXPagePicker;
class TLVXReportSpace;

class TLVXReportFrame : public QWidget {
    Q_OBJECT

public:
    // The frame itself cannot be used: raises std::logic_error "你必须先派生它，然后再使用！".
    explicit TLVXReportFrame(TLVXPtr<ILVXEngine> engine, QWidget* parent = nullptr);
    ~TLVXReportFrame() override;

    // Asks for template, parameters and data, builds the report and shows its pages; true
    // when it has pages. A template or data that cannot be read raises; a build that fails
    // has shown its message.
    bool LoadReport();

    // True shows the pages (building them when there are none or the template changed),
    // false the built result as a grid.
    void SetPrintLayout(bool on);
    bool PrintLayout() const { return FPrintLayout; }

    // The enabling rules; they also run on their own while the frame is shown.
    void UpdateActions();

    // The zoom box's and the page box's handling of an entered text; the page box answers
    // whether it accepted the text.
    void ZoomBoxEntered(const QString& text);
    bool PageBoxEntered(const QString& text);

    // Drops the page picker below the multi-page button of the layout tool bar.
    void ShowPagePicker();

    // Commands.
    void acFilePrintExecute();
    void acExportToExcelExecute();
    void acExportToExcelFileExecute();
    void acExportToExistExcelFileExecute();
    void acExportToImageExecute();
    void acExportToExecute();
    void acPrintLayoutExecute();
    void acDesignExecute();
    void acPreviewExecute();

    TLVXReportSpace* Space;
    TLVXExtendGrid* Grid;
    QWidget* Dock;
    QToolBar* tlbLayout;
    QToolBar* tlbNavigation;
    QToolBar* tlbZoom;
    QToolBar* tlbExport;
    QComboBox* cbZoom;
    QLineEdit* edPage;
    QMenu* PopupMenu;
    QMenu* ExportMenu;
    TLVXPagePicker* PagePicker;
    // The design button's place in the layout tool bar: hiding it leaves the command.
    QAction* DesignItem;

    QAction *acGoToFirstPage, *acGoToPageUp, *acGoToPrevPage, *acGoToNextPage, *acGoToPageDown,
        *acGoToLastPage;
    QAction *acFilePrint, *acViewOnePage, *acViewTwoPage, *acViewMutilPage, *acViewZoomIn,
        *acViewZoomOut, *acViewAutoJust;
    QAction *acExportToExcel, *acExportToExcelFile, *acExportToExistExcelFile, *acExportToImage,
        *acExportTo;
    QAction *acPrintLayout, *acDesign, *acPreview;

protected:
    // What a subclass's constructor passes, so that only a subclass constructs the frame.
    struct TDerived {};
    TLVXReportFrame(TDerived, TLVXPtr<ILVXEngine> engine, QWidget* parent);

    // The three requests of LoadReport and the four hooks, in this order.
    virtual TLVXPtr<ILVXDataStore> DoGetDataStore();
    virtual TLVXPtr<ILVXMetaData> DoGetMetaData();
    virtual TLVXPtr<ILVXParameters> DoGetParameters();
    virtual void DoAfterLayout() {}
    virtual void DoAfterPreview() {}
    virtual void DoBeforeLayout() {}
    virtual void DoBeforePreview() {}

    ILVXEngine* Engine() const { return FEngine.Get(); }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void CreateActions();
    void CreateToolBars();
    void CreatePopupMenu();
    // Runs a command; an error it raises is shown as a warning.
    void Run(const std::function<void()>& command);
    // Lays out the pages and hands them to a new exporter with the description.
    void ExportTo(const std::string& description);
    void PageChanged();
    void ScaleChanged();
    void ShowZoomText();

    TLVXPtr<ILVXEngine> FEngine;
    bool FPrintLayout = false;
    QString ZoomText = QStringLiteral("整页");
    QTimer* IdleTimer = nullptr;
};

inline const char* const LVXNotDerivedMessage = "你必须先派生它，然后再使用！";

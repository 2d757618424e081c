// The live preview of the design dialog: builds the template being edited into its own
// pages and shows one of them scaled to fit, or the build's error as red text.
#pragma once

#include <QLabel>
#include <QSpinBox>
#include <QWidget>

#include "LVXInterface.h"

class TLVXPageSet;

// One page of a page set, scaled to fit the widget.
class TLVXDesignPageView final : public QWidget {
public:
    explicit TLVXDesignPageView(QWidget* parent = nullptr);

    void SetPage(const TLVXPageSet* pages, int index);
    int PageIndex() const { return Index; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TLVXPageSet* Pages = nullptr;
    int Index = -1;
};

class TLVXDesignPreview final : public QWidget {
    Q_OBJECT
public:
    explicit TLVXDesignPreview(QWidget* parent = nullptr);
    ~TLVXDesignPreview() override;

    // Builds and paginates the template over the data; an error is shown, not raised.
    void Build(ILVXMetaData* metaData, ILVXDataStore* dataStore, ILVXParameters* parameters);

    bool HasError() const { return !Error.isEmpty(); }
    QString ErrorText() const { return Error; }
    int PageCount() const;
    // Zero-based; -1 without pages.
    int PageIndex() const { return PageView->PageIndex(); }
    void ShowPage(int index);
    // The pages of the last build (none after an error).
    const TLVXPageSet& PageSet() const { return *Pages; }

    TLVXDesignPageView* PageView;
    QLabel* ErrorLabel;
    QSpinBox* PageBox;  // one-based
    QLabel* PageCountLabel;

signals:
    void Built();

private:
    TLVXPtr<TLVXPageSet> Pages;
    QString Error;

    void ShowError(const QString& message);
};

/*
 * Builds the template being edited into a page set owned by the preview and shows one page of it.
 * Build clears that page set, then runs a TLVXBuilder over the metadata, data store and parameters
 * to fill it. It then points a TLVXDesignPageView, which holds only a pointer and an index, at the
 * chosen page. A failed build leaves the set empty and records the message. It also swaps the page
 * view for a red error label. The page spin box counts from one, while the view's index counts
 * from zero.
 */
#include "LVXDesignPreview.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "LVXBuilder.h"
#include "LVXPageSet.h"

namespace {

// The gap in pixels between the widget's edge and the fitted page.
constexpr int PageMarginPx = 8;

}  // namespace

TLVXDesignPageView::TLVXDesignPageView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(200, 240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TLVXDesignPageView::SetPage(const TLVXPageSet* pages, int index)
{
    Pages = pages;
    // A null page set or an index outside 0 to PageCount()-1 stores -1, and paintEvent then draws
    // only the grey background.
    Index = pages && index >= 0 && index < pages->PageCount() ? index : -1;
    update();
}

void TLVXDesignPageView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128));
    if (!Pages || Index < 0)
        return;
    const QRectF area =
        QRectF(rect()).adjusted(PageMarginPx, PageMarginPx, -PageMarginPx, -PageMarginPx);
    double scale = 0;
    // FitPage returns where the page goes in the area and writes the scale it used; an empty rect
    // means there is nothing to draw.
    const QRectF at = Pages->FitPage(Index, area, &scale);
    if (at.isEmpty())
        return;
    // The shadow is drawn first, offset by 3 px, so the page is painted on top of it.
    painter.fillRect(at.translated(3, 3), QColor(64, 64, 64));
    painter.save();
    // Translating and clipping lets PaintPage draw from the origin without painting outside the
    // fitted rect.
    painter.translate(at.topLeft());
    painter.setClipRect(QRectF(QPointF(0, 0), at.size()));
    Pages->PaintPage(Index, painter, scale);
    painter.restore();
}

TLVXDesignPreview::TLVXDesignPreview(QWidget* parent) : QWidget(parent), Pages(new TLVXPageSet)
{
    PageView = new TLVXDesignPageView(this);
    PageView->setObjectName(QStringLiteral("PreviewPage"));
    ErrorLabel = new QLabel(this);
    ErrorLabel->setObjectName(QStringLiteral("PreviewError"));
    ErrorLabel->setWordWrap(true);
    ErrorLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ErrorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ErrorLabel->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    ErrorLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ErrorLabel->hide();

    PageBox = new QSpinBox(this);
    PageBox->setObjectName(QStringLiteral("PreviewPageBox"));
    PageBox->setRange(1, 1);
    PageCountLabel = new QLabel(this);
    PageCountLabel->setObjectName(QStringLiteral("PreviewPageCount"));

    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(new QLabel(QStringLiteral("预览第"), this));
    pageRow->addWidget(PageBox);
    pageRow->addWidget(PageCountLabel);
    pageRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(pageRow);
    layout->addWidget(PageView, 1);
    layout->addWidget(ErrorLabel, 1);

    // During an error the page set is empty, so page changes are ignored.
    connect(PageBox, &QSpinBox::valueChanged, this, [this](int page) {
        if (!HasError())
            PageView->SetPage(Pages.Get(), page - 1);
    });
}

TLVXDesignPreview::~TLVXDesignPreview() = default;

int TLVXDesignPreview::PageCount() const
{
    return HasError() ? 0 : Pages->PageCount();
}

void TLVXDesignPreview::ShowPage(int index)
{
    PageBox->setValue(index + 1);
}

void TLVXDesignPreview::Build(ILVXMetaData* metaData, ILVXDataStore* dataStore,
                              ILVXParameters* parameters)
{
    // The view must not paint pages that are being replaced.
    PageView->SetPage(nullptr, -1);
    Pages->Clear();
    Error.clear();
    try {
        TLVXPtr<TLVXBuilder> builder = new TLVXBuilder;
        builder->SetMetaData(metaData);
        builder->SetDataStore(dataStore);
        builder->SetParameters(parameters);
        // The builder fills the preview's own page set, which is why it is cleared first and again
        // on failure.
        builder->SetPageContainer(Pages.Get());
        TLVXPtr<ILVXResultMatrix> result = builder->BuildResult();
        // A null result or failed pagination is turned into an exception so it reaches the same
        // error path.
        if (!result || !builder->Paginate(result.Get()))
            throw ELVXEngine(QStringLiteral("报表无法排版").toStdString());
    } catch (const std::exception& error) {
        // Clearing again drops any pages produced before the failure, so PageSet() is empty after
        // an error.
        Pages->Clear();
        ShowError(QString::fromStdString(error.what()));
        // Built is emitted on failure as well as on success.
        emit Built();
        return;
    }

    const int count = Pages->PageCount();
    // The user stays on the same page when possible: page 5 of a new 3-page build shows page 3,
    // and a 0-page build shows 1.
    const int page = std::clamp(PageBox->value(), 1, std::max(1, count));
    {
        // Signals are blocked so the range and value changes do not call SetPage; SetPage is
        // called once, below, after the labels are updated.
        const QSignalBlocker blocker(PageBox);
        PageBox->setRange(1, std::max(1, count));
        PageBox->setValue(page);
    }
    PageBox->setEnabled(count > 1);
    PageCountLabel->setText(QStringLiteral("页，共 %1 页").arg(count));
    ErrorLabel->hide();
    PageView->show();
    PageView->SetPage(Pages.Get(), page - 1);
    emit Built();
}

void TLVXDesignPreview::ShowError(const QString& message)
{
    // An empty message is replaced, because HasError() tests for a non-empty Error and would
    // otherwise report no error.
    Error = message.isEmpty() ? QStringLiteral("报表生成失败") : message;
    ErrorLabel->setText(QStringLiteral("报表生成失败：\n%1").arg(Error));
    PageView->hide();
    ErrorLabel->show();
    PageBox->setEnabled(false);
    PageCountLabel->setText(QStringLiteral("页，共 0 页"));
}

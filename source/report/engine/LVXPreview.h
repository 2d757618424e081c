// The preview handed to the program: the page view inside one of its windows, with the
// optional request for a new build (F5 in the view).
#pragma once

#include <QPointer>

#include "LVXInterface.h"

class TLVXPreviewWidget;
class TLVXPageSet;

class TLVXPreview final : public TRefCounted<ILVXPreview>, public ILVXRebuildRequest {
public:
    // The view becomes a child of the window; Qt owns it, so a window closed first takes
    // the view with it.
    explicit TLVXPreview(QWidget* window);
    ~TLVXPreview() override;

    void AddRef() noexcept override { TRefCounted<ILVXPreview>::AddRef(); }
    void Release() noexcept override { TRefCounted<ILVXPreview>::Release(); }
    void* QueryInterface(const std::string& iid) noexcept override;

    void SetSize(int width, int height) override;
    void SetPageContainer(ILVXPageContainer* pages) override;
    void SetEvents(ILVXPreviewEvents* events) override { Events = events; }
    void Clear() override;
    void Refresh() override;
    bool Print(int how) override;

    void Zoom(int mode) override;
    void SetZoomPercent(int percent) override;
    int ZoomPercent() const override;
    void SetLayout(int columns, int rows) override;

    void FirstPage() override;
    void PrevPage() override;
    void NextPage() override;
    void PageUp() override;
    void PageDown() override;
    void LastPage() override;
    void GoToPage(int index) override;
    int PageIndex() const override;
    int PageCount() const override;
    bool IsFirstPage() const override;
    bool IsLastPage() const override;

    void SetRebuildCallback(ILVXRebuildCallback* callback) override { Rebuild = callback; }

    // The view, while its window lives.
    TLVXPreviewWidget* Widget() const;

private:
    void RequestRebuild();

    QPointer<TLVXPreviewWidget> View;
    TLVXPtr<ILVXPageContainer> Pages;
    ILVXPreviewEvents* Events = nullptr;
    ILVXRebuildCallback* Rebuild = nullptr;
};

// Small helpers shared by the engine's tests: building a template over a store, reading
// a result back as texts, recording progress.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "LVXBuilder.h"
#include "LVXMetaData.h"
#include "LVXPageSet.h"

// Keeps every progress callback in arrival order as a (text, finished) pair, so a test can check
// the whole sequence the builder reported.
struct TRecordingProgress final : ILVXProgressHandler {
    std::vector<std::pair<std::string, bool>> Calls;
    void Progress(const std::string& text, bool finished) override
    {
        Calls.emplace_back(text, finished);
    }
};

// Loads the template into fresh metadata, gives the builder the progress handler, metadata, store
// and page container, then builds the result matrix; Paginate runs only when pages is given, and
// only after BuildResult because it splits the built result.
inline TLVXPtr<ILVXResultMatrix> BuildReport(const std::string& templateText, ILVXDataStore* store,
                                             ILVXProgressHandler* progress,
                                             TLVXPageSet* pages = nullptr)
{
    TLVXPtr<TLVXMetaData> metaData(new TLVXMetaData);
    metaData->LoadFromText(templateText);
    TLVXPtr<TLVXBuilder> builder(new TLVXBuilder);
    builder->SetProgressHandler(progress);
    builder->SetMetaData(metaData.Get());
    builder->SetDataStore(store);
    builder->SetPageContainer(pages);
    TLVXPtr<ILVXResultMatrix> result = builder->BuildResult();
    if (pages)
        builder->Paginate(result.Get());
    return result;
}

// Copies each cell's text row by row into plain strings, so a whole layout can be compared
// directly or searched with FindRow.
inline std::vector<std::vector<std::string>> MatrixTexts(ILVXResultMatrix& result)
{
    std::vector<std::vector<std::string>> rows(result.RowCount());
    for (int r = 0; r < result.RowCount(); ++r)
        for (int c = 0; c < result.ColumnCount(); ++c) rows[r].push_back(result.Cell(r, c).Text);
    return rows;
}

// The first row with a cell of that text, or -1.
inline int FindRow(const std::vector<std::vector<std::string>>& rows, const std::string& text,
                   int from = 0)
{
    // A from at or past the row count returns -1 at once.
    for (int r = from; r < static_cast<int>(rows.size()); ++r)
        for (const std::string& cell : rows[r])
            if (cell == text)
                return r;
    return -1;
}

// The records of a table in the order of adding, as a view of their own.
#pragma once

#include "KDMRefCounted.h"

class TKDMTableImpl;

class TKDMViewImpl final : public TKDMRefCounted<IKDMView> {
public:
    explicit TKDMViewImpl(TKDMTableImpl* table);
    TKDMPtr<IKDMTable> Table() const override;
    int RecordCount() const override;
    TKDMPtr<IKDMRecord> RecordAt(int index) override;

private:
    ~TKDMViewImpl() override = default;
    TKDMPtr<TKDMTableImpl> Source;
};

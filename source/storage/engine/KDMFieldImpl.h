// A handle to one field of one record. Made on every FieldByName, so they come from a
// free list rather than the general heap.
#pragma once

#include "KDMRecordImpl.h"

class TKDMFieldImpl final : public TKDMRefCounted<IKDMField> {
public:
    TKDMFieldImpl(TKDMRecordImpl* record, int index) : Rec(record), Index(index) {}

    const TKDMFieldInfo& Info() const override;
    TKDMPtr<IKDMRecord> Record() const override;

    std::string AsString() const override;
    double AsFloat() const override;
    std::int64_t AsInteger() const override;
    bool AsBoolean() const override;
    bool IsNull() const override;

    void SetAsString(const std::string& value) override;
    void SetAsFloat(double value) override;
    void SetAsInteger(std::int64_t value) override;
    void SetAsBoolean(bool value) override;
    void SetNull(bool empty) override;

    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

private:
    ~TKDMFieldImpl() override = default;
    // The field's current value as a cell: the stored one or the computed one.
    TKDMCell Current() const;
    void Write(TKDMCell value);

    TKDMPtr<TKDMRecordImpl> Rec;
    int Index;
};

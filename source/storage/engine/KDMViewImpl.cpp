/*
 * Every count and record lookup is passed straight to the source table, so the view shows the
 * table's records as they stand at each call.
 */
#include "KDMViewImpl.h"

#include "KDMTableImpl.h"

TKDMViewImpl::TKDMViewImpl(TKDMTableImpl* table) : Source(table) {}

TKDMPtr<IKDMTable> TKDMViewImpl::Table() const
{
    return TKDMPtr<IKDMTable>(Source.Get());
}

int TKDMViewImpl::RecordCount() const
{
    return Source->RecordCount();
}

TKDMPtr<IKDMRecord> TKDMViewImpl::RecordAt(int index)
{
    return Source->RecordAt(index);
}

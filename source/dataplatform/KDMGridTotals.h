// The sums of a grid's total row, kept term by term: the value each record added to each
// sum is remembered, so that a change updates the sum by difference, exactly, without
// reading the other records again.
#pragma once

#include <memory>
#include <vector>

#include "ExactSum.h"
#include "KDMInterface.h"

class TKDMGridTotals {
public:
    struct TTerm {
        int Column = 0;  // of the grid, to find the sum by
        int Field = 0;   // in the records' table
        bool Computed = false;
    };

    // filterField: a boolean field, only records where it is true are summed; -1 sums
    // every record. fieldCount: the fields of the records' table.
    void Configure(std::vector<TTerm> terms, int filterField, int fieldCount);
    bool Empty() const { return Sums.empty(); }
    // A change of this field can change a sum; any field can when a summed field is
    // computed.
    bool Affects(int field) const;
    bool HasComputedTerms() const { return Computed; }

    // Reads the first rows records of the table afresh.
    void Reset(IKDMTable& table, int rows);
    // Puts the record's current values in place of those it added before.
    void Update(int row, IKDMRecord* record);
    // 0 for a column that is not summed.
    double Total(int column) const;

private:
    struct TSum {
        TTerm Term;
        std::vector<double> Values;  // per record
        TExactSum Sum;
    };
    void Read(int row, IKDMRecord* record, bool first);

    std::vector<std::unique_ptr<TSum>> Sums;
    std::vector<unsigned char> Counted;   // per record: passed the filter when last read
    std::vector<unsigned char> Relevant;  // per field
    int Filter = -1;
    bool Computed = false;
};

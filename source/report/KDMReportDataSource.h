// The data bridge: the tables of a project model presented to the report engine. Every
// table becomes a source with one schema per field, an extra schema for each enumeration
// and expression field, and its records as they were when the source was built.
#pragma once

#include <string>
#include <utility>

#include "KDMInterface.h"
#include "LVXDataSource.h"

// One record of a table.
class TLVXKDMRecord : public TLVXRecord {
public:
    explicit TLVXKDMRecord(TKDMPtr<IKDMRecord> record) : DataRecord(std::move(record)) {}
    IKDMRecord* Record() const { return DataRecord.Get(); }

private:
    TKDMPtr<IKDMRecord> DataRecord;
};

// One field of a table, read from the record's field at the schema's position.
class TLVXKDMFieldSchema : public TLVXFieldSchema {
public:
    // kind and refTable: how the report sees the field (a TLVXFieldKind).
    TLVXKDMFieldSchema(const TKDMFieldInfo& info, int kind, const std::string& refTable);

    std::string AsString(ILVXRecord* record) const override;
    double AsFloat(ILVXRecord* record) const override;
    std::int64_t AsInteger(ILVXRecord* record) const override;
    bool AsBoolean(ILVXRecord* record) const override;
    // Null for an empty field and for a nested table.
    TLVXVariant AsVariant(ILVXRecord* record) const override;

    // The report type code of a data-engine field.
    static int ReportDataType(const TKDMFieldInfo& info);

protected:
    TLVXKDMFieldSchema(TLVXFieldDescription description, const TKDMFieldInfo& info);
    const TKDMFieldInfo& SourceInfo() const { return Info; }
    // The record's field this schema reads; raises ELVXEngine for a record of another kind.
    TKDMPtr<IKDMField> SourceField(ILVXRecord* record) const;

private:
    TKDMFieldInfo Info;
};

// A schema beside the plain one on the same field: the field's name and caption with a
// suffix, text, no key.
class TLVXKDMExtFieldSchema : public TLVXKDMFieldSchema {
protected:
    TLVXKDMExtFieldSchema(const TKDMFieldInfo& info, const std::string& nameSuffix,
                          const std::string& captionSuffix);
};

// Name + "_EnumString", caption + "_枚举值"; reads the field as the plain schema does.
class TLVXKDMEnumFieldSchema : public TLVXKDMExtFieldSchema {
public:
    explicit TLVXKDMEnumFieldSchema(const TKDMFieldInfo& info);
};

// Name + "_Expr", caption + "计算公式"; the field's formula as text. The formula is no
// number: reading it as one raises ELVXEngine.
class TLVXKDMExprFieldSchema : public TLVXKDMExtFieldSchema {
public:
    explicit TLVXKDMExprFieldSchema(const TKDMFieldInfo& info);

    std::string AsString(ILVXRecord* record) const override;
    double AsFloat(ILVXRecord* record) const override;
    std::int64_t AsInteger(ILVXRecord* record) const override;
    bool AsBoolean(ILVXRecord* record) const override;
    TLVXVariant AsVariant(ILVXRecord* record) const override;

private:
    [[noreturn]] void FailNumeric(const char* asWhat) const;
};

// A table's source, over one of its views: the records are taken once, here.
//
// Keys, which the project schema does not declare: a data field named "ID" with the
// property AutoInc "True" is the primary key; a data field named "PID" in a table named
// "Child" + T refers to table T when the database has it. Names compare regardless of
// case. Raises ELVXEngine when the schemas would exceed LVXMaxFieldCount.
class TLVXKDMDataSource : public TLVXDataSource {
public:
    explicit TLVXKDMDataSource(IKDMView* view);

private:
    // Computed fields and totals are the model's: the source keeps it for as long as the
    // report reads its records, whoever made the model.
    TKDMPtr<IKDMModel> Model;
};

// One source per table of the model's first database, in the database's order, each over
// the table's default view and added under its own name.
void FillReportDataStore(ILVXDataStore* store, IKDMModel* model);

// A new model of its own, read from a project's working copy: a snapshot that later edits
// of the open project do not reach (the batch tool reads a project file read-only the
// same way). Raises EKDMEngine when the file cannot be read.
TKDMPtr<IKDMModel> LoadReportModel(const std::string& workingCopy, bool readOnly = false);

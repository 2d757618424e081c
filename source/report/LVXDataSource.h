// The program's side of the data handed to the report engine: a source of records with
// named, typed field schemas. Each value is answered by the field's schema; subclasses
// say where the values come from.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "LVXInterface.h"
#include "LVXObject.h"

// The most field schemas one source holds.
inline constexpr int LVXMaxFieldCount = 255;

// What a field schema tells about its field; the values are the subclass's to read.
struct TLVXFieldDescription {
    std::string Name;
    std::string Caption;
    int DataType = ldtString;  // a TLVXDataType code
    int Position = 0;
    int Kind = lfkOther;       // a TLVXFieldKind
    std::string RefTableName;  // foreign keys only
    std::vector<std::pair<std::string, std::string>> ExtProperties;
    int Size = 0;
    int Precision = 0;
};

class TLVXFieldSchema : public TLVXObject<ILVXFieldSchema> {
public:
    int DataType() const override { return Description.DataType; }
    int Position() const override { return Description.Position; }
    int Kind() const override { return Description.Kind; }
    std::string Name() const override { return Description.Name; }
    void SetName(const std::string& name) override { Description.Name = name; }
    std::string Caption() const override { return Description.Caption; }
    std::string RefTableName() const override { return Description.RefTableName; }
    std::vector<std::pair<std::string, std::string>> ExtProperties() const override
    {
        return Description.ExtProperties;
    }
    int Size() const override { return Description.Size; }
    int Precision() const override { return Description.Precision; }

protected:
    explicit TLVXFieldSchema(TLVXFieldDescription description) : Description(std::move(description))
    {
    }

private:
    TLVXFieldDescription Description;
};

// A record forwards every value request to the field's schema, which knows how to read it.
class TLVXRecord : public TLVXObject<ILVXRecord> {
public:
    std::string AsString(ILVXFieldSchema* field) override;
    double AsFloat(ILVXFieldSchema* field) override;
    std::int64_t AsInteger(ILVXFieldSchema* field) override;
    bool AsBoolean(ILVXFieldSchema* field) override;
    TLVXVariant AsVariant(ILVXFieldSchema* field) override;

protected:
    TLVXRecord() = default;
};

class TLVXDataSource : public TLVXObject<ILVXDataSource> {
public:
    std::string Name() const override { return SourceName; }
    void SetName(const std::string& name) override { SourceName = name; }
    // nullptr outside the range.
    TLVXPtr<ILVXRecord> RecordAt(int index) override;
    int RecordCount() const override { return static_cast<int>(Records.size()); }
    // nullptr outside the range.
    TLVXPtr<ILVXFieldSchema> FieldAt(int index) override;
    TLVXPtr<ILVXFieldSchema> FieldByName(const std::string& text) override;
    int FieldCount() const override { return static_cast<int>(Fields.size()); }
    TLVXPtr<ILVXFieldSchema> PrimaryKeyField() override;
    // The first foreign key that refers to the source's own name.
    TLVXPtr<ILVXFieldSchema> SelfReferenceField() override;
    std::string Caption() const override { return SourceCaption; }
    void SetCaption(const std::string& caption) override { SourceCaption = caption; }
    std::string Description() const override { return SourceDescription; }
    void SetDescription(const std::string& description) override
    {
        SourceDescription = description;
    }

protected:
    TLVXDataSource(std::string name, std::string caption);
    // Raises ELVXEngine beyond LVXMaxFieldCount schemas.
    void AddField(TLVXPtr<ILVXFieldSchema> field);
    void AddRecord(TLVXPtr<ILVXRecord> record);

private:
    std::string SourceName;
    std::string SourceCaption;
    std::string SourceDescription;
    std::vector<TLVXPtr<ILVXFieldSchema>> Fields;
    std::vector<TLVXPtr<ILVXRecord>> Records;
};

// Report data sources over plain vectors, answering through the engine's interfaces only,
// as the program's own sources do.
#pragma once

#include <QString>

#include <string>
#include <utility>
#include <vector>

#include "LVXObject.h"

// A field as the tests describe it before it becomes a schema: name, engine data type (string
// unless given), caption, and the extra name/value properties that ExtProperties hands back
// unchanged.
struct TFakeField {
    std::string Name;
    int Type = ldtString;
    std::string Caption;
    std::vector<std::pair<std::string, std::string>> ExtProperties;
};

// A row of values indexed by field position; each typed read is passed back to the field's schema,
// so every conversion rule lives in TFakeFieldSchema.
class TFakeRecord final : public TLVXObject<ILVXRecord> {
public:
    explicit TFakeRecord(std::vector<TLVXVariant> values) : Values(std::move(values)) {}
    std::string AsString(ILVXFieldSchema* field) override { return field->AsString(this); }
    double AsFloat(ILVXFieldSchema* field) override { return field->AsFloat(this); }
    std::int64_t AsInteger(ILVXFieldSchema* field) override { return field->AsInteger(this); }
    bool AsBoolean(ILVXFieldSchema* field) override { return field->AsBoolean(this); }
    TLVXVariant AsVariant(ILVXFieldSchema* field) override { return field->AsVariant(this); }

    std::vector<TLVXVariant> Values;
};

class TFakeFieldSchema final : public TLVXObject<ILVXFieldSchema> {
public:
    TFakeFieldSchema(TFakeField field, int position)
        : Field(std::move(field)), FieldPosition(position)
    {
    }
    int DataType() const override { return Field.Type; }
    int Position() const override { return FieldPosition; }
    // Only a field named exactly "ID" reports itself as the primary key; every other field is
    // lfkOther.
    int Kind() const override { return Field.Name == "ID" ? lfkPrimaryKey : lfkOther; }
    std::string Name() const override { return Field.Name; }
    void SetName(const std::string& name) override { Field.Name = name; }
    std::string Caption() const override { return Field.Caption; }
    std::string RefTableName() const override { return {}; }
    std::vector<std::pair<std::string, std::string>> ExtProperties() const override
    {
        return Field.ExtProperties;
    }
    int Size() const override { return 0; }
    int Precision() const override { return 0; }

    // The cast assumes every record given here was made by a TFakeDataSource. A position past the
    // end of the record's values yields an empty variant, which is how short rows read back.
    TLVXVariant AsVariant(ILVXRecord* record) const override
    {
        const auto& values = static_cast<TFakeRecord*>(record)->Values;
        return FieldPosition < static_cast<int>(values.size()) ? values[FieldPosition]
                                                               : TLVXVariant{};
    }
    // Gives the text of whichever alternative the variant holds. Doubles go through
    // QString::number's default six significant digits, so 1.23456789 becomes "1.23457". Booleans
    // become "True" or "False". An empty variant gives an empty string.
    std::string AsString(ILVXRecord* record) const override
    {
        const TLVXVariant value = AsVariant(record);
        if (const auto* s = std::get_if<std::string>(&value))
            return *s;
        if (const auto* i = std::get_if<std::int64_t>(&value))
            return std::to_string(*i);
        if (const auto* d = std::get_if<double>(&value))
            return QString::number(*d).toStdString();
        if (const auto* b = std::get_if<bool>(&value))
            return *b ? "True" : "False";
        return {};
    }
    // The number is parsed from the text, so doubles keep only six significant digits: 1234567.8
    // prints as "1.23457e+06" and reads back as 1234570. Text that does not parse, including an
    // empty string, gives 0.
    double AsFloat(ILVXRecord* record) const override
    {
        return QString::fromStdString(AsString(record)).toDouble();
    }
    // The cast truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
    std::int64_t AsInteger(ILVXRecord* record) const override
    {
        return static_cast<std::int64_t>(AsFloat(record));
    }
    // Only the exact text "True" counts as true, so an integer 1 or a Null value reads as false.
    bool AsBoolean(ILVXRecord* record) const override { return AsString(record) == "True"; }

private:
    TFakeField Field;
    int FieldPosition;
};

class TFakeDataSource final : public TLVXObject<ILVXDataSource> {
public:
    // Each schema's position is its index in the given order, taken from the vector's size before
    // the push.
    TFakeDataSource(std::string name, const std::vector<TFakeField>& fields)
        : SourceName(std::move(name))
    {
        for (const TFakeField& field : fields)
            Fields.emplace_back(new TFakeFieldSchema(field, static_cast<int>(Fields.size())));
    }

    // Values in field order; missing trailing values are Null.
    void AddRecord(std::vector<TLVXVariant> values)
    {
        Records.emplace_back(new TFakeRecord(std::move(values)));
    }
    int FieldIndex(const std::string& name) const
    {
        for (std::size_t i = 0; i < Fields.size(); ++i)
            if (Fields[i]->Name() == name)
                return static_cast<int>(i);
        return -1;
    }

    std::string Name() const override { return SourceName; }
    void SetName(const std::string& name) override { SourceName = name; }
    // Indices out of range, negative ones included, give a null pointer.
    TLVXPtr<ILVXRecord> RecordAt(int index) override
    {
        if (index < 0 || index >= RecordCount())
            return nullptr;
        return Records[index];
    }
    int RecordCount() const override { return static_cast<int>(Records.size()); }
    TLVXPtr<ILVXFieldSchema> FieldAt(int index) override
    {
        if (index < 0 || index >= FieldCount())
            return nullptr;
        return Fields[index];
    }
    // A match on the name always beats a match on the caption, and both comparisons ignore case.
    // For example, "名称" finds the field captioned so only when no field is named "名称".
    TLVXPtr<ILVXFieldSchema> FieldByName(const std::string& text) override
    {
        const QString wanted = QString::fromStdString(text);
        for (const auto& field : Fields)
            if (QString::fromStdString(field->Name()).compare(wanted, Qt::CaseInsensitive) == 0)
                return field;
        for (const auto& field : Fields)
            if (QString::fromStdString(field->Caption()).compare(wanted, Qt::CaseInsensitive) == 0)
                return field;
        return nullptr;
    }
    int FieldCount() const override { return static_cast<int>(Fields.size()); }
    // This is null when no field is named or captioned "ID", as ChildSquare's PID-carrying rows
    // still have ID first.
    TLVXPtr<ILVXFieldSchema> PrimaryKeyField() override { return FieldByName("ID"); }
    // Children are kept in a separate source linked through PID, not through a field of the same
    // source.
    TLVXPtr<ILVXFieldSchema> SelfReferenceField() override { return nullptr; }
    std::string Caption() const override { return SourceCaption; }
    void SetCaption(const std::string& caption) override { SourceCaption = caption; }
    std::string Description() const override { return {}; }
    // The description is not stored, so setting it has no effect.
    void SetDescription(const std::string& /*description*/) override {}

private:
    std::string SourceName;
    std::string SourceCaption;
    // RecordAt and FieldAt return these same objects through their interface types.
    std::vector<TLVXPtr<TFakeFieldSchema>> Fields;
    std::vector<TLVXPtr<TFakeRecord>> Records;
};

// The data an expression reads during a build: the store's sources and their records,
// the parameters, and the rows being walked.
#pragma once

#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

#include "LVXExpression.h"
#include "LVXInterface.h"

class TLVXDataContext final : public ILVXEvalContext {
public:
    TLVXDataContext(ILVXDataStore* store, ILVXParameters* parameters);
    ~TLVXDataContext();

    TLVXValue FieldValue(const QString& source, const QString& field) override;
    int RecordCount(const QString& source) override;
    void EnterRow(const QString& source, int index) override;
    void LeaveRow() override;
    TLVXValue Parameter(const QString& name) override;
    TLVXValue Variable(const QString& name) override;
    int FindRecord(const QString& source, const QString& field, double value) override;

    bool HasSource(const QString& source);
    bool HasField(const QString& source, const QString& field);
    // Page and Pages give placeholders the pagination replaces; elsewhere they are errors.
    void SetPageTextMode(bool on) { PageTextMode = on; }

private:
    struct TField {
        TLVXPtr<ILVXFieldSchema> Schema;
        int Type = ldtString;
        QStringList Items;  // enumeration items, from the "Items" property
    };
    struct TSource {
        QString Name;
        TLVXPtr<ILVXDataSource> Source;
        QHash<QString, std::shared_ptr<TField>> Fields;  // by lower-case name
        // Indexes of numeric fields: value to the first record holding it.
        QHash<QString, std::shared_ptr<QHash<double, int>>> Indexes;
    };
    struct TRow {
        TSource* Source;
        int Index;
        TLVXPtr<ILVXRecord> Record;
    };

    TSource& FindSource(const QString& name);
    TSource* TryFindSource(const QString& name);
    TField* FindField(TSource& source, const QString& name);
    TLVXValue Read(TField& field, ILVXRecord* record);

    TLVXPtr<ILVXDataStore> Store;
    TLVXPtr<ILVXParameters> Parameters;
    QHash<QString, std::shared_ptr<TSource>> Sources;  // by lower-case name
    std::vector<TRow> Rows;
    bool PageTextMode = false;
};

class TLVXGridPlan;

// The grid plan of the squares in squareSource with their children in childSource (by
// PID) and the side length from projectSource; raises ELVXEngine for a missing square
// source.
std::shared_ptr<TLVXGridPlan> LVXReadGridPlan(TLVXDataContext& context, const QString& squareSource,
                                              const QString& childSource,
                                              const QString& projectSource);

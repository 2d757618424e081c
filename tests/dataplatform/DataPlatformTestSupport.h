// Grids for the database grid tests: a real project grid on the real engine, and the
// grid's data source over its tables with the shipped settings.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <memory>
#include <string>

#include "GridTestSupport.h"
#include "KDMDBDataSource.h"
#include "KDMDBGrid.h"
#include "KDMGridSettings.h"

// The settings file the build places beside the test, as beside the program.
inline QString ShippedSettingsPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/EWC.kdf");
}

inline const TKDMGridSettings& ShippedSettings()
{
    static const TKDMGridSettings settings = TKDMGridSettings::LoadFromFile(ShippedSettingsPath());
    return settings;
}

inline std::unique_ptr<TKDMDBDataSource> MakeSource(const TTestGrid& grid)
{
    return std::make_unique<TKDMDBDataSource>(
        grid.Grid->SquareTable(), grid.Grid->ChildSquareTable(), grid.Grid->ProjectTable());
}

// The table of squares as the program sets it up: the shipped settings over the source.
inline std::unique_ptr<TKDMDBGrid> MakeShippedGrid(TKDMDBDataSource& source)
{
    auto grid = std::make_unique<TKDMDBGrid>();
    grid->LoadSettings(ShippedSettingsPath());
    grid->SetDataSource(&source);
    return grid;
}

// The column showing a field, -1 when none does.
inline int ColumnOf(const TKDMDBDataSource& source, const std::string& field)
{
    for (int c = 0; c < source.columnCount(); ++c) {
        if (source.ColumnFieldName(c) == field)
            return c;
    }
    return -1;
}

inline TKDMPtr<IKDMRecord> SquareRecord(const TTestGrid& grid, const std::string& name)
{
    IKDMTable* table = name.find(':') == std::string::npos ? grid.Grid->SquareTable()
                                                           : grid.Grid->ChildSquareTable();
    return table->FindRecord("Name", name);
}

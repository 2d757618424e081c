// Grids for the model tests, built through the real engine library on a model with the
// project schema, as the program builds a new project.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "ChildSquare.h"
#include "KDMEngineUtils.h"
#include "LocalFiles.h"
#include "ProjectSchema.h"
#include "SingleSquare.h"
#include "SquareGrid.h"
#include "SquareNames.h"

// The bytes of a file, empty when there is none.
inline std::string ReadBytes(const std::string& path)
{
    return ReadFileBytes(path).value_or("");
}

struct TTestGrid {
    TKDMPtr<IKDMModel> Model;
    std::unique_ptr<TSquareGrid> Grid;

    static TKDMPtr<IKDMModel> EmptyModel()
    {
        auto model = KDMEngine()->CreateModel(true, 0);
        DefineProjectSchema(model.Get());
        return model;
    }

    // rows x cols squares of side metres.
    static TTestGrid Make(int rows, int cols, int side = 20)
    {
        TTestGrid t;
        t.Model = EmptyModel();
        t.Grid = TSquareGrid::CreateNew(t.Model, "测试工程", rows, cols, side);
        return t;
    }

    // The grid of the same records built anew, as after opening the project.
    std::unique_ptr<TSquareGrid> Reopen() const { return TSquareGrid::Create(Model); }

    void Save(const std::string& file) const
    {
        KDMEngine()->CreateWriter()->SaveToFile(file, Model.Get(), true, true);
    }
    static TTestGrid Load(const std::string& file)
    {
        TTestGrid t;
        t.Model = KDMEngine()->CreateModel(true, 0);
        KDMEngine()->CreateReader()->LoadFromFile(file, t.Model.Get(), false);
        t.Grid = TSquareGrid::Create(t.Model);
        return t;
    }

    TSingleSquare& Square(int r, int c) const { return *Grid->SquareAt(r, c); }
    TChildSquare& Child(int r, int c, int i, int j) const
    {
        return *Grid->SquareAt(r, c)->ChildAt(i, j);
    }

    // A stored field of a square or child square record, found by its name.
    TKDMPtr<IKDMField> Field(const std::string& squareName, const std::string& field) const
    {
        IKDMTable* table = squareName.find(':') == std::string::npos ? Grid->SquareTable()
                                                                     : Grid->ChildSquareTable();
        return table->FindRecord("Name", squareName)->FieldByName(field);
    }
    std::string Text(const std::string& squareName, const std::string& field) const
    {
        return Field(squareName, field)->AsString();
    }
    TKDMPtr<IKDMField> ProjectField(const std::string& field) const
    {
        return Grid->ProjectTable()->RecordAt(0)->FieldByName(field);
    }

    // Sets the natural elevation of every corner of a square's own record, and of no other.
    static void SetCorners(TSquareBase& square, const std::string& a, const std::string& b,
                           const std::string& c, const std::string& d, bool natural = true)
    {
        const std::string* texts[4] = {&a, &b, &c, &d};
        for (TCorner corner : {cnA, cnB, cnC, cnD}) {
            square.DataRecord()
                ->FieldByName(CornerFieldName(corner, natural))
                ->SetAsString(*texts[corner]);
        }
    }
};

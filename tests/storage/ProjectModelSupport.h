// Project models for the storage tests, made through the engine library as the program
// makes them.
#pragma once

#include <string>

#include "KDMEngineUtils.h"
#include "ProjectSchema.h"

// Holds one model and handles to its three tables. Bind must run after the model has its tables,
// from the schema in Empty or from the file in Load, before any other method uses Project, Square
// or Child.
struct TProjectModel {
    TKDMPtr<IKDMModel> Model;
    TKDMPtr<IKDMTable> Project, Square, Child;

    // An empty project with the schema and no records.
    static TProjectModel Empty()
    {
        TProjectModel p;
        p.Model = KDMEngine()->CreateModel(true, 0);
        DefineProjectSchema(p.Model.Get());
        p.Bind();
        return p;
    }
    static TProjectModel Load(const std::string& file)
    {
        TProjectModel p;
        p.Model = KDMEngine()->CreateModel(true, 0);
        // No schema is defined here, so the tables Bind looks up are those the file brings.
        KDMEngine()->CreateReader()->LoadFromFile(file, p.Model.Get(), false);
        p.Bind();
        return p;
    }
    void Save(const std::string& file) const
    {
        KDMEngine()->CreateWriter()->SaveToFile(file, Model.Get(), true, true);
    }
    void Bind()
    {
        // Each table is looked up by its name together with the "EWC" argument.
        Project = Model->TableOf("Project", "EWC");
        Square = Model->TableOf("Square", "EWC");
        Child = Model->TableOf("ChildSquare", "EWC");
    }

    // The project record and rows x cols squares named and placed as a new grid has them.
    void AddGrid(int rows, int cols, int side)
    {
        // The project record goes in before the squares and outside the update bracket below. It
        // is the record that ProjectField later reads as record 0.
        auto project = Project->NewRecord();
        project->FieldByName("Name")->SetAsString("测试工程");
        project->FieldByName("RowCount")->SetAsInteger(rows);
        project->FieldByName("ColCount")->SetAsInteger(cols);
        // The lower-case spelling is kept on purpose; FieldNamesIgnoreCase depends on it.
        project->FieldByName("sideLength")->SetAsInteger(side);
        Project->AddRecord(project.Get());
        Model->BeginUpdate();
        // Squares are added row by row, from 1, so square (r, c) sits at index (r-1)*cols + (c-1).
        // With 4 columns, FG2_3 is at 1*4 + 2 = 6.
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= cols; ++c) {
                auto square = Square->NewRecord();
                square->FieldByName("Name")->SetAsString("FG" + std::to_string(r) + "_" +
                                                         std::to_string(c));
                square->FieldByName("Row")->SetAsInteger(r);
                square->FieldByName("Col")->SetAsInteger(c);
                Square->AddRecord(square.Get());
            }
        }
        Model->EndUpdate();
    }

    // n x n child records of a square, as a subdivision adds them.
    void AddChildren(const std::string& squareName, int n)
    {
        // The result is used without a check, so squareName must already name a square.
        auto parent = Square->FindRecord("Name", squareName);
        // ChildRow records the subdivision. A child's side length is read as the parent's side
        // divided by it, so 20 with n = 3 gives 20/3.
        parent->FieldByName("ChildRow")->SetAsInteger(n);
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= n; ++j) {
                auto child = Child->NewRecord();
                // The parent's ID, copied as text, is the only link from a child to its square.
                child->FieldByName("PID")->SetAsString(parent->FieldByName("ID")->AsString());
                child->FieldByName("Name")->SetAsString(squareName + ":" + std::to_string(i) + "_" +
                                                        std::to_string(j));
                child->FieldByName("Row")->SetAsInteger(i);
                child->FieldByName("Col")->SetAsInteger(j);
                Child->AddRecord(child.Get());
            }
        }
    }

    TKDMPtr<IKDMField> Field(const TKDMPtr<IKDMTable>& table, const std::string& name,
                             const std::string& field) const
    {
        // The record is used without a check, so name must exist in table.
        return table->FindRecord("Name", name)->FieldByName(field);
    }
    TKDMPtr<IKDMField> ProjectField(const std::string& field) const
    {
        // This needs the project record that AddGrid adds, or one loaded from a file.
        return Project->RecordAt(0)->FieldByName(field);
    }
};

// A valid project: a 2 x 3 grid with elevations, one square subdivided 2 x 2.
inline TProjectModel ValidProjectModel()
{
    auto site = TProjectModel::Empty();
    site.AddGrid(2, 3, 20);
    site.ProjectField("H0")->SetAsString("10.5");
    // Every square gets the same elevations and volumes.
    for (int r = 0; r < site.Square->RecordCount(); ++r) {
        auto square = site.Square->RecordAt(r);
        square->FieldByName("NaturalHA")->SetAsString("9.25");
        square->FieldByName("NaturalHC")->SetAsString("10.125");
        square->FieldByName("ExcavationVolume")->SetAsFloat(-100.5);
        square->FieldByName("FillingVolume")->SetAsFloat(30.25);
    }
    // FG2_2 exists because the grid above is 2 x 3.
    site.AddChildren("FG2_2", 2);
    return site;
}

inline void WriteValidProjectFile(const std::string& file)
{
    ValidProjectModel().Save(file);
}

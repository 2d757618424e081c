// The data engine on project-sized data: finding a square by name, saving and loading a
// project of a million squares next to the same work done with SQLite directly, and
// reading a computed construction height against reading a stored field.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "KDMEngineUtils.h"
#include "LocalFiles.h"
#include "ProjectSchema.h"
#include "SurveyElevation.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// A site as a survey fills it

using TPlainCell = std::variant<std::monostate, std::int64_t, double, std::string>;

std::string SquareName(int row, int col)
{
    return "FG" + std::to_string(row) + "_" + std::to_string(col);
}

// The value a stored field of square (row, col) holds; empty where a survey leaves it empty.
TPlainCell SquareValue(const TKDMFieldInfo& field, int row, int col, int cols)
{
    const std::string& name = field.Name;
    const auto seed = static_cast<std::uint64_t>(row) * 4099 + static_cast<std::uint64_t>(col);
    if (name == "ID")
        return std::int64_t{(row - 1) * static_cast<std::int64_t>(cols) + col};
    if (name == "Name")
        return SquareName(row, col);
    if (name == "Row")
        return std::int64_t{row};
    if (name == "Col")
        return std::int64_t{col};
    if (name.starts_with("NaturalH"))
        return Elevation(seed * 8 + (name.back() - 'A'));
    if (name.starts_with("DesignH"))
        return Elevation(seed * 8 + 4 + (name.back() - 'A'));
    if (name == "H0")
        return std::monostate{};
    if (name == "ExcavationVolume")
        return -static_cast<double>(seed % 9973) / 7.0;
    if (name == "FillingVolume")
        return static_cast<double>(seed % 7919) / 3.0;
    if (name.starts_with("ZeroPoint"))
        return seed % 3 == 0 ? -1.0 : static_cast<double>(seed % 97) / 97;
    if (field.DataType == dtFloat)
        return 0.0;
    if (field.DataType == dtBoolean)
        return std::int64_t{name == "OnlyCalcByUser" ? 0 : 1};
    return std::int64_t{0};  // choices and subdivisions
}

const TKDMTableInfo& SquareTable()
{
    static const TKDMTableInfo square = ProjectSchemaTables()[1];
    return square;
}

// The fields that have a column in the file, in their order.
const std::vector<int>& StoredFields()
{
    static const std::vector<int> stored = [] {
        std::vector<int> fields;
        const auto& info = SquareTable().Fields;
        for (std::size_t f = 0; f < info.size(); ++f)
            if (info[f].Kind == fkData || info[f].Kind == fkEnum)
                fields.push_back(static_cast<int>(f));
        return fields;
    }();
    return stored;
}

void Write(IKDMField& field, const TPlainCell& value)
{
    if (auto* i = std::get_if<std::int64_t>(&value)) {
        if (field.Info().DataType == dtBoolean)
            field.SetAsBoolean(*i != 0);
        else
            field.SetAsInteger(*i);
    } else if (auto* d = std::get_if<double>(&value)) {
        field.SetAsFloat(*d);
    } else if (auto* s = std::get_if<std::string>(&value)) {
        field.SetAsString(*s);
    } else {
        field.SetNull(true);
    }
}

// A project of rows x cols squares, every stored field filled.
TKDMPtr<IKDMModel> BuildSite(int rows, int cols)
{
    auto model = KDMEngine()->CreateModel(true, 0);
    DefineProjectSchema(model.Get());
    auto projectTable = model->TableOf("Project", ProjectDatabaseName);
    auto squares = model->TableOf("Square", ProjectDatabaseName);
    auto project = projectTable->NewRecord();
    project->FieldByName("Name")->SetAsString("场地平整工程");
    project->FieldByName("RowCount")->SetAsInteger(rows);
    project->FieldByName("ColCount")->SetAsInteger(cols);
    project->FieldByName("SideLength")->SetAsInteger(20);
    project->FieldByName("H0")->SetAsString("10.5");
    projectTable->AddRecord(project.Get());
    const auto& info = SquareTable().Fields;
    model->BeginUpdate();
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            auto square = squares->NewRecord();
            for (int f : StoredFields())
                Write(*square->FieldAt(f), SquareValue(info[f], r, c, cols));
            squares->AddRecord(square.Get());
        }
    }
    model->EndUpdate();
    return model;
}

// A folder for the files of this run, removed at exit.
const fs::path& BenchFolder()
{
    static const TTempFolder folder("terrava-bench");
    return folder.Path();
}

constexpr int kSide = 1000;  // the saved and loaded project: 1000 x 1000 squares

// Built once for the save and load benchmarks; released before the engine at exit.
IKDMModel* Site()
{
    static const TKDMPtr<IKDMModel> site = BuildSite(kSide, kSide);
    return site.Get();
}

const std::string& SiteFile()
{
    static const std::string file = [] {
        std::string name = (BenchFolder() / "site.ewc").string();
        KDMEngine()->CreateWriter()->SaveToFile(name, Site(), true, true);
        return name;
    }();
    return file;
}

// The same squares as plain rows: "_seq" then each stored field.
const std::vector<std::vector<TPlainCell>>& PlainRows()
{
    static const std::vector<std::vector<TPlainCell>> rows = [] {
        std::vector<std::vector<TPlainCell>> all;
        all.reserve(static_cast<std::size_t>(kSide) * kSide);
        const auto& info = SquareTable().Fields;
        for (int r = 1; r <= kSide; ++r) {
            for (int c = 1; c <= kSide; ++c) {
                std::vector<TPlainCell> row;
                row.emplace_back(static_cast<std::int64_t>(all.size()));
                for (int f : StoredFields()) row.push_back(SquareValue(info[f], r, c, kSide));
                all.push_back(std::move(row));
            }
        }
        return all;
    }();
    return rows;
}

// ---------------------------------------------------------------------------
// Plain SQLite, opened as the engine opens its files

void Check(sqlite3* db, int rc, int expected = SQLITE_OK)
{
    if (rc != expected)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void Exec(sqlite3* db, const std::string& sql)
{
    Check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
}

std::string SquareColumns()
{
    std::string columns = "\"_seq\"";
    for (int f : StoredFields()) columns += ", \"" + SquareTable().Fields[f].Name + "\"";
    return columns;
}

void PlainSave(const std::string& file)
{
    sqlite3* db = nullptr;
    Check(db, sqlite3_open_v2(file.c_str(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                              nullptr));
    Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA page_size=8192");
    Exec(db, "BEGIN");
    // Untyped columns with the row order as key, as the engine lays a table out.
    Exec(db, "CREATE TABLE \"EWC.Square\"(\"_seq\" INTEGER PRIMARY KEY" +
                 SquareColumns().substr(std::string("\"_seq\"").size()) + ")");
    std::string insert = "INSERT INTO \"EWC.Square\" VALUES(?";
    for (std::size_t i = 0; i < StoredFields().size(); ++i) insert += ", ?";
    sqlite3_stmt* statement = nullptr;
    Check(db, sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &statement, nullptr));
    for (const auto& row : PlainRows()) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            int i = static_cast<int>(c) + 1;
            const TPlainCell& cell = row[c];
            if (auto* n = std::get_if<std::int64_t>(&cell))
                sqlite3_bind_int64(statement, i, *n);
            else if (auto* d = std::get_if<double>(&cell))
                sqlite3_bind_double(statement, i, *d);
            else if (auto* s = std::get_if<std::string>(&cell))
                sqlite3_bind_text(statement, i, s->data(), static_cast<int>(s->size()),
                                  SQLITE_STATIC);
            else
                sqlite3_bind_null(statement, i);
        }
        Check(db, sqlite3_step(statement), SQLITE_DONE);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    Exec(db, "COMMIT");
    Check(db, sqlite3_close(db));
}

// A square as plain code would hold it: its texts and its numbers.
struct TPlainSquare {
    std::array<std::string, 10> Texts;
    std::array<double, 18> Numbers;  // "_seq" first
};

std::vector<TPlainSquare> PlainLoad(const std::string& file)
{
    // Where each column goes: a text slot, or a number slot (bit 16 set).
    std::vector<int> slots = {0x10000};
    int texts = 0, numbers = 1;
    for (int f : StoredFields())
        slots.push_back(SquareTable().Fields[f].DataType == dtString ? texts++
                                                                     : 0x10000 | numbers++);
    if (texts > static_cast<int>(TPlainSquare().Texts.size()) ||
        numbers > static_cast<int>(TPlainSquare().Numbers.size()))
        throw std::logic_error("TPlainSquare does not fit the Square table");
    sqlite3* db = nullptr;
    Check(db,
          sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr));
    sqlite3_stmt* statement = nullptr;
    std::string select = "SELECT " + SquareColumns() + " FROM \"EWC.Square\" ORDER BY \"_seq\"";
    Check(db, sqlite3_prepare_v2(db, select.c_str(), -1, &statement, nullptr));
    std::vector<TPlainSquare> squares;
    const int columns = static_cast<int>(slots.size());
    while (sqlite3_step(statement) == SQLITE_ROW) {
        TPlainSquare& square = squares.emplace_back();
        for (int i = 0; i < columns; ++i) {
            int slot = slots[i];
            if (slot & 0x10000) {
                square.Numbers[slot & 0xFFFF] = sqlite3_column_double(statement, i);
            } else if (auto* text = sqlite3_column_text(statement, i)) {
                square.Texts[slot].assign(
                    reinterpret_cast<const char*>(text),
                    static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
            }
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return squares;
}

// ---------------------------------------------------------------------------
// Timing: each engine run is compared with the plain run of the same work just before it.

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct TPlainTime {
    double Total = 0;
    std::int64_t Runs = 0;
    double Mean() const { return Runs ? Total / static_cast<double>(Runs) : 0; }
};
TPlainTime PlainSaveTime, PlainLoadTime;

void ReportRatio(benchmark::State& state, double oursTotal, const TPlainTime& plain)
{
    if (plain.Runs == 0 || state.iterations() == 0)
        return;
    state.counters["ours_over_plain"] =
        oursTotal / static_cast<double>(state.iterations()) / plain.Mean();
}

void SetSquares(benchmark::State& state)
{
    state.counters["squares"] = static_cast<double>(kSide) * kSide;
}

void BM_SavePlainSqlite(benchmark::State& state)
{
    PlainRows();
    const std::string file = (BenchFolder() / "plain.db").string();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(file);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        PlainSave(file);
        PlainSaveTime.Total += Seconds(start);
        ++PlainSaveTime.Runs;
    }
    SetSquares(state);
}

// Arg 0: into a new file, as the plain run; 1: over the file of the last save, as a
// project is saved again.
void BM_SaveProject(benchmark::State& state)
{
    IKDMModel* site = Site();
    auto writer = KDMEngine()->CreateWriter();
    const std::string file = (BenchFolder() / "saved.ewc").string();
    writer->SaveToFile(file, site, true, true);
    double total = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            state.PauseTiming();
            fs::remove(file);
            state.ResumeTiming();
        }
        auto start = std::chrono::steady_clock::now();
        writer->SaveToFile(file, site, true, true);
        total += Seconds(start);
    }
    SetSquares(state);
    ReportRatio(state, total, PlainSaveTime);
}

void BM_LoadPlainSqlite(benchmark::State& state)
{
    const std::string& file = SiteFile();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto squares = PlainLoad(file);
        PlainLoadTime.Total += Seconds(start);
        ++PlainLoadTime.Runs;
        if (squares.size() != static_cast<std::size_t>(kSide) * kSide)
            state.SkipWithError("the plain read missed rows");
        state.PauseTiming();
        squares = {};
        state.ResumeTiming();
    }
    SetSquares(state);
}

void BM_LoadProject(benchmark::State& state)
{
    const std::string& file = SiteFile();
    auto reader = KDMEngine()->CreateReader();
    double total = 0;
    for (auto _ : state) {
        auto model = KDMEngine()->CreateModel(true, 0);
        auto start = std::chrono::steady_clock::now();
        reader->LoadFromFile(file, model.Get(), false);
        total += Seconds(start);
        if (model->TableOf("Square", ProjectDatabaseName)->RecordCount() != kSide * kSide)
            state.SkipWithError("the load missed records");
        state.PauseTiming();
        model = nullptr;
        state.ResumeTiming();
    }
    SetSquares(state);
    ReportRatio(state, total, PlainLoadTime);
}

// The plain run of each pair goes first, so that the engine's run can be compared with it.
BENCHMARK(BM_SavePlainSqlite)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProject)
    ->ArgName("over_old_file")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlainSqlite)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProject)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Finding a square by name

void BM_FindSquareByName(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int cols = count < 1000 ? count : 1000;
    const int rows = count / cols;
    auto model = BuildSite(rows, cols);
    auto squares = model->TableOf("Square", ProjectDatabaseName);
    std::mt19937 random(7);
    std::vector<std::string> names(static_cast<std::size_t>(state.range(1)));
    for (auto& name : names) {
        name = SquareName(static_cast<int>(random() % rows) + 1,
                          static_cast<int>(random() % cols) + 1);
    }
    // The index is made on the first lookup.
    if (!squares->FindRecord("Name", names[0]))
        state.SkipWithError("no such square");
    std::size_t i = 0;
    for (auto _ : state) {
        auto square = squares->FindRecord("Name", names[i++ & (names.size() - 1)]);
        benchmark::DoNotOptimize(square.Get());
    }
    state.SetItemsProcessed(state.iterations());
}
// Random lookups among 4096 names reach records all over memory once the table is large;
// among 64 they stay in the caches, which shows the cost of the index alone.
void FindArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"squares", "names"});
    for (int names : {4096, 64})
        for (int squares : {1000, 100000, 1000000}) b->Args({squares, names});
}
BENCHMARK(BM_FindSquareByName)->Apply(FindArgs);

// The same lookups in a standard hash map of the names: what a lookup costs once the
// table no longer fits in the caches, whatever the index.
void BM_FindNameInHashMap(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int cols = count < 1000 ? count : 1000;
    const int rows = count / cols;
    std::unordered_map<std::string, int> index;
    index.reserve(static_cast<std::size_t>(count));
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) index.emplace(SquareName(r, c), (r - 1) * cols + c);
    std::mt19937 random(7);
    std::vector<std::string> names(static_cast<std::size_t>(state.range(1)));
    for (auto& name : names) {
        name = SquareName(static_cast<int>(random() % rows) + 1,
                          static_cast<int>(random() % cols) + 1);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        auto found = index.find(names[i++ & (names.size() - 1)]);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindNameInHashMap)->Apply(FindArgs);

// ---------------------------------------------------------------------------
// Reading one field

// A square with no design elevation of its own: the construction height falls back to
// the project's H0.
TKDMPtr<IKDMModel> FallbackSite()
{
    auto model = BuildSite(2, 2);
    auto square = model->TableOf("Square", ProjectDatabaseName)->RecordAt(0);
    square->FieldByName("DesignHA")->SetNull(true);
    square->FieldByName("H0")->SetNull(true);
    return model;
}

void ReadField(benchmark::State& state, const char* fieldName)
{
    auto model = FallbackSite();
    auto square = model->TableOf("Square", ProjectDatabaseName)->RecordAt(0);
    if (square->FieldByName(fieldName)->AsString().empty())
        state.SkipWithError("empty value");
    for (auto _ : state) {
        std::string value = square->FieldByName(fieldName)->AsString();
        benchmark::DoNotOptimize(value);
    }
}

void BM_ReadConstructHeight(benchmark::State& state)
{
    ReadField(state, "ConstructHA");
}
BENCHMARK(BM_ReadConstructHeight);

void BM_ReadStoredElevation(benchmark::State& state)
{
    ReadField(state, "NaturalHA");
}
BENCHMARK(BM_ReadStoredElevation);

// Finding a field by its name as the schema spells it, for names of each length class.
void BM_FieldIndex(benchmark::State& state)
{
    auto model = FallbackSite();
    auto squares = model->TableOf("Square", ProjectDatabaseName);
    const std::string names[] = {"H0", "CanCalc", "NaturalHA", "ZeroPointCD",
                                 "ExtraExcavationVolume"};
    const std::string& name = names[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(squares->FieldIndex(name));
    state.SetLabel(name);
}
BENCHMARK(BM_FieldIndex)->DenseRange(0, 4);

}  // namespace

// The project-file reader against hostile files, the way the program opens them: the
// schema check, the load into the program's schema, the grid over it; and the engine's
// own load of a file's schema as it stands.
//
// The first byte chooses what the rest is:
//   even: the bytes of a project file, as found on disk;
//   odd:  SQL run on a valid project file before it is opened, so that the fuzzer can
//         reach values and schemas a byte-level mutation of a database file rarely makes.
// Every failure must be an engine error; anything else (a crash, a sanitizer report, an
// unexpected exception type) is a finding.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "KDMInterface.h"
#include "ProjectFileLoader.h"
#include "ProjectSchema.h"
#include "SingleSquare.h"
#include "SquareGrid.h"

extern "C" int DllGetClassObject(IKDMEngine** engine);

namespace {

TKDMPtr<IKDMEngine> Engine;
std::string Folder;
std::string ValidFile;  // its bytes, to be changed by SQL

TKDMPtr<IKDMEngine> MakeEngine()
{
    IKDMEngine* engine = nullptr;
    if (DllGetClassObject(&engine) != 0 || !engine)
        std::abort();
    return TKDMPtr<IKDMEngine>::Adopt(engine);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A 2 x 2 site with elevations and one subdivided square, written by the engine.
std::string MakeValidFile()
{
    auto model = Engine->CreateModel(true, 0);
    DefineProjectSchema(model.Get());
    auto grid = TSquareGrid::CreateNew(model, "fuzz", 2, 2, 20);
    grid->SetH0("10.5");
    grid->SetNodeNatural(1, 1, "9.25");
    grid->SetNodeNatural(2, 2, "11");
    grid->SquareAt(1, 2)->Subdivide(2);
    const std::string file = Folder + "valid.ewcdb";
    Engine->CreateWriter()->SaveToFile(file, model.Get(), true, true);
    return ReadAll(file);
}

// Runs the SQL on an in-memory copy of the valid file; the file's new bytes, or none when
// the SQL does not run. Nothing here may touch another file.
bool ChangedBySql(const std::string& sql, std::string& bytes)
{
    for (const char* banned : {"attach", "vacuum", "load_extension"}) {
        std::string lower = sql;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.find(banned) != std::string::npos)
            return false;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    auto size = static_cast<sqlite3_int64>(ValidFile.size());
    auto* image = static_cast<unsigned char*>(sqlite3_malloc64(ValidFile.size()));
    std::copy(ValidFile.begin(), ValidFile.end(), image);
    bool ok = sqlite3_deserialize(db, "main", image, size, size,
                                  SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) ==
              SQLITE_OK;
    // An endless query is the reader's problem, not this set-up's.
    int steps = 0;
    sqlite3_progress_handler(
        db, 1000, [](void* count) { return ++*static_cast<int*>(count) > 1000 ? 1 : 0; }, &steps);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 4 << 20);
    ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_int64 length = 0;
        unsigned char* data = sqlite3_serialize(db, "main", &length, 0);
        ok = data != nullptr;
        if (ok)
            bytes.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
        sqlite3_free(data);
    }
    sqlite3_close(db);
    return ok;
}

void Open(const std::string& file)
{
    try {
        TKDMFileSchema schema = Engine->CreateReader()->ReadSchema(file);
        (void)schema;
    } catch (const EKDMException&) {
    }
    try {
        auto model = Engine->CreateModel(true, 0);
        Engine->CreateReader()->LoadFromFile(file, model.Get(), true);
    } catch (const EKDMException&) {
    }
    try {
        TProjectFileLoad load =
            LoadProjectFile(*Engine, file, false, TProjectSchemaHistory::Program());
        auto grid = TSquareGrid::Create(load.Model);
        (void)grid;
    } catch (const EKDMException&) {
    } catch (const std::invalid_argument&) {
        // The grid's refusal of sizes it cannot make.
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Folder = (std::filesystem::temp_directory_path() /
              ("terrava-fuzz-project-" + std::to_string(getpid())))
                 .string() +
             "/";
    std::filesystem::create_directories(Folder);
    Engine = MakeEngine();
    ValidFile = MakeValidFile();
    std::atexit([] {
        Engine = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string bytes;
    if (data[0] % 2 == 0) {
        bytes = std::move(rest);
    } else if (!ChangedBySql(rest, bytes)) {
        return 0;
    }
    const std::string file = Folder + "input.ewcdb";
    WriteAll(file, bytes);
    Open(file);
    return 0;
}

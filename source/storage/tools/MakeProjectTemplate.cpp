// Writes the project template "Original" from the schema in the code. Run by the build.
#include <cstdio>
#include <exception>

#include "KDMEngineUtils.h"
#include "ProjectSchema.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <template file>\n", argv[0]);
        return 2;
    }
    try {
        {
            auto engine = KDMEngine();
            auto model = engine->CreateModel(false, 0);
            DefineProjectSchema(model.Get());
            engine->CreateWriter()->SaveToFile(argv[1], model.Get(), true, true);
        }
        ReleaseKDMEngine();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

/*
 * Both functions return macros from TerravaVersion.h as std::string.
 */
#include "ProgramVersion.h"

#include "TerravaVersion.h"

std::string ProgramVersionText()
{
    return TERRAVA_VERSION_TEXT;
}

std::string ProgramVersionNumber()
{
    return TERRAVA_VERSION_NUMBER;
}

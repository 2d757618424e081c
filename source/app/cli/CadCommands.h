// terrava-cli dxf: the grid drawing as a DXF file.
#pragma once

void RegisterCadCommands();

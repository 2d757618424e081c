// terrava-cli points and raster: survey data onto a project's nodes.
#pragma once

void RegisterSurveyCommands();

// terrava-cli design: a project's design surface (level, sloped or best fit), its
// earthwork balance and soil swell.
#pragma once

void RegisterDesignCommand();

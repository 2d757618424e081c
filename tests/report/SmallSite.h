// The small site the report and export tests share: 2 x 3 squares with natural
// elevations at every node, H0 11.5, FG1_2 subdivided in two.
#pragma once

#include <string>

#include "GridTestSupport.h"

inline TTestGrid MakeSmallSite()
{
    TTestGrid site = TTestGrid::Make(2, 3);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 4; ++j)
            site.Grid->SetNodeNatural(i, j, std::to_string(10 + i) + "." + std::to_string(j));
    }
    site.Grid->SetH0("11.5");
    site.Square(1, 2).Subdivide(2);
    return site;
}

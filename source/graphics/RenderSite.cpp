// The site's boundary and keep-outs over the grid, as closed lines on the drawing's plane.
#include <GL/gl.h>

#include "Render.h"

void TSGRender::SetSiteOutline(std::vector<std::vector<std::array<float, 2>>> rings)
{
    SiteOutline = std::move(rings);
    Redraw();
}

void TSGRender::DrawSiteOutline()
{
    if (SiteOutline.empty())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(2);
    // The boundary in orange, the keep-outs in cyan: both stand out from the grid's
    // yellow, the map's colours and the grey of squares left out.
    for (std::size_t k = 0; k < SiteOutline.size(); ++k) {
        if (k == 0)
            glColor3f(1.0f, 0.45f, 0.0f);
        else
            glColor3f(0.0f, 0.85f, 0.95f);
        glBegin(GL_LINE_LOOP);
        for (const auto& p : SiteOutline[k]) glVertex2f(p[0], p[1]);
        glEnd();
    }
    glPopAttrib();
    Blend = TBlendState::Unknown;
}

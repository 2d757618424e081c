// The project window's drawing: its tool bar, keys, wheel, mouse gestures, popup menu and
// the commands on the selected square, on the real window with its OpenGL view.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include "DrawingController.h"
#include "EditCommands.h"
#include "GLUnit.h"
#include "GraphiInputFrm.h"
#include "PointImport.h"
#include "ProjectFrm.h"
#include "Render.h"
#include "SecondDivideFrm.h"
#include "SingleSquare.h"
#include "SiteCommands.h"
#include "SurveyLayer.h"
#include "UiTestSupport.h"

namespace {

struct ProjectDrawingTest : ::testing::Test, TMainWindowFixture {
    TProjectForm* Form = nullptr;

    // A shown main window with a project of rows x cols squares and a first frame drawn.
    void Open(int rows = 3, int cols = 4)
    {
        Main->resize(1100, 800);
        Main->show();
        Main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
        Form = NewProject("图形场地", rows, cols);
        ASSERT_TRUE(Form);
        ProcessEvents();
    }
    bool Drawn() const { return Form->Drawing().Surface && Form->Drawing().Surface->isValid(); }
    TSGRender& Renderer() const { return *Form->Drawing().Renderer; }
    TGLGraphic& View() const { return *Form->Drawing().GLView(); }

    // Draws a frame now and returns it.
    QImage Frame() const { return Form->Drawing().Surface->grabFramebuffer(); }

    // The pixel of the drawing where the centre of square (r, c) shows.
    QPoint CentreOf(int r, int c) const
    {
        TSquareGraphic* cell = Renderer().Root().CellAt(r, c);
        auto p = PlaneToScreen(Renderer().View, (cell->XMin + cell->XMax) / 2,
                               (cell->YMin + cell->YMax) / 2);
        return p ? QPoint(qRound((*p)[0]), qRound((*p)[1])) : QPoint();
    }
    TSingleSquare& Square(int r, int c) const { return *Form->Grid().SquareAt(r, c); }

    // Answers the next subdivision dialog with n and OK.
    void AnswerSubdivision(int n)
    {
        Prompts.Dialogs.push_back([n](QDialog& dialog) {
            auto& form = dynamic_cast<TSecondDivideForm&>(dialog);
            form.SpinEdit->setValue(n);
            form.accept();
            return form.result();
        });
    }
    void Press(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at,
               bool doubleClick = false)
    {
        Form->Drawing().FormMouseDown({button, modifiers, doubleClick}, at.x(), at.y(), at);
        Form->Drawing().FormMouseUp();
    }
};

#define REQUIRE_DRAWING()                                                   \
    do {                                                                    \
        if (!Drawn())                                                       \
            GTEST_SKIP() << "no OpenGL here (run under a display or Xvfb)"; \
    } while (false)

}  // namespace

TEST_F(ProjectDrawingTest, ToolBarHoldsTheZoomItemsTheListAndTheThreeSwitches)
{
    Open();
    QStringList texts;
    for (QAction* action : Form->Drawing().tblGraphic->actions())
        texts << (action->isSeparator() ? "|" : action->text());
    // The list and the check boxes sit in widget actions without text of their own.
    EXPECT_EQ(texts.mid(0, 6), QStringList({"放大", "|", "缩小", "|", "复位", "|"}));
    ASSERT_EQ(Form->Drawing().TBXComboBoxItem1->count(), 19);
    EXPECT_EQ(Form->Drawing().TBXComboBoxItem1->itemText(0), "8.3%");
    EXPECT_EQ(Form->Drawing().TBXComboBoxItem1->itemText(18), "2000%");
    EXPECT_EQ(Form->Drawing().TBXComboBoxItem1->currentText(), "100%");
    EXPECT_FALSE(Form->Drawing().TBXComboBoxItem1->isEditable());
    EXPECT_EQ(Form->Drawing().cbdetail->text(), "显示详细信息");
    EXPECT_EQ(Form->Drawing().cbShowZeroLine->text(), "显示零线");
    EXPECT_EQ(Form->Drawing().cbShowMap->text(), "显示挖填色图");
    EXPECT_FALSE(Form->Drawing().cbdetail->isChecked());
    EXPECT_FALSE(Form->Drawing().cbShowZeroLine->isChecked());
    EXPECT_FALSE(Form->Drawing().cbShowMap->isChecked());
    EXPECT_EQ(Form->Drawing().dcGraphic->height(), 25);
    // The drawing lies under the whole client area, the strip under the bar included.
    EXPECT_EQ(Form->Drawing().GraphicArea->geometry(), Form->rect());
}

TEST_F(ProjectDrawingTest, ZoomItemsMoveTheListOnlyWhenTheLevelChangesAndResetRestoresTheStart)
{
    Open();
    Form->Drawing().TBXItem1->trigger();
    EXPECT_EQ(View().ZoomLevel(), 8);
    EXPECT_EQ(Form->Drawing().TBXComboBoxItem1->currentText(), "125%");
    Form->Drawing().TBXComboBoxItem1Select(18);
    Form->Drawing().TBXComboBoxItem1->setCurrentIndex(18);
    Form->Drawing().TBXItem1->trigger();  // already at the end
    EXPECT_EQ(View().ZoomLevel(), 18);
    EXPECT_EQ(Form->Drawing().TBXComboBoxItem1->currentIndex(), 18);
    Form->Drawing().TBXItem3->trigger();
    EXPECT_EQ(Form->Drawing().TBXComboBoxItem1->currentText(), "1700%");

    View().Translate(3, -2, 0);
    Form->Drawing().TBXItemReset->trigger();
    EXPECT_EQ(View().ZoomLevel(), 7);
    EXPECT_EQ(View().Scale(), 1.0);
    EXPECT_EQ(View().PanX(), 0);
    EXPECT_EQ(View().PanY(), 1.3);
    EXPECT_EQ(Form->Drawing().TBXComboBoxItem1->currentText(), "100%");
    for (int i = 0; i < 8; ++i) Form->Drawing().TBXItem3->trigger();
    EXPECT_EQ(View().ZoomLevel(), 0);
    EXPECT_EQ(Form->Drawing().TBXComboBoxItem1->currentText(), "8.3%");
}

TEST_F(ProjectDrawingTest, EveryFourthWheelMessageZoomsInItsOwnDirection)
{
    Open();
    struct TCase {
        std::vector<int> Deltas;
        int Level;
    } cases[] = {
        {{120, 120, 120}, 7},
        {{-120, -120, -120, 120}, 8},
        {{120, 120, 120, -120}, 6},
        {{120, 120, 120, 120, 120, 120, 120, 120}, 9},
    };
    for (const TCase& c : cases) {
        Form->Drawing().TBXItemReset->trigger();
        Form->Drawing().WheelSteps = 0;
        for (int delta : c.Deltas) Form->Drawing().FormMouseWheel(delta);
        EXPECT_EQ(View().ZoomLevel(), c.Level) << c.Deltas.size() << " messages";
        EXPECT_EQ(Form->Drawing().TBXComboBoxItem1->currentIndex(), c.Level);
    }
}

TEST_F(ProjectDrawingTest, WheelEventsOfTheDrawingReachTheCounter)
{
    Open();
    REQUIRE_DRAWING();
    QPointF at(100, 100);
    for (int i = 0; i < 4; ++i) {
        QWheelEvent wheel(at, Form->Drawing().Surface->mapToGlobal(at), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Form->Drawing().Surface, &wheel);
    }
    EXPECT_EQ(View().ZoomLevel(), 8);
    EXPECT_EQ(Form->Drawing().WheelSteps, 0);
}

TEST_F(ProjectDrawingTest, FunctionKeysSwitchTextsZeroLinesAndTheMapAndZoom)
{
    Open();
    Form->Drawing().GraphicArea->setFocus();
    QTest::keyClick(Form, Qt::Key_F2);
    EXPECT_TRUE(Form->Drawing().cbdetail->isChecked());
    EXPECT_TRUE(Renderer().ShowDetail());
    QTest::keyClick(Form, Qt::Key_F6);
    EXPECT_TRUE(Form->Drawing().cbShowZeroLine->isChecked());
    EXPECT_TRUE(Renderer().ShowZeroLine());
    QTest::keyClick(Form, Qt::Key_F7);
    EXPECT_TRUE(Form->Drawing().cbShowMap->isChecked());
    EXPECT_TRUE(Renderer().ShowMap());
    QTest::keyClick(Form, Qt::Key_F2);
    EXPECT_FALSE(Renderer().ShowDetail());
    QTest::keyClick(Form, Qt::Key_F7);
    EXPECT_FALSE(Renderer().ShowMap());
    // The box on the tool bar switches it as the key does.
    Form->Drawing().cbShowMap->click();
    EXPECT_TRUE(Renderer().ShowMap());
    QTest::keyClick(Form, Qt::Key_F3);
    QTest::keyClick(Form, Qt::Key_F3);
    QTest::keyClick(Form, Qt::Key_F4);
    EXPECT_EQ(View().ZoomLevel(), 8);
    EXPECT_EQ(Form->Drawing().TBXComboBoxItem1->currentText(), "125%");
}

TEST_F(ProjectDrawingTest, TheMapsRangeIsFixedOnTheToolBarOrTakenFromTheData)
{
    Open();
    Form->Grid().SetH0("10");
    TSingleSquare& square = Square(1, 1);
    const char* naturals[] = {"9.7", "10.3", "10.1", "9.9"};
    for (TCorner corner : {cnA, cnB, cnC, cnD}) square.SetNaturalH(corner, naturals[corner]);
    square.Calculate();
    QDoubleSpinBox& range = *Form->Drawing().sbMapRange;
    EXPECT_FALSE(range.isEnabled()) << "no map, nothing to set";
    Form->Drawing().cbShowMap->click();
    ASSERT_TRUE(range.isEnabled());
    EXPECT_EQ(range.text(), "自动范围");
    const double fromData = Renderer().EffectiveMapRange();
    EXPECT_GT(fromData, 0);
    range.setValue(2.5);
    EXPECT_DOUBLE_EQ(Renderer().MapRange(), 2.5);
    EXPECT_DOUBLE_EQ(Renderer().EffectiveMapRange(), 2.5);
    range.setValue(0);
    EXPECT_DOUBLE_EQ(Renderer().MapRange(), 0);
    EXPECT_DOUBLE_EQ(Renderer().EffectiveMapRange(), fromData);
    Form->Drawing().cbShowMap->click();
    EXPECT_FALSE(range.isEnabled());
}

// Survey points over the grid: read from the project only once shown, each at its place
// on the drawing, with the triangulation's edges on their own switch; an import and its
// undo are followed.
TEST_F(ProjectDrawingTest, SurveyPointsAndTheirTriangulationShowOnTheirSwitches)
{
    Open();
    REQUIRE_DRAWING();
    // Four points at the corners of square (2, 3) and one at its centre, in world
    // coordinates: the grid stands at (0, 0), unturned, columns east and rows south.
    const double side = Form->Grid().SideLength();
    TSurveyPointFile file;
    const auto add = [&](const char* name, double col, double row) {
        TSurveyPoint p;
        p.Name = name;
        p.Easting = (col - 1) * side;
        p.Northing = -(row - 1) * side;
        p.Elevation = 100;
        file.Points.push_back(p);
    };
    add("P1", 3, 2);
    add("P2", 4, 2);
    add("P3", 4, 3);
    add("P4", 3, 3);
    add("中", 3.5, 2.5);
    ASSERT_TRUE(Form->RunEdit(PreparePointImport(Form->Grid(), file, {}).Command));
    EXPECT_EQ(Renderer().SurveyLayer(), nullptr) << "nothing read while hidden";

    TDrawingController& drawing = Form->Drawing();
    EXPECT_EQ(drawing.cbShowPoints->text(), "显示测量点");
    EXPECT_EQ(drawing.cbShowTin->text(), "显示三角网");
    drawing.cbShowPoints->click();
    ASSERT_NE(Renderer().SurveyLayer(), nullptr);
    const TSurveyLayer& layer = *Renderer().SurveyLayer();
    ASSERT_EQ(layer.Marks.size(), 5u);
    EXPECT_TRUE(layer.Edges.empty()) << "no triangulation until asked for";
    const TSquareGraphic& cell = *Renderer().Root().CellAt(2, 3);
    EXPECT_NEAR(layer.Marks[0].X, cell.XMin, 1e-5);
    EXPECT_NEAR(layer.Marks[0].Y, cell.YMax, 1e-5);
    EXPECT_NEAR(layer.Marks[4].X, (cell.XMin + cell.XMax) / 2, 1e-5);
    EXPECT_NEAR(layer.Marks[4].Y, (cell.YMin + cell.YMax) / 2, 1e-5);
    EXPECT_EQ(layer.Names[4], "中");
    // The cross at the centre is drawn in the natural surface's green.
    const auto greenAt = [&](const QImage& image, QPoint at) {
        int count = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const QRgb p = image.pixel(at + QPoint(dx, dy));
                count += qGreen(p) > 180 && qRed(p) < 120 && qBlue(p) < 120;
            }
        return count;
    };
    EXPECT_GT(greenAt(Frame(), CentreOf(2, 3)), 3);

    // The triangulation: a square's sides and the four spokes to its centre.
    drawing.cbShowTin->click();
    EXPECT_EQ(Renderer().SurveyLayer()->Edges.size(), 8u);
    drawing.cbShowPoints->click();
    EXPECT_EQ(greenAt(Frame(), CentreOf(2, 3)), 0);

    // Undone, the points go from the drawing too.
    Form->UndoStack().undo();
    ASSERT_NE(Renderer().SurveyLayer(), nullptr);
    EXPECT_TRUE(Renderer().SurveyLayer()->Marks.empty());
    EXPECT_TRUE(Renderer().SurveyLayer()->Edges.empty());
}

// The site's boundary and keep-outs are drawn where they stand on the grid, boundary in
// orange, and go with the command's undo.
TEST_F(ProjectDrawingTest, TheSiteBoundaryIsDrawnOverTheGrid)
{
    Open();
    REQUIRE_DRAWING();
    EXPECT_TRUE(Renderer().SiteOutlineRings().empty());
    // Through the middles of the outer squares, and a keep-out round the middle of (2, 2).
    const double side = Form->Grid().SideLength();
    const auto at = [&](double col, double row) {
        return TWorldPoint{(col - 1) * side, -(row - 1) * side};
    };
    TSiteEdit edit;
    edit.Boundary =
        TSiteBoundary{{at(1.5, 1.5), at(4.5, 1.5), at(4.5, 3.5), at(1.5, 3.5)},
                      {{at(2.25, 2.25), at(2.75, 2.25), at(2.75, 2.75), at(2.25, 2.75)}}};
    ASSERT_TRUE(Form->RunEdit(std::make_unique<TSetSite>(edit)));
    const auto& rings = Renderer().SiteOutlineRings();
    ASSERT_EQ(rings.size(), 2u);
    ASSERT_EQ(rings[0].size(), 4u);
    const TSquareGraphic& first = *Renderer().Root().CellAt(1, 1);
    EXPECT_NEAR(rings[0][0][0], (first.XMin + first.XMax) / 2, 1e-5);
    EXPECT_NEAR(rings[0][0][1], (first.YMin + first.YMax) / 2, 1e-5);
    // The boundary's left side runs down column 1's middle: orange there.
    const QImage image = Frame();
    const QPoint onLine = CentreOf(2, 1);
    int orange = 0;
    for (int dx = -2; dx <= 2; ++dx) {
        const QRgb p = image.pixel(onLine + QPoint(dx, 0));
        orange += qRed(p) > 200 && qGreen(p) > 80 && qGreen(p) < 170 && qBlue(p) < 60;
    }
    EXPECT_GT(orange, 0);
    Form->UndoStack().undo();
    EXPECT_TRUE(Renderer().SiteOutlineRings().empty());
}

TEST_F(ProjectDrawingTest, ClickSelectsTheSquareUnderItAndDragPansOnlyFromTheGrid)
{
    Open();
    REQUIRE_DRAWING();
    Frame();
    QPoint centre = CentreOf(2, 3);
    QTest::mousePress(Form->Drawing().Surface, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(Renderer().Selection());
    EXPECT_EQ(Renderer().Selection()->CellRow, 2);
    EXPECT_EQ(Renderer().Selection()->CellCol, 3);
    EXPECT_TRUE(Form->Drawing().Dragging);
    QImage frame = Frame();
    EXPECT_EQ(frame.pixelColor(centre), QColor(0, 0, 255));

    // The plane point grabbed follows the cursor.
    QTest::mouseMove(Form->Drawing().Surface, centre + QPoint(40, 25));
    QTest::mouseRelease(Form->Drawing().Surface, Qt::LeftButton, {}, centre + QPoint(40, 25));
    EXPECT_FALSE(Form->Drawing().Dragging);
    Frame();
    QPoint moved = CentreOf(2, 3);
    EXPECT_NEAR(moved.x(), centre.x() + 40, 1);
    EXPECT_NEAR(moved.y(), centre.y() + 25, 1);

    // Off the grid: nothing is picked, the highlight stays, and a drag moves nothing.
    double panX = View().PanX(), panY = View().PanY();
    QTest::mousePress(Form->Drawing().Surface, Qt::LeftButton, {}, QPoint(5, 300));
    EXPECT_EQ(Renderer().Selection(), nullptr);
    EXPECT_TRUE(Renderer().Root().CellAt(2, 3)->Selected);
    QTest::mouseMove(Form->Drawing().Surface, QPoint(60, 320));
    QTest::mouseRelease(Form->Drawing().Surface, Qt::LeftButton, {}, QPoint(60, 320));
    EXPECT_EQ(View().PanX(), panX);
    EXPECT_EQ(View().PanY(), panY);
}

TEST_F(ProjectDrawingTest, RightClickShowsThePopupForTheSquareAndNothingOffTheGrid)
{
    Open();
    REQUIRE_DRAWING();
    Frame();
    QTest::mousePress(Form->Drawing().Surface, Qt::RightButton, {}, CentreOf(1, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->Drawing().TBXPopupMenu->isVisible(); }));
    QStringList captions;
    for (QAction* action : Form->Drawing().TBXPopupMenu->actions()) captions << action->text();
    EXPECT_EQ(captions,
              QStringList({"编辑方格", "添加二次方格化", "三棱柱法计算", "取消三棱柱法"}));
    EXPECT_TRUE(Form->Drawing().TBXItempopmenu1->isEnabled());
    EXPECT_FALSE(Form->Drawing().TBXItempopmenu4->isEnabled());  // mode 0
    Form->Drawing().TBXPopupMenu->hide();
    QTest::mouseRelease(Form->Drawing().Surface, Qt::RightButton, {}, CentreOf(1, 1));

    QTest::mousePress(Form->Drawing().Surface, Qt::RightButton, {}, QPoint(5, 300));
    ProcessEvents();
    EXPECT_FALSE(Form->Drawing().TBXPopupMenu->isVisible());
    QTest::mouseRelease(Form->Drawing().Surface, Qt::RightButton, {}, QPoint(5, 300));
}

TEST_F(ProjectDrawingTest, PrismCommandsCycleTheModeAndTheOffItemFollowsIt)
{
    Open();
    Renderer().SelectSquare(2, 2);
    std::vector<int> modes;
    for (int i = 0; i < 3; ++i) {
        Form->Drawing().TBXItempopmenu3->trigger();
        modes.push_back(Square(2, 2).CalcMode());
    }
    Form->Drawing().TBXPopupMenuPopup();
    EXPECT_TRUE(Form->Drawing().TBXItempopmenu4->isEnabled());
    Form->Drawing().TBXItempopmenu4->trigger();
    modes.push_back(Square(2, 2).CalcMode());
    EXPECT_EQ(modes, (std::vector<int>{1, 2, 1, 0}));
    Form->Drawing().TBXPopupMenuPopup();
    EXPECT_FALSE(Form->Drawing().TBXItempopmenu4->isEnabled());
    EXPECT_TRUE(Form->Modified());
}

TEST_F(ProjectDrawingTest, SubdivisionFromThePopupAndItsRemovalWithTheQuestion)
{
    Open();
    Renderer().SelectSquare(1, 2);
    Prompts.Dialogs.push_back([](QDialog& dialog) { return dialog.result(); });  // cancelled
    Form->Drawing().TBXItempopmenu2->trigger();
    EXPECT_EQ(Square(1, 2).GetChildRow(), 0);
    EXPECT_FALSE(Renderer().Root().CellAt(1, 2)->HasCells());

    AnswerSubdivision(3);
    Form->Drawing().TBXItempopmenu2->trigger();
    EXPECT_EQ(Square(1, 2).GetChildRow(), 3);
    TSquareGraphic* cell = Renderer().Root().CellAt(1, 2);
    ASSERT_EQ(cell->Cells.size(), 9u);
    EXPECT_EQ(cell->CellAt(3, 3)->LinkedSquare, Square(1, 2).ChildAt(3, 3));

    // On a child square the same item removes the subdivision, after asking.
    Renderer().SelectSquare(1, 2, 2, 2);
    Form->Drawing().TBXPopupMenuPopup();
    EXPECT_EQ(Form->Drawing().TBXItempopmenu2->text(), "删除二次化方格");
    Prompts.YesNo = {false, true};
    Form->Drawing().TBXItempopmenu2->trigger();
    EXPECT_EQ(Square(1, 2).GetChildRow(), 3);
    Form->Drawing().TBXItempopmenu2->trigger();
    EXPECT_EQ(Prompts.Texts("yesno"),
              QStringList({"是否删除此二次化方格？", "是否删除此二次化方格？"}));
    EXPECT_EQ(Square(1, 2).GetChildRow(), 0);
    EXPECT_FALSE(cell->HasCells());
    EXPECT_EQ(Renderer().Selection(), cell);
    EXPECT_EQ(Prompts.Unanswered, 0);
}

TEST_F(ProjectDrawingTest, MouseGesturesRunTheCommandsOnThePickedSquare)
{
    Open();
    REQUIRE_DRAWING();
    Frame();
    // Alt with the left button subdivides a square.
    AnswerSubdivision(2);
    Press(Qt::LeftButton, Qt::AltModifier, CentreOf(3, 1));
    EXPECT_EQ(Square(3, 1).GetChildRow(), 2);
    Frame();
    // Inside it the pick is a child square, which Alt with the left button leaves alone
    // and Shift with the left button turns into a prism.
    Press(Qt::LeftButton, Qt::AltModifier, CentreOf(3, 1) + QPoint(5, 5));
    EXPECT_TRUE(Renderer().Selection()->IsChild);
    EXPECT_EQ(Prompts.Texts("dialog"), QStringList({"新建方格网", "二次化方格"}));
    Press(Qt::LeftButton, Qt::ShiftModifier, CentreOf(3, 1) + QPoint(5, 5));
    EXPECT_EQ(Square(3, 1).ChildAt(2, 2)->CalcMode(), 1);
    // Alt with the right button removes the subdivision, after the question.
    Prompts.YesNo = {true};
    Press(Qt::RightButton, Qt::AltModifier, CentreOf(3, 1) + QPoint(5, 5));
    EXPECT_EQ(Square(3, 1).GetChildRow(), 0);

    // A double click with Shift is a prism command, not the square dialog.
    Press(Qt::LeftButton, Qt::ShiftModifier, CentreOf(1, 4), true);
    EXPECT_EQ(Square(1, 4).CalcMode(), 1);
    Press(Qt::RightButton, Qt::ShiftModifier, CentreOf(1, 4));
    EXPECT_EQ(Square(1, 4).CalcMode(), 0);
    EXPECT_EQ(Prompts.Unanswered, 0);
}

TEST_F(ProjectDrawingTest, ChangedSquaresShowInTheNextFrame)
{
    Open();
    REQUIRE_DRAWING();
    Frame();
    QPoint centre = CentreOf(1, 1);
    EXPECT_EQ(Frame().pixel(centre) & 0xffffff, 0u);
    Square(1, 1).SetNeedCalc(false);
    EXPECT_EQ(QColor(Frame().pixel(centre)), QColor(128, 128, 128));
}

TEST_F(ProjectDrawingTest, DoubleClickOpensTheSquareDialogOnThePickedSquare)
{
    Open();
    REQUIRE_DRAWING();
    Frame();
    QString shown;
    Prompts.Dialogs.push_back([&](QDialog& dialog) {
        shown = dynamic_cast<TGraphicInDataForm&>(dialog).lblSquareName->text();
        return int(QDialog::Accepted);
    });
    Press(Qt::LeftButton, {}, CentreOf(2, 3));
    Press(Qt::LeftButton, {}, CentreOf(2, 3), true);
    EXPECT_EQ(shown, "FG2_3");
    EXPECT_EQ(Prompts.Unanswered, 0);
}

TEST_F(ProjectDrawingTest, HoveringOverASquareReadsItOutInTheStatusBar)
{
    Open();
    REQUIRE_DRAWING();
    Form->Grid().SetH0("10");
    TSingleSquare& square = Square(2, 3);
    const char* naturals[] = {"9.5", "10.25", "11", "10"};
    for (TCorner corner : {cnA, cnB, cnC, cnD}) square.SetNaturalH(corner, naturals[corner]);
    square.Calculate();
    Frame();
    auto message = [&] { return Main->statusBar()->currentMessage(); };
    // A point a fifth of the way from a corner to the centre: that corner's node.
    auto nearCorner = [&](int r, int c, TCorner corner) {
        const TSquareGraphic& cell = *Renderer().Root().CellAt(r, c);
        const TPlanePoint p = cell.Corner(corner);
        auto at = PlaneToScreen(Renderer().View, p.X + ((cell.XMin + cell.XMax) / 2 - p.X) * 0.2,
                                p.Y + ((cell.YMin + cell.YMax) / 2 - p.Y) * 0.2);
        return at ? QPoint(qRound((*at)[0]), qRound((*at)[1])) : QPoint();
    };
    struct TCase {
        TCorner Corner;
        QString Node;
    };
    for (const TCase& c : {TCase{cnA, "角点 A 自然标高 9.500 设计标高 10.000"},
                           {cnC, "角点 C 自然标高 11.000 设计标高 10.000"}}) {
        QTest::mouseMove(Form->Drawing().Surface, nearCorner(2, 3, c.Corner));
        const QString text = message();
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(
            text.startsWith("方格 FG2_3  施工高度 A 0.500 B -0.250 C -1.000 D 0.000  挖方 "));
        EXPECT_TRUE(text.contains("填方 "));
        EXPECT_TRUE(text.endsWith(c.Node));
    }
    // Another square, then off the grid: the read-out follows, then clears.
    QTest::mouseMove(Form->Drawing().Surface, CentreOf(1, 1));
    EXPECT_TRUE(message().startsWith("方格 FG1_1 ")) << message().toStdString();
    QTest::mouseMove(Form->Drawing().Surface, QPoint(5, 300));
    EXPECT_EQ(message(), "");
    // While dragging the view it says nothing new.
    QTest::mousePress(Form->Drawing().Surface, Qt::LeftButton, {}, CentreOf(2, 2));
    QTest::mouseMove(Form->Drawing().Surface, CentreOf(2, 2) + QPoint(30, 0));
    EXPECT_EQ(message(), "");
    QTest::mouseRelease(Form->Drawing().Surface, Qt::LeftButton, {},
                        CentreOf(2, 2) + QPoint(30, 0));
    // A read-out left in the status bar goes with the project.
    Frame();
    QTest::mouseMove(Form->Drawing().Surface, CentreOf(1, 1));
    ASSERT_TRUE(message().startsWith("方格 FG1_1 ")) << message().toStdString();
    Prompts.YesNoCancel.push_back(TQuestionAnswer::No);
    ASSERT_TRUE(CloseProject());
    EXPECT_EQ(message(), "");
}

// The shared widgets of the inspector offscreen, driven by QTest input and an injected
// animation clock: the group panel, the value editor, the dial, the colour button, the gradient
// track bar, the glyph buttons, the dimmer, the glyph table and the file-filter converter.
#include "core/IKAnimation.h"
#include "core/URFileFilter.h"
#include "core/ui/URColorButton.h"
#include "core/ui/URDial.h"
#include "core/ui/URDimmer.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URGlyphButton.h"
#include "core/ui/URGlyphs.h"
#include "core/ui/URGradientBar.h"
#include "core/ui/URStyle.h"
#include "tests/support/StyleScope.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QtMath>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Puts animation time under the test's control: nothing moves until Advance is called, so
// positions halfway can be checked without waiting. A derived fixture must call this SetUp first.
class WidgetKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock reads a member of the fixture, so TearDown has to remove it before the fixture
        // is destroyed.
        IKSetClock([this] { return now_; });
    }
    void TearDown() override {
        Advance(1); // lets every animation end
        Advance(0);
        // The widgets local to a test are already destroyed here, so this also proves that a dying
        // widget leaves no animation behind.
        EXPECT_EQ(IKAnimationRunCount(), 0);
        IKSetClock(nullptr);
    }
    // Time moves before the tick, so the animations see the new time; Advance(0) only ticks.
    void Advance(double seconds) {
        now_ += seconds;
        IKAnimationTick();
    }

    double now_ = 1000.0;
};

// ---- the group panel ----

class PanelTest : public WidgetKitTest {
protected:
    // Starts each test with a checked, collapsed group of height 25 that opens to 160. The heights
    // are set before the state because SetExpanded sizes the panel from them. None of these calls
    // reports, so the spy starts at zero.
    void SetUp() override {
        WidgetKitTest::SetUp();
        panel_.resize(300, 25);
        panel_.SetHeightCompact(25);
        panel_.SetHeightExpanded(160);
        panel_.SetChecked(true);
        panel_.SetExpanded(false);
        panel_.show();
    }
    // Goes through the real button, the user's path, which reports and animates, unlike
    // SetExpanded.
    void ClickGlyph() { QTest::mouseClick(panel_.ExpandButton(), Qt::LeftButton); }

    TRGPPanelEx panel_;
    // Must be declared after panel_, since members are built in this order and the spy connects to
    // a finished panel.
    QSignalSpy changed_{&panel_, &TRGPPanelEx::Changed};
};

TEST_F(PanelTest, WithoutSwitchTheGroupIsAlwaysChecked) {
    panel_.SetUseCheckBox(false);
    // Ignored without the switch: a group the user cannot tick again must not be left off.
    panel_.SetChecked(false);
    EXPECT_TRUE(panel_.Checked());
    // isVisibleTo asks whether the child would show inside the panel, so it does not depend on the
    // window itself being on screen.
    EXPECT_FALSE(panel_.CheckBox()->isVisibleTo(&panel_));
    EXPECT_TRUE(panel_.CheckBox()->isChecked());
    EXPECT_TRUE(panel_.ExpandButton()->isVisibleTo(&panel_));
    EXPECT_EQ(changed_.count(), 0);
}

TEST_F(PanelTest, AnUncheckedGroupNeverExpands) {
    panel_.SetChecked(false);
    // The request is refused outright: height and glyph angle stay at their collapsed values, and
    // the glyph is hidden.
    panel_.SetExpanded(true);
    EXPECT_FALSE(panel_.Expanded());
    EXPECT_EQ(panel_.height(), 25);
    EXPECT_EQ(panel_.ExpandButton()->RotationAngle(), 0);
    EXPECT_FALSE(panel_.ExpandButton()->isVisibleTo(&panel_));
}

TEST_F(PanelTest, SetExpandedJumpsWithoutReport) {
    panel_.SetExpanded(true);
    EXPECT_EQ(panel_.height(), 160);
    // A quarter turn is the open position of the glyph; it is reached in the call itself, with no
    // animation run.
    EXPECT_EQ(panel_.ExpandButton()->RotationAngle(), 90);
    EXPECT_EQ(changed_.count(), 0);
    EXPECT_EQ(IKAnimationRunCount(), 0);
}

TEST_F(PanelTest, AClickOnTheGlyphReportsAtOnceAndGrowsWithEaseOut) {
    ClickGlyph();
    ASSERT_EQ(changed_.count(), 1);
    EXPECT_TRUE(panel_.Expanded());
    Advance(0.125); // half the time: ease-out is past half the way, the glyph exactly half
    // A steady growth would be at 25 + 67 = 92 here, so anything above that shows the easing.
    EXPECT_GT(panel_.height(), 25 + (160 - 25) / 2);
    EXPECT_LT(panel_.height(), 160);
    EXPECT_NEAR(panel_.ExpandButton()->RotationAngle(), 45, 1);
    Advance(0.2);
    EXPECT_EQ(panel_.height(), 160);
    EXPECT_EQ(panel_.ExpandButton()->RotationAngle(), 90);
    EXPECT_TRUE(panel_.Expanded());
    EXPECT_EQ(changed_.count(), 1);
}

TEST_F(PanelTest, ASecondClickReversesAndTheGroupEndsAsAsked) {
    panel_.SetExpanded(true);
    ClickGlyph(); // collapse
    // The animation takes 0.25 s, so the collapse is still under way when the second click comes.
    Advance(0.1);
    ClickGlyph(); // and open again before the collapse ends
    ASSERT_EQ(changed_.count(), 2);
    EXPECT_TRUE(panel_.Expanded());
    // Long enough for both directions to end: the interrupted collapse must neither close the
    // group again nor add a report.
    Advance(0.3);
    EXPECT_EQ(panel_.height(), 160);
    EXPECT_TRUE(panel_.Expanded());
    EXPECT_EQ(changed_.count(), 2);
}

// The caption opens and closes the group as the glyph does, but not while the group is off.
TEST_F(PanelTest, AClickOnTheCaptionOpensAndClosesTheGroup) {
    panel_.SetCaption("Drop Shadow");
    QTest::mouseClick(panel_.Caption(), Qt::LeftButton);
    EXPECT_TRUE(panel_.Expanded());
    // No time passes between the clicks, so this also shows that Expanded() changes with the click
    // and not at the end of the animation.
    QTest::mouseClick(panel_.Caption(), Qt::LeftButton);
    EXPECT_FALSE(panel_.Expanded());
    EXPECT_EQ(changed_.count(), 2);
    panel_.SetChecked(false);
    QTest::mouseClick(panel_.Caption(), Qt::LeftButton);
    EXPECT_FALSE(panel_.Expanded());
    EXPECT_EQ(changed_.count(), 2);
}

TEST_F(PanelTest, UntickingTheSwitchClosesTheGroup) {
    panel_.SetExpanded(true);
    QTest::mouseClick(panel_.CheckBox(), Qt::LeftButton);
    // The group loses both its tick and its open state, yet this is one report.
    ASSERT_EQ(changed_.count(), 1);
    EXPECT_FALSE(panel_.Expanded());
    EXPECT_FALSE(panel_.Checked());
    EXPECT_FALSE(panel_.ExpandButton()->isVisibleTo(&panel_));
    Advance(0.3);
    EXPECT_EQ(panel_.height(), 25);
}

TEST_F(PanelTest, SettingCheckedNeverReportsNorAnimates) {
    panel_.SetChecked(false);
    // Ticking the group again from code leaves it silent and still, so values can be loaded
    // without looking like user input.
    panel_.SetChecked(true);
    EXPECT_EQ(changed_.count(), 0);
    EXPECT_EQ(IKAnimationRunCount(), 0);
}

TEST_F(PanelTest, ResetShowsWithAHandlerOnAnOpenGroupAndTurns) {
    int resets = 0;
    EXPECT_FALSE(panel_.RefreshButton()->isVisibleTo(&panel_));
    panel_.SetOnRefresh([&resets] { ++resets; });
    // A handler alone is not enough; the reset button also needs the group to be open.
    EXPECT_FALSE(panel_.RefreshButton()->isVisibleTo(&panel_)); // collapsed
    panel_.SetExpanded(true);
    ASSERT_TRUE(panel_.RefreshButton()->isVisibleTo(&panel_));
    QTest::mouseClick(panel_.RefreshButton(), Qt::LeftButton);
    Advance(0.05);
    QTest::mouseClick(panel_.RefreshButton(), Qt::LeftButton);
    EXPECT_EQ(resets, 2);
    // The first turn is still running after 0.05 s, and the second click adds its own run beside
    // it instead of replacing it.
    EXPECT_EQ(IKAnimationRunCount(), 2);
    Advance(0.3);
    EXPECT_EQ(panel_.RefreshButton()->RotationAngle(), 0);
}

TEST_F(PanelTest, ScalingRoundsToNearest) {
    // 25 * 144 / 96 is 37.5 and rounds up to 38; 160 becomes exactly 240.
    panel_.ChangeScale(144, 96);
    EXPECT_EQ(panel_.HeightCompact(), 38);
    EXPECT_EQ(panel_.HeightExpanded(), 240);
}

// ---- the value editor ----

class EditTest : public WidgetKitTest {
protected:
    void SetUp() override {
        WidgetKitTest::SetUp();
        edit_.resize(300, 25);
        edit_.show();
    }
    // The reach applies to all favourites alike: a dragged value at most delta away from one is
    // pulled onto it.
    void SetSnaps(const QList<int>& values, int delta) {
        edit_.SetSnapDelta(delta);
        edit_.SetSnapValues(values);
    }

    TRGPEditEx edit_;
    QSignalSpy changed_{&edit_, &TRGPEditEx::Changed};
};

TEST_F(EditTest, SettingTheSameValueDoesNothing) {
    // A new editor already stands at 50, so no slide starts.
    edit_.SetValue(50);
    EXPECT_EQ(IKAnimationRunCount(), 0);
    EXPECT_EQ(changed_.count(), 0);
}

TEST_F(EditTest, AProgramSetSlidesAndKeepsTheExactValue) {
    // The track bar holds whole numbers and the editor the exact value: 12.7 leaves the bar at 12
    // while Value() keeps the fraction.
    edit_.SetValue(12.7);
    Advance(0.1);
    // The slide from 50 to 12 is under way, so the bar must lie strictly between its ends.
    EXPECT_LT(edit_.TrackBar()->value(), 50);
    EXPECT_GT(edit_.TrackBar()->value(), 12);
    Advance(0.3);
    EXPECT_EQ(edit_.TrackBar()->value(), 12);
    EXPECT_EQ(edit_.Value(), 12.7);
    EXPECT_DOUBLE_EQ(edit_.Edit()->value(), 12.7);
    EXPECT_EQ(changed_.count(), 0);
}

TEST_F(EditTest, TwoProgramSetsWithinASlideNeverReport) {
    SetSnaps({0, 25, 50, 75, 100}, 5);
    edit_.SetValue(20);
    Advance(0.1);
    edit_.SetValue(90);
    // Thirty ticks of 16 ms make 0.48 s. On the way to 90 the bar passes near 25, 50 and 75, and
    // these positions must not be taken for a drag, which would snap and report.
    for (int i = 0; i < 30; ++i)
        Advance(0.016);
    EXPECT_EQ(changed_.count(), 0);
    EXPECT_EQ(edit_.TrackBar()->value(), 90);
    EXPECT_EQ(edit_.Value(), 90);
}

TEST_F(EditTest, WithoutAnimationTheTrackBarJumps) {
    edit_.SetAnimate(false);
    edit_.SetMinMaxValues(-10, 10);
    edit_.SetValue(-3.5);
    // The fraction is cut towards zero, so -3.5 puts the bar at -3 and not at -4.
    EXPECT_EQ(edit_.TrackBar()->value(), -3);
    EXPECT_EQ(edit_.Value(), -3.5);
    EXPECT_EQ(changed_.count(), 0);
}

TEST_F(EditTest, DraggingSnapsToTheFirstFavouriteInReach) {
    // With a reach of 5, 47 is 3 away from 50 and snaps, while 44 is 6 away and stays. In the last
    // row 5 is itself a favourite, but 0 comes first and is exactly 5 away, so the list order
    // decides and not the distance.
    const struct {
        QList<int> favourites;
        int drag;
        int value;
    } cases[] = {
        {{0, 25, 50, 75, 100}, 47, 50},
        {{0, 25, 50, 75, 100}, 44, 44},
        {{0, 5}, 5, 0},
    };
    for (const auto& c : cases) {
        // A new editor for each row keeps the value and the report count of one row out of the
        // next.
        TRGPEditEx edit;
        QSignalSpy changed(&edit, &TRGPEditEx::Changed);
        edit.SetSnapDelta(5);
        edit.SetSnapValues(c.favourites);
        edit.TrackBar()->setValue(c.drag); // what a drag does to the track bar
        EXPECT_EQ(edit.Value(), c.value) << c.drag;
        EXPECT_EQ(edit.TrackBar()->value(), c.value);
        EXPECT_EQ(edit.Edit()->value(), c.value);
        // Moving the bar on to the snapped value changes it a second time, but only one report may
        // leave the editor.
        EXPECT_EQ(changed.count(), 1);
    }
}

TEST_F(EditTest, TheMenuOffersTheFavouritesAndSnapsItsPick) {
    edit_.SetUM("%");
    edit_.SetDefaultValue(4.6);
    SetSnaps({0, 5}, 5);
    const auto actions = edit_.PopupMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "0 %");
    // The default of 4.6 is no favourite itself; the entry 5 is marked for it.
    EXPECT_EQ(edit_.PopupMenu()->defaultAction(), actions[1]);
    actions[1]->trigger();
    EXPECT_EQ(edit_.Value(), 0); // 5 lies within reach of 0, the first favourite
    EXPECT_EQ(changed_.count(), 1);

    TRGPEditEx plain;
    plain.SetSnapValues({10});
    // Without a unit the blank after the number remains.
    EXPECT_EQ(plain.PopupMenu()->actions()[0]->text(), "10 ");
}

TEST_F(EditTest, TypingReportsEachChangeOnceAndEnterAddsNothing) {
    edit_.Edit()->setFocus();
    // Selects the old text so that the typed digits replace it.
    edit_.Edit()->selectAll();
    QTest::keyClicks(edit_.Edit(), "33.5");
    // The states on the way, such as 3 and 33, may report as well, so the count is kept for the
    // comparison after Enter and not fixed to a number.
    const auto typed = changed_.count();
    EXPECT_GE(typed, 1);
    EXPECT_EQ(edit_.Value(), 33.5);
    EXPECT_EQ(edit_.TrackBar()->value(), 33);
    QTest::keyClick(edit_.Edit(), Qt::Key_Return);
    EXPECT_EQ(changed_.count(), typed);
}

TEST_F(EditTest, TrackBarWidthFollowsTheEditorsName) {
    const struct {
        const char* name;
        int width;
    } cases[] = {{"edVideoSpeed", 95},
                 {"edAudioLoudness", 95},
                 {"edvideospeed", 111},
                 {"EdZoomCanvas", 75},
                 {"edOpacity", 111}};
    // The width hangs on the object name, and upper and lower case matter: edVideoSpeed gets 95,
    // while edvideospeed falls back to the 111 that edOpacity gets.
    for (const auto& c : cases) {
        TRGPEditEx edit;
        edit.setObjectName(c.name);
        edit.resize(320, 25);
        edit.show();
        // The widths in the table are unscaled, so the expectation goes through Scaled for this
        // editor.
        EXPECT_EQ(edit.TrackBar()->width(), Scaled(c.width, &edit)) << c.name;
        EXPECT_GE(edit.Caption()->x(), 0);
    }
}

// ---- dial, colour button, gradient bar, glyph buttons ----

TEST_F(WidgetKitTest, DialTurnsResetsAndOffersPresets) {
    TRDial dial;
    dial.SetDefaultValue(0);
    dial.SetPresets({0, 45, 90});
    dial.show();
    QSignalSpy changed(&dial, &TRDial::Changed);
    const QRectF face = dial.rect();
    // Angles run clockwise from the top: the right edge is 90 and the bottom 180.
    EXPECT_EQ(dial.ValueAt({face.center().x(), 0}), 0);
    EXPECT_EQ(dial.ValueAt({face.right(), face.center().y()}), 90);
    EXPECT_EQ(dial.ValueAt({face.center().x(), face.bottom()}), 180);
    QTest::mouseClick(&dial, Qt::LeftButton, {}, QPoint(dial.width() - 1, dial.height() / 2));
    EXPECT_EQ(dial.Value(), 90);
    // A double click brings back the default value, although it lands on the spot that means 90.
    QTest::mouseDClick(&dial, Qt::LeftButton, {}, QPoint(dial.width() - 1, dial.height() / 2));
    EXPECT_EQ(dial.Value(), 0);
    ASSERT_EQ(dial.PresetMenu()->actions().size(), 3);
    // The sign after the number is U+00BA, the ordinal indicator, and not the degree sign U+00B0.
    EXPECT_EQ(dial.PresetMenu()->actions()[1]->text(), QString("45") + QChar(0xBA));
    dial.PresetMenu()->actions()[1]->trigger();
    EXPECT_EQ(dial.Value(), 45);
    // A lower bound, because one mouse gesture may report more than once.
    EXPECT_GE(changed.count(), 3);
    // A value above the maximum is held at 360 and not wrapped round to 40.
    dial.SetValue(400);
    EXPECT_EQ(dial.Value(), 360);
}

// Dragging reaches every angle the dial shows: a dial of -180..180 turns the left half into
// negative angles instead of stopping at its maximum.
TEST_F(WidgetKitTest, DraggingADialReachesEveryAngleOfItsRange) {
    struct Case {
        int minimum, maximum;
        double degrees; // clockwise from the top
        int value;
    };
    // An angle beyond the maximum is tried one full turn lower: 181 on a dial of -180..180 becomes
    // 181 - 360 = -179, while 180 itself stays positive. On -90..90 neither 135 nor -225 fits, so
    // the value stops at 90.
    const Case cases[] = {
        {0, 360, 270, 270},    {0, 360, 181, 181},   {-180, 180, 90, 90},   {-180, 180, 181, -179},
        {-180, 180, 270, -90}, {-180, 180, 359, -1}, {-180, 180, 180, 180}, {-90, 90, 135, 90},
    };
    TRDial dial;
    dial.resize(200, 200);
    dial.show();
    const QPointF centre = QRectF(dial.rect()).center();
    for (const Case& c : cases) {
        dial.SetRange(c.minimum, c.maximum);
        dial.SetValue(0);
        const double a = qDegreesToRadians(c.degrees);
        // Screen y grows downwards, hence the minus before the cosine. At a radius of 80 one
        // degree is about 1.4 pixels, so 181 degrees rounds to a point 1 left and 80 below the
        // centre; that is 180.7 degrees, which still reads as 181.
        const QPoint at = (centre + QPointF(80 * std::sin(a), -80 * std::cos(a))).toPoint();
        // The centre has no direction of its own, so the move that follows decides the value.
        QTest::mousePress(&dial, Qt::LeftButton, {}, centre.toPoint());
        // The event names no button as its cause but the left one as held, as a move during a drag
        // does.
        QMouseEvent move(QEvent::MouseMove, at, dial.mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(&dial, &move);
        QTest::mouseRelease(&dial, Qt::LeftButton, {}, at);
        EXPECT_EQ(dial.Value(), c.value) << c.minimum << ".." << c.maximum << " at " << c.degrees;
    }
}

TEST_F(WidgetKitTest, ColorButtonGalleryAndSharedDialog) {
    TRColorButton button;
    button.SetAutomaticColor(Qt::black);
    button.SetColor(Qt::red);
    // Created after the colours are set, so that only the picks below are counted.
    QSignalSpy changed(&button, &TRColorButton::Changed);
    QList<QAction*> actions = button.Gallery()->actions();
    ASSERT_EQ(actions.first()->text(), "Automatic");
    ASSERT_EQ(actions.last()->text(), "More colors...");
    actions.first()->trigger();
    EXPECT_EQ(button.Color(), QColor(Qt::black));
    QColor offered;
    // Stands in for the dialog and records the colour it was opened with, which must be the
    // current one and not the red from the start.
    InstallColorChooser([&offered](const QColor& initial, QWidget*) {
        offered = initial;
        return QColor(0x123456);
    });
    actions.last()->trigger();
    EXPECT_EQ(offered, QColor(Qt::black));
    EXPECT_EQ(button.Color(), QColor(0x123456));
    // An invalid colour means cancelled: the button keeps its colour and does not report.
    InstallColorChooser([](const QColor&, QWidget*) { return QColor(); }); // cancelled
    button.MoreColors();
    EXPECT_EQ(button.Color(), QColor(0x123456));
    // The chooser is shared by all colour buttons, so it must not stay installed for later tests.
    InstallColorChooser(nullptr);
    EXPECT_EQ(changed.count(), 2);
    // The gallery colours fill whole rows of eight.
    EXPECT_EQ(TRColorButton::GalleryColors().size() % 8, 0);
}

TEST_F(WidgetKitTest, GradientBarDragsClicksAndMenus) {
    TRGradientBar bar;
    bar.resize(200, 20);
    bar.show();
    QSignalSpy changed(&bar, &TRGradientBar::Changed);
    QSignalSpy clicked(&bar, &TRGradientBar::ThumbClicked);
    QSignalSpy menu(&bar, &TRGradientBar::ThumbMenuRequested);
    const QPoint second = bar.ThumbCentre(1).toPoint();
    EXPECT_EQ(bar.ThumbAt(second), 1);
    QTest::mousePress(&bar, Qt::LeftButton, {}, second);
    // The thumbs start at the two ends of a bar 200 pixels wide, so 90 pixels from the first one
    // is about half the way, within the 2 allowed for rounding.
    QTest::mouseMove(&bar, bar.ThumbCentre(0).toPoint() + QPoint(90, 0));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.ThumbCentre(0).toPoint() + QPoint(90, 0));
    EXPECT_NEAR(bar.Position(1), 50, 2);
    // A press that moved the thumb is a drag, so its release is no click.
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.ThumbCentre(0).toPoint());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toInt(), 0);
    // The menu is asked for on the press, before any release.
    QTest::mousePress(&bar, Qt::RightButton, {}, bar.ThumbCentre(1).toPoint());
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu[0][0].toInt(), 1);
    bar.SetGradient(false);
    // Without a gradient the second thumb cannot be hit, even at its own centre.
    EXPECT_EQ(bar.ThumbAt(bar.ThumbCentre(1).toPoint()), -1);
    // Positions are percentages, so 150 is held at 100.
    bar.SetPosition(0, 150);
    EXPECT_EQ(bar.Position(0), 100);
    EXPECT_GE(changed.count(), 2);
}

TEST_F(WidgetKitTest, AlignGlyphsExcludeEachOther) {
    TRAlignGlyphs align(TRAlignGlyphs::Horizontal);
    align.show();
    QSignalSpy changed(&align, &TRAlignGlyphs::Changed);
    EXPECT_EQ(align.Value(), 0);
    QTest::mouseClick(align.Button(2), Qt::LeftButton);
    EXPECT_EQ(align.Value(), 2);
    EXPECT_FALSE(align.Button(0)->isChecked());
    align.SetValue(1);
    EXPECT_EQ(align.Value(), 1);
    // One report from the click and one from SetValue: this control also reports a set from code,
    // unlike the panel and the value editor.
    EXPECT_EQ(changed.count(), 2);
    // A button outside the group can be switched off by a second click.
    TRGlyphButton toggle(GlyphBold);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle.isChecked());
}

TEST_F(WidgetKitTest, DimmerCoversTheClientAreaWhileItLives) {
    QWidget window;
    window.resize(320, 200);
    window.show();
    {
        TRDimmer dimmer(&window);
        ASSERT_NE(dimmer.Overlay(), nullptr);
        EXPECT_EQ(dimmer.Overlay()->geometry(), window.rect());
        window.resize(400, 300);
        // The overlay has followed the resize without being told.
        EXPECT_EQ(dimmer.Overlay()->geometry(), window.rect());
        EXPECT_TRUE(dimmer.Overlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    // The overlay goes with the dimmer at once; no event loop runs here that could carry out a
    // delayed deletion.
    EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());
    // RunDimmed hands back the result of the callback, which counts the one overlay present while
    // it runs.
    EXPECT_EQ(RunDimmed(&window, [&window] { return window.findChildren<QWidget*>().size(); }), 1);
    // A missing window is accepted and simply gives no overlay.
    TRDimmer nothing(nullptr);
    EXPECT_EQ(nothing.Overlay(), nullptr);
}

// ---- the program's look ----

namespace {

// Counts exact matches without the alpha byte, so color must have no alpha bits set or nothing
// would match. Blended pixels at the edges of letters are not counted.
int PixelsOfColor(const QImage& image, QRgb color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & RGB_MASK) == color;
    return count;
}

} // namespace

// A control that cannot be used yet (a dialog's Create before there is anything to create, Save
// before a project is open) must say so: its caption is drawn dimmed, never in the colour of a
// live caption.
TEST(StyleTest, ADisabledButtonOrMenuItemDimsItsCaption) {
    StyleScope style;
    QPushButton button(QStringLiteral("Create"));
    button.resize(120, 30);
    QMenu menu;
    QAction* save = menu.addAction(QStringLiteral("Save"));
    // The menu is never opened, so it needs its size by hand before it can be grabbed.
    menu.resize(menu.sizeHint());
    // Pairs the widget that is drawn with the way to disable it: for the menu this is the action
    // inside and not the menu itself.
    const struct {
        QWidget* control;
        std::function<void(bool)> enable;
    } cases[] = {
        {&button, [&button](bool on) { button.setEnabled(on); }},
        {&menu, [save](bool on) { save->setEnabled(on); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control->metaObject()->className());
        const QImage enabled = c.control->grab().toImage();
        c.enable(false);
        const QImage disabled = c.control->grab().toImage();
        // Proves that the live caption colour can be found at all; otherwise the zero in the next
        // check would mean nothing.
        EXPECT_GT(PixelsOfColor(enabled, TRStyleColors::Text), 0);
        EXPECT_EQ(PixelsOfColor(disabled, TRStyleColors::Text), 0);
        EXPECT_GT(PixelsOfColor(disabled, TRStyleColors::DisabledText), 0);
    }
}

// A ticked box that cannot be changed just now (the cursor options while the screen is not
// recorded) still shows its tick, dimmed: the user sees what will apply once it is enabled.
TEST(StyleTest, ADisabledTickedCheckBoxStillShowsItsTick) {
    StyleScope style;
    QCheckBox box(QStringLiteral("Highlight clicks"));
    box.resize(160, 24);
    box.setEnabled(false);
    const auto tealPixels = [&box] {
        const QImage image = box.grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Counts a pixel as teal when green and blue both exceed red by more than 30, so
                // greys, whose channels are nearly equal, fall out and a dimmed tick still counts.
                count += qGreen(p) > qRed(p) + 30 && qBlue(p) > qRed(p) + 30;
            }
        return count;
    };
    // The disabled box has no teal of its own, so what is counted after ticking comes from the
    // tick.
    EXPECT_EQ(tealPixels(), 0);
    box.setChecked(true);
    EXPECT_GT(tealPixels(), 40);
}

// ---- glyphs and file filters ----

TEST(GlyphTableTest, EveryGlyphIsInTheIconFontOrDrawnFromSvg) {
    QFont font(GlyphFontFamily);
    // Qt silently substitutes another family for a missing one, so the family really in use is
    // asked for. The test stops here, since glyphs of a substitute would prove nothing.
    ASSERT_EQ(QFontInfo(font).family(), GlyphFontFamily) << "the icon font is not installed";
    const QFontMetrics metrics(font);
    for (int index : GlyphIndexes()) {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        DrawGlyph(painter, QRectF(0, 0, 32, 32), index, Qt::white);
        painter.end();
        // Pixels more than half opaque; more than ten of them are needed, so an empty drawing
        // fails.
        int inked = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                inked += qAlpha(image.pixel(x, y)) > 128;
        EXPECT_GT(inked, 10) << index;
        // A font may draw a placeholder box for a missing character, which would pass the ink
        // count, so font glyphs are looked up as well.
        if (!GlyphIsSvg(index)) {
            EXPECT_TRUE(metrics.inFont(QChar(GlyphCharacter(index)))) << index;
        }
    }
    EXPECT_EQ(GlyphCharacter(218), 0xe5cc); // the expand glyph
}

TEST(FileFilterTest, PairsBecomeQtFilters) {
    const struct {
        const char* descPatterns;
        const char* filter;
    } cases[] = {
        {"Tavrin Project|*.qmb", "Tavrin Project (*.qmb)"},
        {"Images (*.png;*.jpg)|*.png;*.jpg|All files|*.*", "Images (*.png *.jpg);;All files (*.*)"},
        {"Video| *.mp4 ; *.avi |Dangling", "Video (*.mp4 *.avi)"},
        {"", ""},
    };
    // A pattern list already in the description is not repeated, blanks round patterns are
    // trimmed, and a description without patterns, such as Dangling, is dropped.
    for (const auto& c : cases)
        EXPECT_EQ(QtFileFilter(c.descPatterns), c.filter) << c.descPatterns;
    // Counts the pairs from 1, which leaves 0 for a filter that is not in the list.
    EXPECT_EQ(QtFileFilterIndex("A|*.a|B|*.b", "B (*.b)"), 2);
    EXPECT_EQ(QtFileFilterIndex("A|*.a|B|*.b", "C (*.c)"), 0);
}

} // namespace

// Every value a frame writes into a group reads back unchanged. For each object type's page of
// the inspector, every control of every frame is worked as a user would: each value editor,
// spin box, track bar and dial set to the lowest and the highest value it offers, each list to
// its first and last item, each switch and each menu's first and last choice. What the frame
// then wrote (after its own transformation: the negated gradient angle, the percent and per
// mille scales) must come back the same from a copy, an undo snapshot, a new keyframe and a
// saved and reopened project. The controls and their limits are taken from the frames
// themselves, so a new control or a changed limit is covered without a list to keep.
#include "FrameFixture.h"
#include "core/URDescriptionWriter.h"
#include "core/URObject.h"
#include "core/URProject.h"
#include "core/URPropMediaSpeed.h"
#include "core/URPropTransition.h"
#include "core/URUtils.h"
#include "core/URXmlOut.h"
#include "core/ui/URColorButton.h"
#include "core/ui/URDial.h"
#include "core/ui/URGPEditEx.h"
#include "objects/URPropBackgroundFill.h"
#include "objects/URPropTextAnimation.h"
#include "objects/kinds/URKindsRegistry.h"
#include "properties/ui/UFramePropBackgroundFill.h"
#include "properties/ui/UFramePropTextAnimation.h"
#include "properties/ui/URBrushControls.h"
#include "properties/ui/URPropertiesPages.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The group's saved form: every attribute and child it writes.
std::string Written(const TRPropBase& group) {
    QString text;
    QXmlStreamWriter writer(&text);
    TRXmlStreamOut out(writer, '.');
    group.WriteXml(out);
    return text.toStdString();
}

// The group of `type` that the object's first keyframe (`keyframe`), or the object itself for
// the groups it owns, holds.
const TRPropBase* GroupOf(TRObject& object, TRPropertyType type, std::size_t keyframe = 0) {
    if (IsKeyframeGroupType(type)) {
        const auto& keyframes = object.Transformations();
        return keyframe < keyframes.size() ? keyframes[keyframe].Properties->Peek(type) : nullptr;
    }
    switch (type) {
    case ptTrIn:
        return object.TrIn();
    case ptTrOut:
        return object.TrOut();
    case ptAudioV:
        return object.AudioV();
    case ptMediaSpeed:
        return object.MediaSpeed();
    default:
        return nullptr;
    }
}

// One thing a user does to a control of a frame.
struct TRUserAction {
    QString What;
    std::function<void()> Do;
};

QString Named(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_"))
            return w->objectName();
    return widget->metaObject()->className();
}

template <class Value> QString Describe(const QWidget* widget, Value value) {
    return QString("%1 = %2").arg(Named(widget)).arg(value);
}

// The menu's first and last choices that a user can pick (no separators or sub-menus).
std::vector<QAction*> EndChoices(const QMenu& menu) {
    std::vector<QAction*> choices;
    for (QAction* action : menu.actions())
        if (!action->isSeparator() && !action->menu() && action->isEnabled())
            choices.push_back(action);
    if (choices.size() > 2)
        choices = {choices.front(), choices.back()};
    return choices;
}

// The colour choices open a dialog; a colour is no number or choice of a list.
bool InColorButton(const QObject* object) {
    for (; object; object = object->parent())
        if (qobject_cast<const TRColorButton*>(object))
            return true;
    return false;
}

std::vector<TRUserAction> UserActions(QWidget& frame) {
    std::vector<TRUserAction> actions;
    for (TRGPEditEx* edit : frame.findChildren<TRGPEditEx*>())
        for (double v : {edit->MinValue(), edit->MaxValue()})
            actions.push_back({Describe(edit, v), [edit, v] { edit->Edit()->setValue(v); }});
    for (QSpinBox* spin : frame.findChildren<QSpinBox*>())
        for (int v : {spin->minimum(), spin->maximum()})
            actions.push_back({Describe(spin, v), [spin, v] {
                                   spin->setValue(v);
                                   Q_EMIT spin->editingFinished();
                               }});
    for (QSlider* slider : frame.findChildren<QSlider*>())
        if (!qobject_cast<TRGPEditEx*>(slider->parentWidget()))
            for (int v : {slider->minimum(), slider->maximum()})
                actions.push_back({Describe(slider, v), [slider, v] { slider->setValue(v); }});
    for (TRDial* dial : frame.findChildren<TRDial*>())
        for (int v : {dial->Minimum(), dial->Maximum()})
            actions.push_back({Describe(dial, v), [dial, v] { dial->SetValue(v); }});
    for (QComboBox* box : frame.findChildren<QComboBox*>())
        for (int i : {0, box->count() - 1})
            actions.push_back({Describe(box, i), [box, i] {
                                   box->setCurrentIndex(i);
                                   Q_EMIT box->activated(i);
                               }});
    for (QAbstractButton* button : frame.findChildren<QAbstractButton*>())
        if (button->isCheckable() && !InColorButton(button))
            actions.push_back({Describe(button, "click"), [button] { button->click(); }});
    for (QMenu* menu : frame.findChildren<QMenu*>())
        if (!InColorButton(menu))
            for (QAction* choice : EndChoices(*menu))
                actions.push_back(
                    {QString("%1 > %2").arg(Named(menu->parentWidget()), choice->text()),
                     [choice] { choice->trigger(); }});
    return actions;
}

class WrittenValues : public FrameFixture<> {
protected:
    void SetUp() override {
        RegisterDrawableKinds();
        ASSERT_TRUE(dir_.isValid());
        savedTempRoot_ = TempRoot;
        TempRoot = dir_.filePath("QMBTemp/");
        IKSetClock([this] { return now_; });
        InstallEditorServices(&services_);
        inspector_.resize(320, 900);
        inspector_.CreatePropertiesPages();
    }
    void TearDown() override {
        services_.project = nullptr;
        InstallEditorServices(nullptr);
        project_.reset();
        FrameFixture::TearDown();
        TempRoot = savedTempRoot_;
    }

    // A new project holding one object of `type`, selected and shown by the inspector.
    TRObject* Show(TRObjectType type) {
        services_.project = nullptr;
        project_ = std::make_unique<TRProject>();
        project_->SetTimeEnd(20000);
        TRObject* object = type == otProject
                               ? project_.get()
                               : project_->AddObject(CreateObjectOfType(project_.get(), type));
        if (!object)
            return nullptr;
        if (object != project_.get()) {
            object->SetTimeStartField(0);
            object->SetTimeEnd(10000);
            project_->SelectedObject = object;
        }
        // The history starts with the object, so that an undo can only take back the frame's
        // change.
        project_->History_Init();
        services_.project = project_.get();
        inspector_.ShowObjectProperties();
        return object;
    }

    // The object again after the project changed its objects (undo), by its unique id (-1:
    // the project itself).
    TRObject* Again(std::int32_t id) {
        return id < 0 ? project_.get() : project_->FindObjectByUniqueID(id);
    }

    // The project saved and opened again.
    std::unique_ptr<TRProject> Reopened() {
        const QString folder = dir_.filePath(QString("saved%1/").arg(++saves_));
        QDir().mkpath(folder);
        // Written as a save writes it, element by element.
        {
            QFile description(folder + TRDescriptionWriter::FileName());
            EXPECT_TRUE(description.open(QIODevice::WriteOnly));
            EXPECT_TRUE(TRDescriptionWriter(*project_, description).Continue());
        }
        auto opened = std::make_unique<TRProject>();
        EXPECT_EQ(opened->OpenFromFile(folder), "");
        return opened;
    }

    // What the frame of `type` wrote comes back the same from every copy the program makes.
    void ExpectKept(TRObject& object, TRPropertyType type, const QString& what) {
        const TRPropBase* group = GroupOf(object, type);
        ASSERT_NE(group, nullptr) << what.toStdString();
        const std::string written = Written(*group);
        const std::int32_t id = &object == project_.get() ? -1 : object.UniqueID();
        SCOPED_TRACE(what.toStdString());

        EXPECT_EQ(Written(*group->Clone()), written) << "copy";

        const std::unique_ptr<TRProject> opened = Reopened();
        TRObject* reopened =
            id < 0 ? opened.get()
                   : (opened->Objects().empty() ? nullptr : opened->Objects().front().get());
        ASSERT_NE(reopened, nullptr);
        const TRPropBase* read = GroupOf(*reopened, type);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Written(*read), written) << "save and reopen";

        if (project_->History_CanUndo()) {
            project_->History_Undo();
            project_->History_Redo();
            TRObject* redone = Again(id);
            ASSERT_NE(redone, nullptr);
            const TRPropBase* snapshot = GroupOf(*redone, type);
            ASSERT_NE(snapshot, nullptr);
            EXPECT_EQ(Written(*snapshot), written) << "undo snapshot";
        }

        TRObject* current = Again(id);
        ASSERT_NE(current, nullptr);
        if (IsKeyframeGroupType(type) && current != project_.get() && current->CanAddAnimation()) {
            // Halfway through the object (0 .. 10000 ms), well past its only keyframe.
            current->SetTimePosition(5000);
            ASSERT_TRUE(current->CanAddTransformation()) << "new keyframe";
            current->AddNewTransformation(5000);
            const TRPropBase* copied = GroupOf(*current, type, 1);
            ASSERT_NE(copied, nullptr);
            EXPECT_EQ(Written(*copied), written) << "new keyframe";
        }
    }

    QTemporaryDir dir_;
    QString savedTempRoot_;
    int saves_ = 0;
    std::unique_ptr<TRProject> project_;
    TRObjectInspector inspector_;
};

TEST_F(WrittenValues, EveryValueAFrameWritesReadsBackUnchanged) {
    int checked = 0;
    for (int t = otProject; t <= otCaption; ++t) {
        const auto type = static_cast<TRObjectType>(t);
        if (!Show(type))
            continue;
        const TRPropertiesPageRecord& page = inspector_.Page(type);
        for (int g = 0; g < PropertyTypeCount; ++g) {
            TFramePropBase* frame = page.Frames[std::size_t(g)];
            if (!frame)
                continue;
            for (const TRUserAction& action : UserActions(*frame)) {
                TRObject* object = Show(type);
                ASSERT_NE(object, nullptr);
                if (!frame->ShownProperty())
                    break; // a frame that shows no group of its own
                action.Do();
                ExpectKept(*object, static_cast<TRPropertyType>(g),
                           QString("object type %1, group %2: %3")
                               .arg(t)
                               .arg(PropertyCaption(static_cast<TRPropertyType>(g)), action.What));
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0);
}

// The examples of the groups' own descriptions: a linear gradient at the dial's 90 degrees is
// stored as -90, and the reveal's sixth direction, "Center (circle)", as 6.
TEST_F(WrittenValues, AGradientAtNinetyDegreesAndTheCircleRevealAreKept) {
    TRObject* shape = Show(otShape);
    ASSERT_NE(shape, nullptr);
    auto* fill =
        static_cast<TFramePropBackgroundFill*>(inspector_.Page(otShape).Frames[ptBackgroundFill]);
    ASSERT_NE(fill, nullptr);
    fill->Brush()->TypeMenu()->actions()[1]->trigger(); // "Linear Gradient"
    fill->Brush()->AngleDial()->SetValue(90);
    const auto* group = static_cast<const TRPropBackgroundFill*>(GroupOf(*shape, ptBackgroundFill));
    EXPECT_EQ(group->FBrushStyle, brsGradientLinear);
    EXPECT_EQ(group->FRotation, -90.0f);
    ExpectKept(*shape, ptBackgroundFill, "gradient at -90");

    TRObject* text = Show(otText);
    ASSERT_NE(text, nullptr);
    auto* animation =
        static_cast<TFramePropTextAnimation*>(inspector_.Page(otText).Frames[ptTextAnimation]);
    ASSERT_NE(animation, nullptr);
    QComboBox* names = animation->findChild<QComboBox*>("cbName");
    ASSERT_NE(names, nullptr);
    const int reveal = names->findText("Reveal");
    ASSERT_GE(reveal, 0);
    names->setCurrentIndex(reveal);
    Q_EMIT names->activated(reveal);
    auto* circle = animation->findChild<QAbstractButton*>("btnCenterC");
    ASSERT_NE(circle, nullptr);
    circle->click();
    const auto* reading = static_cast<const TRPropTextAnimation*>(GroupOf(*text, ptTextAnimation));
    EXPECT_EQ(reading->FName, "Reveal");
    EXPECT_EQ(reading->FDirection, 6);
    ExpectKept(*text, ptTextAnimation, "circle reveal");
}

} // namespace

// Edit fields: the owner learns of focus the user gives a field (but not of
// focus the program gives quietly), editing moves on when the edited field is
// disabled, and automatic text updates respect typed values.
#include <memory>
#include <vector>

#include "ui/controls/edit_field.h"
#include "ui_fixture.h"

using namespace desktop;
using namespace ui_test;

namespace {

// Each test creates edit fields in the fixture's window and changes them by a focus move, a direct
// call or a set flag, then reads the outcome back. With an owner surface, a field must be both
// constructed with it and entered in its child table under an id, which is what the owner hears on
// activation. The last test passes no owner and looks only at the registration count.
class EditFieldTest : public WindowTest {};

class InputBarSurface : public ChildSurface {
public:
    void activateField(int id) override { activated.push_back(id); }
    std::vector<int> activated;
};

TEST_F(EditFieldTest, UserFocusActivatesTheFieldAndQuietEditsDoNot) {
    InputBarSurface bar;
    bar.init(window);
    auto* x = new EditWControl(window, {10, 10, 90, 30}, "1.5", 30, &bar);
    auto* y = new EditWControl(window, {100, 10, 180, 30}, "2.5", 30, &bar);
    bar.addChildEntry(kKindEdit, 1, {10, 10, 90, 30}, x);
    bar.addChildEntry(kKindEdit, 2, {100, 10, 180, 30}, y);
    EXPECT_EQ(editFieldCount(), 2);

    SetFocus(y->editWindow);
    EXPECT_EQ(bar.activated, std::vector<int>{2});
    // The focus moves to x, yet id 1 is not recorded; activeChild and activeKind still follow.
    x->beginEdit(true);
    EXPECT_EQ(bar.activated, std::vector<int>{2});  // swallowed
    EXPECT_EQ(bar.activeChild, x);
    EXPECT_EQ(bar.activeKind, kKindEdit);
    // A second 2 shows that the silence ended with that one beginEdit call.
    SetFocus(y->editWindow);
    EXPECT_EQ(bar.activated, (std::vector<int>{2, 2}));

    // Disabling the edited field moves the editing to the next enabled one.
    x->disable(false);
    EXPECT_EQ(bar.activeChild, y);
    EXPECT_TRUE(y->editing);
    EXPECT_FALSE(x->editing);
    // x is already disabled, so no enabled field is left to take over and the active child and
    // kind are cleared.
    y->disable(false);
    EXPECT_EQ(bar.activeChild, nullptr);
    EXPECT_EQ(bar.activeKind, 0);
}

TEST_F(EditFieldTest, AutomaticUpdatesLeaveEditedAndTypedTextAlone) {
    ChildSurface bar;
    bar.init(window);
    auto* field = new EditWControl(window, {10, 10, 90, 30}, "1", 30, &bar);
    bar.addChildEntry(kKindEdit, 1, {10, 10, 90, 30}, field);
    char text[32];
    field->setText("2", false);
    field->getText(text, sizeof text);
    EXPECT_STREQ(text, "2");
    field->beginEdit(false);
    field->setText("3", false);
    field->getText(text, sizeof text);
    EXPECT_STREQ(text, "2");
    field->setText("4", true);
    field->getText(text, sizeof text);
    EXPECT_STREQ(text, "4");
    field->endEdit(nullptr);
    // Set after endEdit, so this flag alone, not running editing, holds back "5".
    field->typed = true;
    field->setText("5", false);
    field->getText(text, sizeof text);
    EXPECT_STREQ(text, "4");
    char small[3];
    field->getText(small, sizeof small);
    EXPECT_STREQ(small, "4");
}

TEST_F(EditFieldTest, TheFiftyFirstFieldWorksUnregisteredAndTheLastRemovesTheHook) {
    std::vector<std::unique_ptr<EditWControl>> fields;
    for (int i = 0; i < EditWControl::kTableSize + 1; ++i)
        fields.push_back(std::make_unique<EditWControl>(window, RectI{0, 0, 10, 10}, nullptr, 30, nullptr));
    EXPECT_EQ(editFieldCount(), EditWControl::kTableSize);
    EXPECT_FALSE(fields.back()->registered());
    EXPECT_TRUE(fields.front()->registered());
    // Destroying the unregistered field as well must leave the count at exactly zero.
    fields.clear();
    EXPECT_EQ(editFieldCount(), 0);
}

}  // namespace

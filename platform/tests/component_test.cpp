/*
 * Checks how TComponent objects own, name, notify and load one another. TLinked records what
 * happens to it: destructors and Loaded write to the shared gLog, while Notification fills the
 * Heard list of each object. Tests build small ownership trees, change or delete parts of them,
 * and compare those records with the expected order. Objects created with new and given an owner
 * are freed by that owner unless the test deletes or removes them first.
 */
#include "platform/component/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Kept outside the components so that it can still be read after they are destroyed.
std::vector<std::string> gLog;

// A component with one link that it clears on removal, and whose
// destructor uses that link (the way the system's components detach).
class TLinked : public TComponent {
 public:
  TLinked(TComponent* owner, const std::string& name) : TComponent(owner) { SetName(name); }
  ~TLinked() override {
    // Reads the name through Link, so a link left pointing at a destroyed component would be a use
    // of freed memory here. It runs before the base destructor, which is why an owner appears in
    // the log ahead of what it owns.
    gLog.push_back("~" + Name() + (Link ? " link=" + Link->Name() : ""));
  }
  void SetLink(TComponent* c) {
    Link = c;
    // Asks the target to report its own destruction to this object, which is what lets
    // Notification clear Link in time.
    if (c) c->FreeNotification(this);
  }
  TComponent* Link = nullptr;
  std::vector<std::string> Heard;
  int LoadedCalls = 0;
  bool LoadingSeenInLoaded = false;

 protected:
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    Heard.push_back((op == opInsert ? "+" : "-") + c->Name());
    // The comparison matters, as removals of components other than the linked one are heard too.
    if (op == opRemove && c == Link) Link = nullptr;
  }
  void Loaded() override {
    // Read before the base call, because the flag is gone by the time FinishLoading returns.
    LoadingSeenInLoaded = ComponentState().Contains(csLoading);
    TComponent::Loaded();
    ++LoadedCalls;
    gLog.push_back("loaded " + Name());
  }
};

class ComponentTest : public ::testing::Test {
 protected:
  // Objects on the stack of one test log their destruction after its last check, so the log must
  // be emptied before the next test.
  void SetUp() override { gLog.clear(); }
};

}  // namespace

TEST_F(ComponentTest, OwnerDestroysWhatItOwnsLastFirst) {
  auto* form = new TLinked(nullptr, "DataToolDlg");
  auto* a = new TLinked(form, "MachineXYZ1");
  new TLinked(a, "Timer1");
  new TLinked(form, "VideoVCL1");
  // Only direct children count: Timer1 belongs to MachineXYZ1, and so is destroyed after it at the
  // end of the log.
  ASSERT_EQ(form->ComponentCount(), 2);
  EXPECT_EQ(a->Owner(), form);
  delete form;
  EXPECT_EQ(gLog, (std::vector<std::string>{"~DataToolDlg", "~VideoVCL1", "~MachineXYZ1", "~Timer1"}));
}

// Look-up ignores case, and an empty name finds nothing even though an unnamed child exists. An
// index outside the list gives null rather than an error. A name clash throws and leaves both the
// old name and the owner as they were.
TEST_F(ComponentTest, NamesAndLookUp) {
  TLinked form(nullptr, "Form");
  auto* a = new TLinked(&form, "ImgVcl1");
  auto* b = new TLinked(&form, "");
  EXPECT_EQ(form.FindComponent("imgvcl1"), a);
  EXPECT_EQ(form.FindComponent(""), nullptr);
  EXPECT_EQ(form.FindComponent("ImgVcl2"), nullptr);
  EXPECT_EQ(form.Components(0), a);
  EXPECT_EQ(form.Components(1), b);
  EXPECT_EQ(form.Components(2), nullptr);
  EXPECT_EQ(form.Components(-1), nullptr);
  EXPECT_THROW(b->SetName("IMGVCL1"), EComponentError);
  EXPECT_EQ(b->Name(), "");
  a->SetName("ImgVcl1");  // its own name again is no clash
  b->SetName("ImgVcl2");
  EXPECT_EQ(form.FindComponent("IMGVCL2"), b);
  TLinked stray(nullptr, "ImgVcl1");
  EXPECT_THROW(form.InsertComponent(&stray), EComponentError);
  EXPECT_EQ(stray.Owner(), nullptr);
}

TEST_F(ComponentTest, LinksToARemovedComponentAreCleared) {
  TLinked form(nullptr, "Form");
  auto* doc = new TLinked(&form, "Doc");
  auto* view = new TLinked(&form, "ImgVcl1");
  doc->SetLink(view);  // same owner: heard through the owner
  TLinked other(nullptr, "Other");
  auto* remote = new TLinked(&other, "Remote");
  remote->SetLink(doc);  // another owner: heard through FreeNotification

  delete view;
  EXPECT_EQ(doc->Link, nullptr);
  delete doc;
  EXPECT_EQ(remote->Link, nullptr);
  // Deleting a child directly also takes it off the owner's list, otherwise form would free it a
  // second time at scope end.
  EXPECT_EQ(form.ComponentCount(), 0);
}

TEST_F(ComponentTest, NoNotificationReachesADestroyedListener) {
  TLinked target(nullptr, "Target");
  auto* listener = new TLinked(nullptr, "Listener");
  listener->SetLink(&target);
  delete listener;  // the link works both ways, and must leave target's list
  EXPECT_EQ(target.Heard, std::vector<std::string>{"-Listener"});
  // target's destructor at scope end notifies no one (ASan would catch it).
}

TEST_F(ComponentTest, DestructorsOfSiblingsSeeOnlyLiveLinks) {
  auto* form = new TLinked(nullptr, "Form");
  auto* first = new TLinked(form, "First");
  auto* second = new TLinked(form, "Second");
  first->SetLink(second);  // second goes first and first is told
  second->SetLink(first);
  delete form;
  // Second goes first, while First is still alive, so its link is printed. First is then told of
  // the removal and clears its link, so its own line shows none.
  EXPECT_EQ(gLog, (std::vector<std::string>{"~Form", "~Second link=First", "~First"}));
}

TEST_F(ComponentTest, InsertAndRemoveMoveOwnershipAndNotify) {
  TLinked a(nullptr, "A"), b(nullptr, "B");
  auto* watcher = new TLinked(&b, "Watcher");
  auto* moved = new TLinked(&a, "Moved");
  // Drops what was heard while the tree was being built, so that the lists below hold the move
  // alone.
  a.Heard.clear();
  b.Heard.clear();
  watcher->Heard.clear();
  // One call moves the component: the old owner hears the removal, and the new owner and its other
  // child hear the insertion.
  b.InsertComponent(moved);
  EXPECT_EQ(moved->Owner(), &b);
  EXPECT_EQ(a.ComponentCount(), 0);
  EXPECT_EQ(b.ComponentCount(), 2);
  EXPECT_EQ(b.Heard, (std::vector<std::string>{"+Moved"}));
  EXPECT_EQ(a.Heard, (std::vector<std::string>{"-Moved"}));
  EXPECT_EQ(watcher->Heard, (std::vector<std::string>{"+Moved"}));

  b.RemoveComponent(moved);
  EXPECT_EQ(moved->Owner(), nullptr);
  EXPECT_EQ(watcher->Heard.back(), "-Moved");
  delete moved;  // no longer owned: b must not free it again

  // Ownership must stay a tree; in a loop, each destructor would try to destroy the other object.
  EXPECT_THROW(watcher->InsertComponent(&b), EComponentError);  // b owns watcher
  EXPECT_THROW(b.InsertComponent(&b), EComponentError);
}

TEST_F(ComponentTest, LoadingAndDesigningFlags) {
  TLinked form(nullptr, "Form");
  auto* a = new TLinked(&form, "A");
  auto* b = new TLinked(a, "B");
  // The loading flag reaches the whole tree, here down to the grandchild B. FinishLoading then
  // calls Loaded from the owner downwards, and B, the last in line, still sees the flag set.
  form.BeginLoading();
  EXPECT_TRUE(b->ComponentState().Contains(csLoading));
  form.FinishLoading();
  EXPECT_EQ(gLog, (std::vector<std::string>{"loaded Form", "loaded A", "loaded B"}));
  EXPECT_TRUE(b->LoadingSeenInLoaded);
  EXPECT_FALSE(b->ComponentState().Contains(csLoading));
  EXPECT_TRUE(form.ComponentState().Empty());

  form.SetDesigning(true);
  EXPECT_TRUE(b->ComponentState().Contains(csDesigning));
  // A component created under a designing owner takes over the flag at once.
  auto* late = new TLinked(&form, "Late");
  EXPECT_TRUE(late->ComponentState().Contains(csDesigning));
  form.SetDesigning(false);
  EXPECT_FALSE(b->ComponentState().Contains(csDesigning));
}

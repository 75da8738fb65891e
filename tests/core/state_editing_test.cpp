// The application store's editing actions, undo and redo, transactions, and its state container.
#include <set>

#include "model/catalogue.h"
#include "model/geometry.h"
#include "state_fixture.h"

namespace vw::test {
namespace {

// Drives the store through its public actions and checks the document, the selection and the undo
// history after each. A document is a pair of shared lists of immutable records, so many checks
// compare pointers: an equal pointer proves that nothing was copied or replaced. The history sits
// in editor.past and editor.future, and undo and redo move entries between them. Two tests of
// StateContainer, the container with subscribers, stand apart and need no store.
struct EditingTest : StoreFixture {
  void SetUp() override { store->initProjects(); }
  // Refers to the record the list holds at this moment. An edit puts a new record in its place, so
  // call this again after an action, or copy the component to keep its old values.
  const Component& component(size_t i) const { return *state().components->at(i); }
  size_t pastSize() const { return state().editor.past->size(); }
  size_t futureSize() const { return state().editor.future->size(); }
};

TEST(StateContainer, SubscribersRunInOrderWithNewAndPreviousUntilUnsubscribed) {
  StateContainer<int> c(1);
  std::vector<std::string> calls;
  // Callbacks receive the new value first and the previous one second; the log writes them the
  // other way round, so "a1>2" means a saw 1 become 2.
  auto a = c.subscribe([&](const int& n, const int& p) { calls.push_back("a" + std::to_string(p) + ">" + std::to_string(n)); });
  auto b = c.subscribe([&](const int& n, const int& p) { calls.push_back("b" + std::to_string(p) + ">" + std::to_string(n)); });
  c.change([](int& v) { v += 1; });
  a.unsubscribe();
  // Only b is left to hear this, which gives the single entry "b2>7".
  c.set(7);
  a.unsubscribe();  // a second time does nothing
  EXPECT_EQ(calls, (std::vector<std::string>{"a1>2", "b1>2", "b2>7"}));
  EXPECT_EQ(c.read(), 7);
}

TEST(StateContainer, ASubscriptionEndsWithItsHandleAndMovesWithIt) {
  StateContainer<int> c(0);
  int calls = 0;
  Subscription kept;
  {
    Subscription inner = c.subscribe([&](const int&, const int&) { ++calls; });
    kept = std::move(inner);  // the moved-from handle ends nothing when it goes
  }
  c.set(1);
  EXPECT_EQ(calls, 1);
  // The new subscription exists before the assignment drops the old one. The next set then adds 10
  // and not 11, taking calls from 1 to 11.
  kept = c.subscribe([&](const int&, const int&) { calls += 10; });  // replacing ends the old one
  c.set(2);
  EXPECT_EQ(calls, 11);
  { Subscription gone = std::move(kept); }
  c.set(3);
  EXPECT_EQ(calls, 11);
}

// The 51 adds would make 51 entries, so the oldest is dropped and with it the way back to the
// empty circuit. Of the 60 undos 50 take effect and the other 10 do nothing; the redos behave the
// same way. Entries just change sides, so past and future together stay at 50.
TEST_F(EditingTest, FiftyOneEditsKeepFiftyEntriesAndTheFirstCannotBeUndone) {
  for (int i = 0; i < 51; ++i) store->addComponent("resistor", 40.0 * i, 0);
  EXPECT_EQ(pastSize(), 50u);
  for (int i = 0; i < 60; ++i) store->undo();
  EXPECT_EQ(state().components->size(), 1u);  // the first add stays
  EXPECT_EQ(pastSize() + futureSize(), 50u);
  for (int i = 0; i < 60; ++i) store->redo();
  EXPECT_EQ(state().components->size(), 51u);
  EXPECT_EQ(pastSize() + futureSize(), 50u);
}

TEST_F(EditingTest, UndoRedoRestoreDocumentsAndANewEditEmptiesFuture) {
  store->addComponent("battery", 0, 0);
  // Holds pointers to the lists of that moment, which also keeps them alive for the comparisons
  // below.
  const Circuit afterFirst = store->getCircuit();
  store->addComponent("resistor", 80, 0);
  const Circuit afterSecond = store->getCircuit();
  store->undo();
  EXPECT_EQ(state().components, afterFirst.components);  // the very list, not a copy
  EXPECT_EQ(futureSize(), 1u);
  store->redo();
  EXPECT_EQ(state().components, afterSecond.components);
  store->undo();
  // An edit made after an undo starts a new line of history, so the undone resistor can no longer
  // be redone.
  store->addComponent("led", 0, 80);
  EXPECT_EQ(futureSize(), 0u);
  store->redo();  // nothing to redo
  EXPECT_EQ(state().components->back()->type, "led");
}

TEST_F(EditingTest, UndoKeepsTheSelectionOnlyWhenTheRestoredComponentsHoldIt) {
  const std::string battery = store->addComponent("battery", 0, 0);
  const std::string resistor = store->addComponent("resistor", 80, 0);
  EXPECT_EQ(state().editor.selectedId, resistor);
  store->undo();  // the resistor is gone
  EXPECT_EQ(state().editor.selectedId, std::nullopt);
  store->selectComponent(battery);
  // The battery is in the restored document, so it stays selected; redo does not select the
  // resistor it brings back.
  store->redo();
  EXPECT_EQ(state().editor.selectedId, battery);
  store->moveComponent(battery, 200, 200);
  store->undo();
  EXPECT_EQ(state().editor.selectedId, battery);
}

// Beginning the transaction records the one entry, and the 20 moves inside it add none. With the
// add before it that makes 2, and a single undo returns the part to where the drag began.
TEST_F(EditingTest, ADragInATransactionIsOneStep) {
  const std::string id = store->addComponent("resistor", 0, 0);
  store->beginTransaction();
  for (int i = 1; i <= 20; ++i) store->moveComponent(id, 10.0 * i, 5.0 * i);
  store->beginTransaction();  // already open: records nothing
  store->endTransaction();
  EXPECT_EQ(pastSize(), 2u);
  EXPECT_EQ(component(0).x, 200);
  EXPECT_EQ(component(0).y, 120);  // 100 snaps up to 120
  store->undo();
  EXPECT_EQ(component(0).x, 0);
  EXPECT_EQ(component(0).y, 0);
}

// A field still being visited when Undo or Redo comes: what is typed after them is a step of its own.
TEST_F(EditingTest, UndoAndRedoEndTheTransactionTheyInterrupt) {
  const std::string id = store->addComponent("resistor", 0, 0);
  for (const bool redoFirst : {false, true}) {
    store->setProperty(id, "resistance", 1000.0);
    store->beginTransaction();
    store->setProperty(id, "resistance", 1.0);
    store->undo();
    if (redoFirst) {
      store->redo();
      EXPECT_EQ(component(0).properties.number("resistance"), 1.0);
    }
    store->beginTransaction();
    store->setProperty(id, "resistance", 22.0);
    store->endTransaction();
    store->undo();
    EXPECT_EQ(component(0).properties.number("resistance"), redoFirst ? 1.0 : 1000.0) << redoFirst;
  }
}

// Setting a property joins the open transaction, as a move does, while toggling and rotating add
// entries of their own.
TEST_F(EditingTest, OtherActionsRecordEvenInsideATransaction) {
  const std::string id = store->addComponent("switch", 0, 0);
  store->beginTransaction();
  store->setProperty(id, "label", std::string("S1"));
  store->toggleClosed(id);
  store->rotateComponent(id);
  store->endTransaction();
  EXPECT_EQ(pastSize(), 4u);  // add, begin, toggle, rotate
}

// Positions go to the nearest multiple of 40, and a tie goes to the larger one: 20 becomes 40, but
// -20 becomes 0 and -60 becomes -40. Rounding ties away from zero would fail the negative cases.
TEST_F(EditingTest, AddComponentSnapsItsPosition) {
  struct Case {
    double x, y, wantX, wantY;
  };
  for (const Case c : {Case{19, 21, 0, 40}, Case{20, 20, 40, 40}, Case{-20, -20, 0, 0}, Case{-21, 60, -40, 80},
                       Case{-60, 0, -40, 0}}) {
    const std::string id = store->addComponent("resistor", c.x, c.y);
    const Component& added = *state().components->back();
    EXPECT_EQ(added.id, id);
    EXPECT_EQ(added.x, c.wantX) << c.x;
    EXPECT_EQ(added.y, c.wantY) << c.y;
    // Built directly at the snapped position, so the comparison shows that the terminals follow
    // the snapped position and not the one asked for.
    const Component expected = createComponent(id, "resistor", c.wantX, c.wantY, 0);
    ASSERT_EQ(added.terminals.size(), expected.terminals.size());
    EXPECT_EQ(added.terminals[0].x, expected.terminals[0].x);
    EXPECT_EQ(added.terminals[0].y, expected.terminals[0].y);
  }
}

TEST_F(EditingTest, ActionsThatChangeNothingRecordNothing) {
  const std::string resistor = store->addComponent("resistor", 0, 0);
  // A pointer to the history list itself: the comparison below fails even if an action swaps in a
  // new list with equal contents.
  const auto past = state().editor.past;
  store->importCircuit({}, {});
  // A resistor is neither a switch nor a fuse, so there is nothing to toggle.
  store->toggleClosed(resistor);
  store->toggleClosed("missing");
  store->rotateComponent("missing");
  store->deleteComponent("missing");
  store->addWire("t1", "t1");
  store->selectComponent(std::nullopt);
  EXPECT_EQ(state().editor.past, past);
  // Moving or setting a property of an unknown id still records, and changes nothing else.
  const auto components = state().components;
  store->moveComponent("missing", 40, 40);
  store->setProperty("missing", "resistance", 5.0);
  EXPECT_EQ(pastSize(), past->size() + 2);
  EXPECT_EQ(state().components, components);
}

TEST_F(EditingTest, ImportCircuitAppendsAsGivenAndClearsTheSelection) {
  store->addComponent("battery", 0, 0);
  Component extra = createComponent("photo-1", "led", 13, 7, 0);  // taken as it is, not snapped
  // The wire's ends name terminals no component has; import takes it as given all the same.
  Wire w{"photo-w", "a", "b", {}};
  store->importCircuit({std::make_shared<const Component>(extra)}, {std::make_shared<const Wire>(w)});
  ASSERT_EQ(state().components->size(), 2u);
  EXPECT_EQ(component(1).id, "photo-1");
  EXPECT_EQ(component(1).x, 13);
  EXPECT_EQ(state().wires->at(0)->id, "photo-w");
  // Adding the battery had selected it, so this shows the import clearing a selection.
  EXPECT_EQ(state().editor.selectedId, std::nullopt);
  store->undo();
  EXPECT_EQ(state().components->size(), 1u);
}

TEST_F(EditingTest, ToggleClosedFlipsSwitchesAndFusesWithMissingAsOpen) {
  const std::string sw = store->addComponent("switch", 0, 0);
  const std::string fuse = store->addComponent("fuse", 80, 0);
  // Gives the fuse a known state, so the toggle must turn true into false.
  store->setProperty(fuse, "closed", true);
  store->toggleClosed(sw);
  store->toggleClosed(fuse);
  // The expected value is worked out from the catalogue default, with a missing one read as open,
  // so the test holds whichever default the switch has.
  EXPECT_EQ(component(0).properties.boolean("closed"), std::optional<bool>(!getDefaultProperties("switch").boolean("closed").value_or(false)));
  EXPECT_EQ(component(1).properties.boolean("closed"), std::optional<bool>(false));
}

// Two wires are the same if they join the same two terminals, whichever comes first. The first one
// stays, with its direction from ta to tb, and the refused ones leave the history alone.
TEST_F(EditingTest, AddWireIgnoresSelfLoopsAndDuplicatesInEitherDirection) {
  store->addWire("ta", "tb");
  const auto past = state().editor.past;
  store->addWire("tb", "ta");
  store->addWire("ta", "tb");
  store->addWire("ta", "ta");
  EXPECT_EQ(state().wires->size(), 1u);
  EXPECT_EQ(state().editor.past, past);
  const Wire& w = *state().wires->at(0);
  EXPECT_EQ(w.fromTerminal, "ta");
  EXPECT_EQ(w.toTerminal, "tb");
  EXPECT_FALSE(w.id.empty());
}

TEST_F(EditingTest, DeletingAComponentRemovesItsWiresAndOneUndoBringsAllBack) {
  const std::string a = store->addComponent("battery", 0, 0);
  const std::string b = store->addComponent("resistor", 200, 0);
  const std::string c = store->addComponent("led", 400, 0);
  // These references stay usable after the deletion because the history entries, and before, still
  // hold the records they point into.
  const auto& ta = component(0).terminals;
  const auto& tb = component(1).terminals;
  const auto& tc = component(2).terminals;
  store->addWire(ta[0].id, tb[0].id);
  store->addWire(tb[1].id, ta[1].id);
  store->addWire(tb[1].id, tc[0].id);
  store->addWire(tc[1].id, ta[0].id);  // not on b
  store->selectComponent(b);
  const Circuit before = store->getCircuit();
  // Three of the four wires touch the resistor and go with it; the one between the LED and the
  // battery stays.
  store->deleteComponent(b);
  EXPECT_EQ(state().components->size(), 2u);
  ASSERT_EQ(state().wires->size(), 1u);
  EXPECT_EQ(state().wires->at(0)->fromTerminal, tc[1].id);
  EXPECT_EQ(state().editor.selectedId, std::nullopt);
  store->undo();
  // The pointers match, so undo puts back the very lists from before the deletion, components and
  // wires in one step.
  EXPECT_EQ(state().components, before.components);
  EXPECT_EQ(state().wires, before.wires);
  (void)a;
  (void)c;
}

TEST_F(EditingTest, FourRotationsComeBackToTheStart) {
  const std::string id = store->addComponent("led", 80, 80);
  // A copy and not a reference, because each rotation replaces the record.
  const Component start = component(0);
  for (int i = 1; i <= 4; ++i) {
    store->rotateComponent(id);
    EXPECT_EQ(component(0).rotation, (90 * i) % 360);
    EXPECT_EQ(component(0).x, 80);
  }
  for (size_t t = 0; t < start.terminals.size(); ++t) {
    // Allows for rounding in the turned coordinates. The ids must match exactly, since wires refer
    // to terminals by id.
    EXPECT_DOUBLE_EQ(component(0).terminals[t].x, start.terminals[t].x);
    EXPECT_DOUBLE_EQ(component(0).terminals[t].y, start.terminals[t].y);
    EXPECT_EQ(component(0).terminals[t].id, start.terminals[t].id);
  }
}

TEST_F(EditingTest, SetPropertyStoresTheValueAsGivenAndSharesTheOtherComponents) {
  store->addComponent("battery", 0, 0);
  const std::string id = store->addComponent("resistor", 80, 0);
  const auto before = state().components;
  // The store does not check the type: a text is kept even where a number would be usual.
  store->setProperty(id, "resistance", std::string("not a number"));
  store->setProperty(id, "newKey", 3.0);
  EXPECT_EQ(*component(1).properties.text("resistance"), "not a number");
  EXPECT_EQ(component(1).properties.number("newKey"), 3.0);
  EXPECT_EQ(state().components->at(0), before->at(0));  // the battery is the same record
  // The edited resistor is a new record in a new list, so the list saved in before still shows the
  // old values.
  EXPECT_NE(state().components->at(1), before->at(1));
  EXPECT_FALSE(before->at(1)->properties.find("newKey"));  // the old record is untouched
}

// Fifty moves of one part in a 200-part circuit hold the moved copies and fifty
// lists of pointers, never fifty copies of the circuit.
TEST_F(EditingTest, UndoEntriesShareTheUnmovedComponents) {
  ComponentList parts;
  for (int i = 0; i < 200; ++i) {
    parts.push_back(std::make_shared<const Component>(createComponent("p" + std::to_string(i), "resistor", 40.0 * i, 0, 0)));
  }
  store->importCircuit(parts, {});
  // The import and the 50 moves record 51 entries, so the import's entry falls out and the
  // remaining 50 each hold the circuit as it was before one move.
  for (int i = 0; i < 50; ++i) store->moveComponent("p7", 0, 40.0 * (i + 1));
  ASSERT_EQ(state().editor.past->size(), UNDO_LIMIT);
  // Collects addresses, not values, so a record shared by many entries counts once.
  std::set<const Component*> distinct;
  for (const Circuit& entry : *state().editor.past) {
    for (const auto& c : *entry.components) distinct.insert(c.get());
  }
  EXPECT_GT(distinct.size(), 200u);
  // The entries hold 199 unmoved parts and 50 versions of p7, the original and 49 moved ones, so
  // 249 records. Full copies would come to 50 * 200 = 10000.
  EXPECT_LE(distinct.size(), 200u + 50u);
}

}  // namespace
}  // namespace vw::test
